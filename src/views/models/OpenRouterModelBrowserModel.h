#pragma once

#include "ai/OpenRouterRecords.h"

#include <QAbstractListModel>
#include <QQmlEngine>
#include <QSet>

#include <functional>
#include <optional>

namespace tanvo {

// The cloud model browser sheet: the service's whole model list, searched (name, id and
// description), filtered by provider and sorted by name, context or price, with ticks; "Import
// Selected" hands the newly ticked models, in list order, to the import callback once. Built
// afresh for every presentation.
class OpenRouterModelBrowserModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY filterChanged)
    Q_PROPERTY(QString filterProvider READ filterProvider WRITE setFilterProvider NOTIFY filterChanged)
    Q_PROPERTY(QString sortOption READ sortOptionText WRITE setSortOptionText NOTIFY filterChanged)
    Q_PROPERTY(QStringList providers READ providers CONSTANT)
    Q_PROPERTY(QStringList sortOptions READ sortOptions CONSTANT)
    Q_PROPERTY(int newSelectionCount READ newSelectionCount NOTIFY selectionChanged)
    Q_PROPERTY(QString footerText READ footerText NOTIFY selectionChanged)

public:
    enum class SortOption { name, contextLength, promptPrice };
    static QString rawText(SortOption option);
    static std::optional<SortOption> sortOptionFromRawText(const QString& text);

    enum Role {
        modelIDRole = Qt::UserRole + 1,
        displayNameRole,
        providerRole,
        contextTextRole,
        priceTextRole,
        supportsVisionRole,
        isImportedRole,
        isSelectedRole,
    };

    using ImportHandler = std::function<void(const QList<OpenRouterModel>&)>;

    // The shared cloud client's list; imports go to it.
    explicit OpenRouterModelBrowserModel(QObject* parent = nullptr);
    OpenRouterModelBrowserModel(QList<OpenRouterModel> models, QSet<QString> importedIDs, ImportHandler onImport,
                                QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QString& searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    const QString& filterProvider() const { return m_filterProvider; }
    void setFilterProvider(const QString& provider);
    SortOption sortOption() const { return m_sortOption; }
    void setSortOption(SortOption option);
    QString sortOptionText() const { return rawText(m_sortOption); }
    void setSortOptionText(const QString& text);
    // "All", then every provider once, in code-point order.
    QStringList providers() const { return m_providers; }
    QStringList sortOptions() const;
    int newSelectionCount() const;
    QString footerText() const;

    // The ids of the shown rows, in display order.
    QStringList visibleIDs() const;
    Q_INVOKABLE void toggleSelection(const QString& modelID);
    // Hands the new selection to the callback (once) and asks the sheet to close.
    Q_INVOKABLE void importSelected();
    Q_INVOKABLE void cancel() { emit closeRequested(); }

signals:
    void filterChanged();
    void selectionChanged();
    void closeRequested();

private:
    void rebuild();

    QList<OpenRouterModel> m_models;
    QSet<QString> m_importedIDs;
    ImportHandler m_onImport;
    QStringList m_providers;
    QString m_searchText;
    QString m_filterProvider = QStringLiteral("All");
    SortOption m_sortOption = SortOption::name;
    QSet<QString> m_selectedIDs;
    QList<int> m_rows;  // indexes into m_models
};

}  // namespace tanvo
