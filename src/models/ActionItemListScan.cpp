/*
 * Reads or counts the action items of a stored JSON list without a full decode where possible. One
 * field table drives both the scan and the flat reader, and both entry points try the flat reader
 * first. When it gives no result, counting falls back to the scan and reading falls back to the
 * ordinary decoder.
 */
#include "models/ActionItemListScan.h"

#include "platform/Dates.h"
#include "platform/JsonFlatListReader.h"

namespace tanvo {

// The position of a field in this table is the index readActionItemList uses, so inserting or
// moving a row means renumbering the element accesses there. Rows flagged true are the ones read
// there with a plain std::get; rows flagged false go through a reader that copes with absence.
const Json::ListScan& actionItemListScan()
{
    // The fields and rules of `fromJson(…, ActionItem&)` (MeetingValueRecords.cpp).
    static const Json::ListScan scan{{"id", Json::FieldKind::uuid, true},
                                     {"description", Json::FieldKind::text, true},
                                     {"assignee", Json::FieldKind::text, false},
                                     {"isCompleted", Json::FieldKind::boolean, true},
                                     {"createdAt", Json::FieldKind::number, true},
                                     {"completedAt", Json::FieldKind::number, false},
                                     {"sentToEmails", Json::FieldKind::textList, true},
                                     {"dueDate", Json::FieldKind::number, false},
                                     {"priorityRaw", Json::FieldKind::text, false},
                                     {"notes", Json::FieldKind::text, false},
                                     {"isUserCuratedRaw", Json::FieldKind::boolean, false}};
    return scan;
}

const Json::FlatListReader& actionItemFlatListReader()
{
    // Built from the scan's own table, so the two cannot disagree about fields or their order.
    static const Json::FlatListReader reader(actionItemListScan());
    return reader;
}

std::optional<qsizetype> countActionItemList(QStringView text)
{
    // The empty second argument passes no element handler, so only the number comes back. An empty
    // list counts as 0, which is still a result and does not reach the fallback.
    if (const auto count = actionItemFlatListReader().read(text, {}))
        return count;
    return actionItemListScan().count(text);
}

std::optional<QList<ActionItem>> readActionItemList(QStringView text)
{
    const Json::FlatListReader& reader = actionItemFlatListReader();
    return reader.readOr<ActionItem>(
        text,
        [](Json::FlatElement& element) {
            // Indexes follow the scan table: element[0] is id and element[10] is isUserCuratedRaw.
            // std::get throws when the variant holds another type, so each type named here must
            // fit the kind in that row. Text and lists are moved out, leaving the element's own
            // values spent.
            ActionItem item;
            item.id = std::get<QUuid>(element[0]);
            item.description = std::move(std::get<QString>(element[1]));
            item.assignee = Json::optionalText(element[2]);
            item.isCompleted = std::get<bool>(element[3]);
            item.createdAt = Dates::fromReferenceSeconds(std::get<double>(element[4]));
            item.completedAt = Json::optionalDate(element[5]);
            item.sentToEmails = std::move(std::get<QStringList>(element[6]));
            item.dueDate = Json::optionalDate(element[7]);
            item.priorityRaw = Json::optionalText(element[8]);
            item.notes = Json::optionalText(element[9]);
            // Without a Boolean in this place the member keeps the value ActionItem gives it by
            // default.
            if (const bool* curated = std::get_if<bool>(&element[10]))
                item.isUserCuratedRaw = *curated;
            return item;
        },
        decodeJsonList<ActionItem>);
}

}  // namespace tanvo
