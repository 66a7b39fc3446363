#include "views/meetingdetail/FactChecksTabModel.h"

#include "models/Meeting.h"
#include "platform/AppNotificationCenter.h"
#include "platform/ColorHex.h"
#include "platform/DateFormat.h"
#include "platform/Ids.h"
#include "views/meetingdetail/AnalysisPresentation.h"

namespace tanvo {

FactChecksTabModel::FactChecksTabModel(MacMeetingDetailViewModel& detail)
    : DetailTabModel(detail)
    , m_checks(new DetailRowsModel({QStringLiteral("rowID"), QStringLiteral("assertion"), QStringLiteral("rationale"),
                                    QStringLiteral("symbol"), QStringLiteral("tint"), QStringLiteral("badgeText"),
                                    QStringLiteral("detectedText"), QStringLiteral("sources")},
                                   this))
{
}

void FactChecksTabModel::dismissFactCheck(const QString& id)
{
    const auto checkId = uuidFromText(id);
    if (!checkId || !meeting())
        return;
    meeting()->removeFactCheck(*checkId);
    saveEdit();
}

void FactChecksTabModel::openFactCheckSource(const QString& meetingID)
{
    const auto id = uuidFromText(meetingID);
    if (!id)
        return;
    AppNotificationCenter::shared().post(QString::fromLatin1(AppNotificationCenter::macNavigateToMeeting),
                                         {{QStringLiteral("meetingID"), uuidText(*id)}});
}

QVariantList FactChecksTabModel::values() const
{
    return {count()};
}

void FactChecksTabModel::refreshLists()
{
    QList<QVariantMap> rows;
    if (const auto& record = meeting()) {
        for (const SavedFactCheck& check : record->factChecks()) {
            const auto look = AnalysisPresentation::verdictLook(check.verdictRaw);
            QVariantList sources;
            for (const SavedFactCheckSource& source : check.sources) {
                sources.append(QVariantMap{{QStringLiteral("id"), uuidText(source.id)},
                                           {QStringLiteral("meetingID"), source.meetingID ? uuidText(*source.meetingID) : QString()},
                                           {QStringLiteral("meetingTitle"), source.meetingTitle},
                                           {QStringLiteral("snippet"), source.snippet},
                                           {QStringLiteral("canOpen"), bool(source.meetingID)}});
            }
            rows.append({{QStringLiteral("rowID"), uuidText(check.id)},
                         {QStringLiteral("assertion"), check.assertion},
                         {QStringLiteral("rationale"), check.rationale},
                         {QStringLiteral("symbol"), look.symbol},
                         {QStringLiteral("tint"), colorFromHex(look.colorHex)},
                         {QStringLiteral("badgeText"), look.label.toUpper()},
                         {QStringLiteral("detectedText"), DateFormat::withSkeleton(check.detectedAt, QStringLiteral("yMMMdjmm"))},
                         {QStringLiteral("sources"), sources}});
        }
    }
    m_checks->setRows(rows);
}

}  // namespace tanvo
