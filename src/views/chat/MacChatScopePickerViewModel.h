#pragma once

// The searchable list of a scope picker: the options it is given, narrowed to those whose sort
// key, or whose lower-cased subtitle, contains the typed text (trimmed and lower-cased; canonically
// equivalent characters match); the chosen row marked; the empty texts. It never changes the
// scope itself: its owner acts on the chosen identifier.

#include <QAbstractListModel>
#include <QQmlEngine>
#include <QVariantList>

namespace tanvo {

class MacChatScopePickerViewModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    // Each option: "id", "title", "subtitle", "icon", "sortKey".
    Q_PROPERTY(QVariantList options READ options WRITE setOptions NOTIFY optionsChanged)
    Q_PROPERTY(QString selectedID READ selectedID WRITE setSelectedID NOTIFY selectedIDChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectedIDChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    // The search field's clear button: shown for any typed text, even blanks.
    Q_PROPERTY(bool showsClearSearch READ showsClearSearch NOTIFY searchTextChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // "Nothing to filter by yet" without options, else "No matches" (shown when nothing is listed).
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY optionsChanged)

public:
    enum Role { optionIdRole = Qt::UserRole + 1, titleRole, subtitleRole, iconRole, isSelectedRole, isLastRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QVariantList options() const { return m_options; }
    void setOptions(const QVariantList& options);
    QString selectedID() const { return m_selectedID; }
    void setSelectedID(const QString& id);
    bool hasSelection() const { return !m_selectedID.isEmpty(); }
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    bool showsClearSearch() const { return !m_searchText.isEmpty(); }
    int count() const { return int(m_filtered.size()); }
    QString emptyText() const;

signals:
    void optionsChanged();
    void selectedIDChanged();
    void searchTextChanged();
    void countChanged();

private:
    void refilter();

    QVariantList m_options;
    QString m_selectedID;
    QString m_searchText;
    QVariantList m_filtered;
};

}  // namespace tanvo
