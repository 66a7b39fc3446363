#pragma once

#include "views/settings/MacPersonaEditorModel.h"
#include <QAbstractListModel>
#include <QQmlEngine>
#include <QVariantList>

#include <memory>

namespace tanvo {

class CustomPersona;
class DataContext;

// The Personas tab: the user's personas in their stored order, made blank (through the editor)
// or at once from one of twelve templates, edited, switched off and on, and deleted. The tab
// owns every store operation on personas; a failed save is left pending in the context (the list
// already shows the change) and the next save makes it durable.
class MacPersonasSettingsTabModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY countChanged)
    Q_PROPERTY(int selectedRow READ selectedRow WRITE setSelectedRow NOTIFY selectedRowChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectedRowChanged)
    Q_PROPERTY(QStringList templateNames READ templateNames CONSTANT)

public:
    enum Role {
        idRole = Qt::UserRole + 1,
        nameTextRole,
        descriptionRole,
        emojiRole,
        avatarColorRole,
        hasImageRole,
        imageSourceRole,
        isEnabledRole,
        toggleTextRole,
    };

    explicit MacPersonasSettingsTabModel(QObject* parent = nullptr);
    explicit MacPersonasSettingsTabModel(DataContext& context, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_personas.size()); }
    // "1 persona", "2 personas".
    QString countText() const;
    int selectedRow() const;
    void setSelectedRow(int row);
    bool hasSelection() const { return m_selected != nullptr; }
    QStringList templateNames() const;
    const QList<std::shared_ptr<CustomPersona>>& personas() const { return m_personas; }
    std::shared_ptr<CustomPersona> selectedPersona() const { return m_selected; }

    // Gives a new persona the order after the last one, inserts it and saves.
    void addPersona(const std::shared_ptr<CustomPersona>& persona);
    Q_INVOKABLE void createPersonaFromTemplate(int templateIndex);
    // Takes its own reference: the selection it may clear can be the caller's argument.
    void deletePersona(std::shared_ptr<CustomPersona> persona);
    Q_INVOKABLE void deletePersonaAt(int row);
    Q_INVOKABLE void deleteSelected();
    // The list's delete action: the rows as listed now, one save.
    void deletePersonas(const QList<int>& rows);
    Q_INVOKABLE void toggleEnabled(int row);

    // An editor for a new persona (row -1) or the persona at `row`; owned by the caller (QML).
    Q_INVOKABLE tanvo::MacPersonaEditorModel* makeEditor(int row);
    // The editor's Create or Save ended; the tab stores what it made or changed.
    Q_INVOKABLE void finishEditing(tanvo::MacPersonaEditorModel* editor);

signals:
    void countChanged();
    void selectedRowChanged();

private:
    void reload();
    void saveIgnoringFailure();

    DataContext& m_context;
    QList<std::shared_ptr<CustomPersona>> m_personas;
    std::shared_ptr<CustomPersona> m_selected;
};

}  // namespace tanvo
