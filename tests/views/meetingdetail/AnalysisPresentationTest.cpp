// The analysis tabs' pure rules and their list model: deadline states, order, counts and due
// lines against a fixed clock, the looks of severities, sentiments and verdicts, the texts of a
// risk's resolution, the Reminders message and a copied draft, and how a tab's list changes in
// place. Each behaviour is a table; add a row for a new case.

#include "integrations/ExportSupport.h"
#include "views/meetingdetail/AnalysisPresentation.h"
#include "views/meetingdetail/DetailRowsModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

using namespace tanvo;
using namespace tanvo::AnalysisPresentation;

namespace {

const QDateTime now(QDate(2026, 3, 14), QTime(15, 0), Qt::UTC);

Deadline deadline(const QString& text, const QDateTime& due, bool completed = false)
{
    Deadline made;
    made.id = QUuid::createUuid();
    made.description = text;
    made.dueDate = due;
    made.isCompleted = completed;
    made.createdAt = now.addDays(-10);
    return made;
}

QStringList descriptions(const QList<Deadline>& deadlines)
{
    QStringList texts;
    for (const Deadline& item : deadlines)
        texts.append(item.description);
    return texts;
}

}  // namespace

TEST(DeadlineRules, StateSymbolAndDueLine)
{
    struct Case {
        const char* name;
        Deadline deadline;
        DeadlineState state;
        const char* symbol;
        QString dueText;
    };
    const Deadline minuteAgo = deadline(QStringLiteral("a"), now.addSecs(-60));
    const Deadline threeDays = deadline(QStringLiteral("b"), now.addDays(3));
    const Deadline tomorrow = deadline(QStringLiteral("c"), now.addDays(1));
    const Deadline donePast = deadline(QStringLiteral("d"), now.addDays(-2), true);
    const Case cases[] = {
        {"due a minute ago", minuteAgo, DeadlineState::overdue, "exclamationmark.circle.fill",
         QStringLiteral("Overdue • due ") + ExportSupport::mediumDateShortTime(minuteAgo.dueDate)},
        {"three days ahead", threeDays, DeadlineState::pending, "calendar",
         QStringLiteral("In 3 Days • ") + ExportSupport::mediumDateShortTime(threeDays.dueDate)},
        {"one day ahead is numeric", tomorrow, DeadlineState::pending, "calendar",
         QStringLiteral("In 1 Day • ") + ExportSupport::mediumDateShortTime(tomorrow.dueDate)},
        {"completed after its time", donePast, DeadlineState::completed, "checkmark.circle.fill", QStringLiteral("Completed")},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(deadlineState(row.deadline, now), row.state);
        EXPECT_EQ(deadlineSymbol(row.state), QString::fromLatin1(row.symbol));
        EXPECT_EQ(deadlineDueText(row.deadline, now), row.dueText);
    }
    EXPECT_EQ(capitalizedWords(QStringLiteral("in 3 days")), QStringLiteral("In 3 Days"));
}

TEST(DeadlineRules, OverdueFirstThenSoonestThenCompleted)
{
    const QList<Deadline> stored = {
        deadline(QStringLiteral("done early"), now.addDays(-5), true),
        deadline(QStringLiteral("pending later"), now.addDays(9)),
        deadline(QStringLiteral("overdue recent"), now.addSecs(-60)),
        deadline(QStringLiteral("pending soon"), now.addDays(1)),
        deadline(QStringLiteral("overdue oldest"), now.addDays(-3)),
        deadline(QStringLiteral("done late"), now.addDays(2), true),
    };
    EXPECT_EQ(descriptions(orderedDeadlines(stored, now)),
              (QStringList{"overdue oldest", "overdue recent", "pending soon", "pending later", "done early", "done late"}));
}

TEST(DeadlineRules, BadgeCountsAtTheSevenDayBound)
{
    struct Case {
        const char* name;
        QList<Deadline> deadlines;
        int overdue;
        int dueThisWeek;
    };
    const Case cases[] = {
        {"none", {}, 0, 0},
        {"just inside the week", {deadline("a", now.addDays(7).addSecs(-3600))}, 0, 1},
        {"exactly seven days", {deadline("a", now.addDays(7))}, 0, 0},
        {"completed counts in neither", {deadline("a", now.addDays(-1), true), deadline("b", now.addDays(1), true)}, 0, 0},
        {"two overdue and one tomorrow", {deadline("a", now.addDays(-1)), deadline("b", now.addSecs(-1)), deadline("c", now.addDays(1))}, 2, 1},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const DeadlineCounts counts = deadlineCounts(row.deadlines, now);
        EXPECT_EQ(counts.overdue, row.overdue);
        EXPECT_EQ(counts.dueThisWeek, row.dueThisWeek);
    }
}

TEST(AnalysisLooks, SeveritiesSentimentsAndVerdicts)
{
    struct SeverityCase {
        const char* raw;
        const char* symbol;
        const char* color;
        const char* badge;
    };
    const SeverityCase severities[] = {
        {"high", "exclamationmark.octagon.fill", "EF4444", "HIGH"},
        {"low", "exclamationmark.circle", "10B981", "LOW"},
        {"medium", "exclamationmark.triangle", "F59E0B", "MEDIUM"},
        {"", "exclamationmark.triangle", "F59E0B", "MEDIUM"},
        {"critical", "exclamationmark.triangle", "F59E0B", "MEDIUM"},
        {"High", "exclamationmark.triangle", "F59E0B", "MEDIUM"},
    };
    for (const SeverityCase& row : severities) {
        SCOPED_TRACE(row.raw);
        const SeverityLook look = severityLook(QString::fromLatin1(row.raw));
        EXPECT_EQ(look.symbol, QString::fromLatin1(row.symbol));
        EXPECT_EQ(look.colorHex, QString::fromLatin1(row.color));
        EXPECT_EQ(look.badgeWord, QString::fromLatin1(row.badge));
    }

    struct LookCase {
        const char* raw;
        const char* label;
        const char* symbol;
        const char* color;
    };
    const LookCase verdicts[] = {
        {"supported", "Confirmed", "checkmark.seal.fill", "10B981"},
        {"contradicted", "Conflicts", "exclamationmark.triangle.fill", "EF4444"},
        {"uncertain", "Unclear", "questionmark.diamond.fill", "F59E0B"},
        {"", "Unclear", "questionmark.diamond.fill", "F59E0B"},
        {"Supported", "Unclear", "questionmark.diamond.fill", "F59E0B"},
    };
    for (const LookCase& row : verdicts) {
        SCOPED_TRACE(row.raw);
        const Look look = verdictLook(QString::fromLatin1(row.raw));
        EXPECT_EQ(look.label, QString::fromLatin1(row.label));
        EXPECT_EQ(look.symbol, QString::fromLatin1(row.symbol));
        EXPECT_EQ(look.colorHex, QString::fromLatin1(row.color));
    }

    const LookCase sentiments[] = {
        {"productive", "Productive", "bolt.fill", "10B981"},
        {"collaborative", "Collaborative", "person.2.fill", "3B82F6"},
        {"tense", "Tense", "exclamationmark.triangle.fill", "EF4444"},
        {"neutral", "Neutral", "minus.circle.fill", "6B7280"},
        {"unfocused", "Unfocused", "arrow.triangle.branch", "F59E0B"},
    };
    for (const LookCase& row : sentiments) {
        SCOPED_TRACE(row.raw);
        const auto sentiment = meetingSentimentFromRaw(QString::fromLatin1(row.raw));
        ASSERT_TRUE(sentiment);
        const Look look = sentimentLook(*sentiment);
        EXPECT_EQ(look.label, QString::fromLatin1(row.label));
        EXPECT_EQ(look.symbol, QString::fromLatin1(row.symbol));
        EXPECT_EQ(look.colorHex, QString::fromLatin1(row.color));
    }
}

TEST(AnalysisTexts, ResolutionRemindersAndCopiedDrafts)
{
    EXPECT_EQ(riskResolvedText(now.addDays(-1), now), QStringLiteral("Resolved yesterday"));
    EXPECT_EQ(riskResolvedText(now.addSecs(-2 * 3600), now), QStringLiteral("Resolved 2 hours ago"));
    EXPECT_EQ(riskCardTitle(false, 2), QStringLiteral("Open \u00B7 2"));
    EXPECT_EQ(riskCardTitle(true, 1), QStringLiteral("Resolved \u00B7 1"));

    struct RemindersCase {
        std::optional<QString> summary;
        int created;
        int updated;
        const char* message;
    };
    const RemindersCase reminders[] = {
        {QStringLiteral("2 new → Reminders"), 2, 0, "2 new → Reminders"},
        {std::nullopt, 1, 0, "Synced 1 item"},
        {std::nullopt, 0, 1, "Synced 1 item"},
        {std::nullopt, 0, 0, "Synced 0 items"},
        {std::nullopt, 2, 1, "Synced 3 items"},
    };
    for (const RemindersCase& row : reminders) {
        SCOPED_TRACE(row.message);
        EXPECT_EQ(remindersSyncMessage(row.summary, row.created, row.updated), QString::fromUtf8(row.message));
    }

    EXPECT_EQ(draftCopyText({QStringLiteral("Recap"), QStringLiteral("Thanks all"), QString()}), QStringLiteral("Recap\n\nThanks all"));
    EXPECT_EQ(draftCopyText({QString(), QStringLiteral("Thanks all"), QString()}), QStringLiteral("Thanks all"));
}

TEST(DetailRows, AChangedListMovesInsertsAndRemovesRowsInPlace)
{
    DetailRowsModel rows({QStringLiteral("rowID"), QStringLiteral("text")});
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const auto row = [](const char* id, const char* text) {
        return QVariantMap{{QStringLiteral("rowID"), QString::fromLatin1(id)}, {QStringLiteral("text"), QString::fromLatin1(text)}};
    };
    rows.setRows({row("a", "one"), row("b", "two"), row("c", "three")});
    QSignalSpy resets(&rows, &QAbstractItemModel::modelReset);
    QSignalSpy removed(&rows, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy moved(&rows, &QAbstractItemModel::rowsMoved);
    QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);

    // b goes, c moves to the front with a new text, d is new, a stays as it was.
    rows.setRows({row("c", "THREE"), row("a", "one"), row("d", "four")});
    EXPECT_EQ(rows.column(QStringLiteral("text")), (QVariantList{"THREE", "one", "four"}));
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(changed.count(), 1);

    // The same rows again change nothing.
    rows.setRows({row("c", "THREE"), row("a", "one"), row("d", "four")});
    EXPECT_EQ(removed.count() + inserted.count() + moved.count() + changed.count(), 4);

    // Rows that share an id cannot be followed: the list restarts.
    rows.setRows({row("x", "1"), row("x", "2")});
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(rows.count(), 2);
}
