#pragma once

// The choices of the compose sheet: where it was opened (`MacComposeOrigin`), what a draft is
// about (`ResolvedScope`), the time window that limits the source meetings (`DateRangeMode`),
// and the sheet's own texts and symbols for the drafting templates.

#include "integrations/MultiSourceDraft.h"
#include "integrations/MultiSourceDraftService.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>
#include <utility>

namespace tanvo {

// Where the sheet was opened: a project's or a client's detail (with its id and name), or the
// Today view (`global`). Equal when the case, the id and the name are.
struct MacComposeOrigin {
    enum class Kind { project, client, global };
    Kind kind = Kind::global;
    QUuid id;
    QString name;

    static MacComposeOrigin project(const QUuid& id, const QString& name) { return {Kind::project, id, name}; }
    static MacComposeOrigin client(const QUuid& id, const QString& name) { return {Kind::client, id, name}; }
    static MacComposeOrigin global() { return {}; }
    bool operator==(const MacComposeOrigin&) const = default;
};

// The project or client a draft is about. Its `id` text is "p-" or "c-" and the upper-case
// UUID, so a project and a client with one identifier differ.
struct ResolvedScope {
    enum class Kind { project, client };
    Kind kind = Kind::project;
    QUuid id;
    QString name;

    QString identifier() const;
    MultiSourceDraftScope draftScope() const;
    bool operator==(const ResolvedScope&) const = default;
};
// Feeds the case (0 project, 1 client), the identifier and the name.
size_t qHash(const ResolvedScope& scope, size_t seed = 0);

enum class DateRangeMode { lastWeek, lastMonth, lastQuarter, lastYear, all, custom };

namespace DateRangeModes {
QList<DateRangeMode> allCases();
// "lastWeek" … "custom"; from exactly those texts only (letter case included).
QString rawValue(DateRangeMode mode);
std::optional<DateRangeMode> fromRawValue(QStringView raw);
// The chip's text ("Last 7 days" … "Custom"), its tooltip ("Custom…" for the custom case) and
// its symbol.
QString label(DateRangeMode mode);
QString helpText(DateRangeMode mode);
QString icon(DateRangeMode mode);
// The window at `now`, both ends included: 7 or 30 calendar days, 3 calendar months or 1 year
// back to now in the local calendar, from the earlier to the later custom date, or none for all
// meetings (also when the calendar cannot go back that far). Times of day are kept.
std::optional<DraftDateRange> resolvedDateRange(DateRangeMode mode, const QDateTime& now, const QDateTime& customStart,
                                                const QDateTime& customEnd);
}  // namespace DateRangeModes

namespace DraftTemplateCards {
QString subtitle(MultiSourceDraftTemplate draftTemplate);
QString icon(MultiSourceDraftTemplate draftTemplate);
}  // namespace DraftTemplateCards

}  // namespace tanvo
