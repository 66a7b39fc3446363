/*
 * Keeps one constant table of the main window's sections and answers questions about a section
 * from it. The title, icon and colour lookups index the table by the enum's number, while the
 * search by title walks it. The list model takes its row count from the table's length and casts a
 * row number straight back to the enum. Enum value, table position and model row are therefore the
 * same number.
 */
#include "app/MacSidebarItem.h"

#include "platform/ColorHex.h"

namespace tanvo {

namespace {

struct SectionInfo {
    MacSidebarItem item;
    const char* title;
    const char* icon;
    const char* hex;  // empty: a system colour
};

// Yellow and purple of the system palette for the two sections without a hex colour.
constexpr auto systemYellowHex = "FFCC00";
constexpr auto systemPurpleHex = "AF52DE";

// The rows must stand in the enum's order: `favorites` is 2, so its texts are read from
// sections[2]. A section added in the middle of only one of the two shifts the titles, icons and
// colours after it.
const SectionInfo sections[] = {
    {MacSidebarItem::today, "Today", "sun.max.fill", "F59E0B"},
    {MacSidebarItem::meetings, "Meetings", "person.3.fill", "0EA5E9"},
    {MacSidebarItem::favorites, "Favorites", "star.fill", systemYellowHex},
    {MacSidebarItem::actionItems, "Action Items", "checklist", "F59E0B"},
    {MacSidebarItem::commitments, "Commitments", "hand.raised.fill", "EF4444"},
    {MacSidebarItem::decisions, "Decisions", "scale.3d", "0EA5E9"},
    {MacSidebarItem::followUps, "Follow-ups", "arrow.uturn.forward.circle.fill", "F97316"},
    {MacSidebarItem::analytics, "Analytics", "chart.xyaxis.line", "06B6D4"},
    {MacSidebarItem::chat, "Chat", "bubble.left.and.bubble.right.fill", systemPurpleHex},
    {MacSidebarItem::notes, "Notes", "note.text", "5856D6"},
    {MacSidebarItem::contacts, "Contacts", "person.crop.rectangle.stack.fill", "EC4899"},
    {MacSidebarItem::clients, "Clients", "briefcase.fill", "10B981"},
    {MacSidebarItem::projects, "Projects", "folder.badge.gearshape", "8B5CF6"},
};

// The index is not checked, so `item` must be one of the enumerators.
const SectionInfo& info(MacSidebarItem item)
{
    return sections[int(item)];
}

}  // namespace

const QList<MacSidebarItem>& MacSidebarItems::allCases()
{
    // Built on the first call and kept, so the returned reference stays valid.
    static const QList<MacSidebarItem> all = [] {
        QList<MacSidebarItem> items;
        for (const auto& section : sections)
            items.append(section.item);
        return items;
    }();
    return all;
}

QString MacSidebarItems::title(MacSidebarItem item)
{
    return QString::fromUtf8(info(item).title);
}

QString MacSidebarItems::icon(MacSidebarItem item)
{
    return QString::fromUtf8(info(item).icon);
}

QColor MacSidebarItems::color(MacSidebarItem item)
{
    return colorFromHex(QString::fromLatin1(info(item).hex));
}

// The comparison is case-sensitive: "Notes" gives `notes`, "notes" gives nothing.
std::optional<MacSidebarItem> MacSidebarItems::fromRawValue(const QString& rawValue)
{
    for (const auto& section : sections) {
        if (rawValue == QString::fromUtf8(section.title))
            return section.item;
    }
    return std::nullopt;
}

int MacSidebarModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is itself a row, and rows of a flat list have no children.
    return parent.isValid() ? 0 : int(std::size(sections));
}

QVariant MacSidebarModel::data(const QModelIndex& index, int role) const
{
    // Refuses an index of another model or outside the rows, which keeps the cast below within the
    // table.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const auto item = MacSidebarItem(index.row());
    switch (role) {
    case TitleRole:
    case Qt::DisplayRole:
        return MacSidebarItems::title(item);
    case IconRole:
        return MacSidebarItems::icon(item);
    case AccentColorRole:
        return MacSidebarItems::color(item);
    case SectionRole:
        return index.row();
    default:
        return {};
    }
}

QHash<int, QByteArray> MacSidebarModel::roleNames() const
{
    return {{TitleRole, "title"}, {IconRole, "symbol"}, {AccentColorRole, "accentColor"}, {SectionRole, "section"}};
}

}  // namespace tanvo
