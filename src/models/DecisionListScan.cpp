/*
 * Reads stored decisions by position: the scan fixes the field order and kinds, and the reader's
 * callback turns each flat element into a Decision, with decodeJsonList as the fallback.
 */
#include "models/DecisionListScan.h"

#include "platform/Dates.h"
#include "platform/JsonFlatListReader.h"

#include <QUuid>

namespace tanvo {

// The fields and rules of `fromJson(…, Decision&)` (MeetingValueRecords.cpp).
const Json::ListScan& decisionListScan()
{
    // The order is a contract with readDecisionList, which takes element[0] to element[5] by these
    // positions and kinds. The two fields marked false are the ones read through optionalText.
    static const Json::ListScan scan{{"id", Json::FieldKind::uuid, true},
                                     {"description", Json::FieldKind::text, true},
                                     {"madeBy", Json::FieldKind::text, false},
                                     {"context", Json::FieldKind::text, false},
                                     {"createdAt", Json::FieldKind::number, true},
                                     {"isManual", Json::FieldKind::boolean, true}};
    return scan;
}

std::optional<QList<Decision>> readDecisionList(QStringView text)
{
    // Built once; the scan is complete before the reader, so it is also destroyed after it.
    static const Json::FlatListReader reader(decisionListScan());
    return reader.readOr<Decision>(
        text,
        [](Json::FlatElement& element) {
            Decision decision;
            decision.id = std::get<QUuid>(element[0]);
            decision.description = std::move(std::get<QString>(element[1]));
            decision.madeBy = Json::optionalText(element[2]);
            decision.context = Json::optionalText(element[3]);
            decision.createdAt = Dates::fromReferenceSeconds(std::get<double>(element[4]));
            decision.isManual = std::get<bool>(element[5]);
            return decision.withAnswerFieldsSplit();
        },
        decodeJsonList<Decision>);
}

}  // namespace tanvo
