/*
 * Filters the picker's options by the search text and serves the result as a flat list model. New
 * options or new text lead to a refilter, which resets the model only if the resulting rows
 * differ. A new selection leaves the rows alone and just refreshes their selected mark.
 */
#include "views/chat/MacChatScopePickerViewModel.h"

#include "platform/Text.h"

#include <QVariantMap>

namespace tanvo {

int MacChatScopePickerViewModel::rowCount(const QModelIndex& parent) const
{
    // A list has no nested rows, so a valid parent has no children.
    return parent.isValid() ? 0 : count();
}

QHash<int, QByteArray> MacChatScopePickerViewModel::roleNames() const
{
    return {{optionIdRole, "optionId"}, {titleRole, "title"},       {subtitleRole, "subtitle"},
            {iconRole, "icon"},         {isSelectedRole, "isSelected"}, {isLastRole, "isLast"}};
}

QVariant MacChatScopePickerViewModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const QVariantMap option = m_filtered.at(index.row()).toMap();
    switch (role) {
    case optionIdRole: return option.value(QStringLiteral("id"));
    case titleRole: return option.value(QStringLiteral("title"));
    case subtitleRole: return option.value(QStringLiteral("subtitle"));
    case iconRole: return option.value(QStringLiteral("icon"));
    // An empty selection marks no row, not even an option whose id is empty.
    case isSelectedRole: return !m_selectedID.isEmpty() && option.value(QStringLiteral("id")).toString() == m_selectedID;
    case isLastRole: return index.row() == count() - 1;
    default: return {};
    }
}

void MacChatScopePickerViewModel::setOptions(const QVariantList& options)
{
    if (options == m_options)
        return;
    m_options = options;
    emit optionsChanged();
    refilter();
}

void MacChatScopePickerViewModel::setSelectedID(const QString& id)
{
    if (id == m_selectedID)
        return;
    m_selectedID = id;
    emit selectedIDChanged();
    // The mark is computed on reading, so all rows are announced, which covers both the old and
    // the new choice. The selected option may be filtered out, and then no row shows it.
    if (count() > 0)
        emit dataChanged(index(0), index(count() - 1), {isSelectedRole});
}

void MacChatScopePickerViewModel::setSearchText(const QString& text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit searchTextChanged();
    refilter();
}

QString MacChatScopePickerViewModel::emptyText() const
{
    return m_options.isEmpty() ? QStringLiteral("Nothing to filter by yet") : QStringLiteral("No matches");
}

void MacChatScopePickerViewModel::refilter()
{
    // Both sides are brought to the composed form, so a typed "e" plus combining acute accent
    // finds a stored "é". Text of blanks alone trims to an empty query and keeps every option in
    // its given order.
    const QString query = Text::lowercased(Text::trimmed(m_searchText)).normalized(QString::NormalizationForm_C);
    QVariantList filtered;
    for (const QVariant& entry : m_options) {
        const QVariantMap option = entry.toMap();
        if (query.isEmpty()) {
            filtered.append(entry);
            continue;
        }
        // The sort key already holds the lower-cased title; only the subtitle is lower-cased here.
        const QString key = option.value(QStringLiteral("sortKey")).toString().normalized(QString::NormalizationForm_C);
        const QString subtitle = Text::lowercased(option.value(QStringLiteral("subtitle")).toString()).normalized(QString::NormalizationForm_C);
        if (key.contains(query) || subtitle.contains(query))
            filtered.append(entry);
    }
    if (filtered == m_filtered)
        return;
    // Taken before the swap, because the count is read from the filtered list itself.
    const int before = count();
    beginResetModel();
    m_filtered = filtered;
    endResetModel();
    if (before != count())
        emit countChanged();
}

}  // namespace tanvo
