/*
 * Turns the choices of the compose sheet into the values and texts that its view model and the
 * drafting service work with. A ResolvedScope yields a text key for menus and a
 * MultiSourceDraftScope for the request, while a DateRangeMode yields a raw text, display texts
 * and finally a concrete time window. The view model lists the modes through allCases, takes a
 * choice back through fromRawValue and calls resolvedDateRange when a draft is requested. Nothing
 * is kept between calls, though the window depends on the local time zone.
 */
#include "views/compose/ComposeOptions.h"

#include "platform/Ids.h"

#include <QHash>

namespace tanvo {

QString ResolvedScope::identifier() const
{
    // The view model's chooseScope finds a scope by comparing this text, so menu entries and
    // lookup must both take it from here.
    return (kind == Kind::project ? QStringLiteral("p-") : QStringLiteral("c-")) + uuidText(id);
}

MultiSourceDraftScope ResolvedScope::draftScope() const
{
    return kind == Kind::project ? MultiSourceDraftScope::project(id) : MultiSourceDraftScope::client(id);
}

size_t qHash(const ResolvedScope& scope, size_t seed)
{
    // Mixes in the same three fields that operator== compares, so equal scopes hash alike. Hashing
    // a field that equality ignores would break that.
    return qHashMulti(seed, scope.kind == ResolvedScope::Kind::project ? 0 : 1, scope.id, scope.name);
}

namespace DateRangeModes {

QList<DateRangeMode> allCases()
{
    // The chips appear in this order, and fromRawValue searches this list, so a mode left out here
    // could be neither shown nor chosen.
    return {DateRangeMode::lastWeek, DateRangeMode::lastMonth, DateRangeMode::lastQuarter,
            DateRangeMode::lastYear, DateRangeMode::all,       DateRangeMode::custom};
}

QString rawValue(DateRangeMode mode)
{
    switch (mode) {
    case DateRangeMode::lastWeek: return QStringLiteral("lastWeek");
    case DateRangeMode::lastMonth: return QStringLiteral("lastMonth");
    case DateRangeMode::lastQuarter: return QStringLiteral("lastQuarter");
    case DateRangeMode::lastYear: return QStringLiteral("lastYear");
    case DateRangeMode::all: return QStringLiteral("all");
    case DateRangeMode::custom: return QStringLiteral("custom");
    }
    // Reached just for a value outside the enumerators. Without a default branch, compilers can
    // warn when a new mode lacks its case.
    return {};
}

std::optional<DateRangeMode> fromRawValue(QStringView raw)
{
    for (DateRangeMode mode : allCases()) {
        // Searching with rawValue keeps each spelling in one place. "lastweek" or an empty text
        // matches nothing and gives nullopt.
        if (rawValue(mode) == raw)
            return mode;
    }
    return std::nullopt;
}

QString label(DateRangeMode mode)
{
    switch (mode) {
    case DateRangeMode::lastWeek: return QStringLiteral("Last 7 days");
    case DateRangeMode::lastMonth: return QStringLiteral("Last 30 days");
    case DateRangeMode::lastQuarter: return QStringLiteral("Last quarter");
    case DateRangeMode::lastYear: return QStringLiteral("Last year");
    case DateRangeMode::all: return QStringLiteral("All meetings");
    case DateRangeMode::custom: return QStringLiteral("Custom");
    }
    return {};
}

QString helpText(DateRangeMode mode)
{
    return mode == DateRangeMode::custom ? QStringLiteral("Custom…") : label(mode);
}

QString icon(DateRangeMode mode)
{
    switch (mode) {
    case DateRangeMode::lastWeek:
    case DateRangeMode::lastMonth: return QStringLiteral("calendar");
    case DateRangeMode::lastQuarter: return QStringLiteral("calendar.badge.clock");
    case DateRangeMode::lastYear: return QStringLiteral("calendar.circle");
    case DateRangeMode::all: return QStringLiteral("infinity");
    case DateRangeMode::custom: return QStringLiteral("calendar.badge.plus");
    }
    return {};
}

std::optional<DraftDateRange> resolvedDateRange(DateRangeMode mode, const QDateTime& now, const QDateTime& customStart,
                                                const QDateTime& customEnd)
{
    // Calendar arithmetic in the local zone: a day back across a clock change keeps the time of day.
    const QDateTime local = now.toLocalTime();
    QDateTime start;
    switch (mode) {
    case DateRangeMode::lastWeek: start = local.addDays(-7); break;
    case DateRangeMode::lastMonth: start = local.addDays(-30); break;
    // A rolling three months, not the previous calendar quarter. Qt clamps to the month's last
    // day: 31 May goes back to 28 or 29 February.
    case DateRangeMode::lastQuarter: start = local.addMonths(-3); break;
    case DateRangeMode::lastYear: start = local.addYears(-1); break;
    case DateRangeMode::all: return std::nullopt;
    case DateRangeMode::custom:
        // Swaps dates given in reverse, so the range runs forward: start 10 May and end 3 May give
        // 3 May to 10 May.
        return customStart <= customEnd ? DraftDateRange{customStart, customEnd} : DraftDateRange{customEnd, customStart};
    }
    if (!start.isValid())
        return std::nullopt;
    // The start goes back to UTC after the local arithmetic; the end is the caller's moment,
    // unchanged.
    return DraftDateRange{start.toUTC(), now};
}

}  // namespace DateRangeModes

namespace DraftTemplateCards {

QString subtitle(MultiSourceDraftTemplate draftTemplate)
{
    switch (draftTemplate) {
    case MultiSourceDraftTemplate::statusReport: return QStringLiteral("Period summary: progress, risks, decisions, next steps.");
    case MultiSourceDraftTemplate::rfpResponse:
        return QStringLiteral("Drafts an answer pulling on past commitments and capabilities.");
    case MultiSourceDraftTemplate::projectPlan:
        return QStringLiteral("Reconstructs scope, milestones, owners and timeline from the meetings.");
    case MultiSourceDraftTemplate::executiveBrief:
        return QStringLiteral("Single-page exec-friendly brief: where we are, what's blocked, what's next.");
    case MultiSourceDraftTemplate::meetingMinutesDigest:
        return QStringLiteral("Cleaned-up minutes across multiple meetings, deduplicated.");
    }
    return {};
}

QString icon(MultiSourceDraftTemplate draftTemplate)
{
    switch (draftTemplate) {
    case MultiSourceDraftTemplate::statusReport: return QStringLiteral("chart.bar.doc.horizontal");
    case MultiSourceDraftTemplate::rfpResponse: return QStringLiteral("doc.text.below.ecg");
    case MultiSourceDraftTemplate::projectPlan: return QStringLiteral("calendar.badge.clock");
    case MultiSourceDraftTemplate::executiveBrief: return QStringLiteral("doc.richtext");
    case MultiSourceDraftTemplate::meetingMinutesDigest: return QStringLiteral("doc.text");
    }
    return {};
}

}  // namespace DraftTemplateCards

}  // namespace tanvo
