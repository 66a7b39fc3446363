/*
 * Lists the fact checks saved on a meeting and handles removing one or opening a source.
 * Refreshing turns the decoded checks into rows keyed by their UUID text, with the sources nested
 * inside. That same text comes back from the view as the argument of the actions, which parse it
 * before doing anything. The date goes into the row unformatted and becomes text only on reading.
 */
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
    // When a check was heard is formatted for the rows a view reads (formatting thousands of
    // dates at every refresh held the window).
    , m_checks(new DetailRowsModel({QStringLiteral("rowID"), QStringLiteral("assertion"), QStringLiteral("rationale"),
                                    QStringLiteral("symbol"), QStringLiteral("tint"), QStringLiteral("badgeText"),
                                    QStringLiteral("detectedAt"), QStringLiteral("sources")},
                                   {QStringLiteral("detectedText")},
                                   [](const QVariantMap& row, const QString&) -> QVariant {
                                       // The role name is ignored because detectedText is the only
                                       // derived role. It depends on the stored detectedAt, which
                                       // therefore has to stay among the row's roles.
                                       return DateFormat::withSkeleton(row.value(QStringLiteral("detectedAt")).toDateTime(),
                                                                       QStringLiteral("yMMMdjmm"));
                                   },
                                   this))
{
}

void FactChecksTabModel::dismissFactCheck(const QString& id)
{
    const auto checkId = uuidFromText(id);
    // Text that is not a UUID, or a screen without a meeting, leaves everything as it is and saves
    // nothing.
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
    // Navigation is only requested by a notification, so this tab needs no link to the main
    // window. The ID is written out again from the parsed value, which gives the receiver the same
    // form as the rows use.
    AppNotificationCenter::shared().post(QString::fromLatin1(AppNotificationCenter::macNavigateToMeeting),
                                         {{QStringLiteral("meetingID"), uuidText(*id)}});
}

QVariantList FactChecksTabModel::values() const
{
    // Only the count is compared here. Replacing one check by another leaves it at the same
    // number, and the view learns of that through the row model instead.
    return {count()};
}

void FactChecksTabModel::refreshLists()
{
    QList<QVariantMap> rows;
    if (const auto& record = meeting()) {
        // A long list shows once a worker decoded it (the detail screen refreshes the tab then).
        const auto checks = record->factChecksIfDecoded();
        // Returning here keeps the rows already shown; setting an empty list would make them
        // vanish until decoding is done. Without a meeting, by contrast, the code goes on to
        // setRows and clears them.
        if (!checks)
            return;
        for (const SavedFactCheck& check : *checks) {
            const auto look = AnalysisPresentation::verdictLook(check.verdictRaw);
            QVariantList sources;
            for (const SavedFactCheckSource& source : check.sources) {
                // A source without a meeting gets an empty meetingID and canOpen false, so the
                // view can still show its title and snippet.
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
                         {QStringLiteral("detectedAt"), check.detectedAt},
                         {QStringLiteral("sources"), sources}});
        }
    }
    // Rows are matched by rowID, so a check that is still present keeps its place in the view.
    m_checks->setRows(rows);
}

}  // namespace tanvo
