// The compose sheet's state over real parts: the wrapping chip layout, the time windows and
// scopes it offers, the scope an origin fixes or offers, and a generation through the real
// drafting service and scripted model (the draft in place of the form, the failures in the
// banner, what reaches the model), with the actions on a finished draft.
#include "ComposeFixture.h"

#include "platform/Ids.h"
#include "views/compose/ComposeOptions.h"
#include "views/compose/MacComposeSheetViewModel.h"
#include "views/compose/WrapLayout.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace tanvo;
using namespace tanvo::test;

namespace {

QList<QSizeF> chips(int count, qreal width = 90, qreal height = 28)
{
    return QList<QSizeF>(count, QSizeF(width, height));
}

QStringList values(const QVariantList& options, const char* key)
{
    QStringList list;
    for (const QVariant& option : options)
        list.append(option.toMap().value(QString::fromLatin1(key)).toString());
    return list;
}

// The clock stands still, so the dates the sheet reads at creation can be compared exactly.
struct PinnedClock {
    PinnedClock() { Dates::setNowForTesting(QDateTime(QDate(2026, 12, 16), QTime(12, 0), Qt::LocalTime).toUTC()); }
    ~PinnedClock() { Dates::setNowForTesting(std::nullopt); }
};

struct SheetFixture : ComposeFixture {
    PinnedClock clock;
    MacComposeSheetViewModel sheet{drafts, ProjectService::shared()};

    // Generates and waits for the sheet to show the draft or the error.
    void generate()
    {
        sheet.generate();
        ASSERT_TRUE(waitUntil([&] { return !drafts.isGenerating() && (sheet.hasDraft() || !sheet.errorText().isEmpty()); }, 20000));
    }
    QString userMessage()
    {
        const auto calls = models.script->calls();
        return calls.isEmpty() ? QString() : calls.last().last().content;
    }
};

}  // namespace

TEST(WrapLayout, LinesBreakWhereTheNextItemWouldPassTheLimit)
{
    const struct {
        const char* name;
        QList<QSizeF> sizes;
        std::optional<qreal> limit;
        QSizeF size;
    } cases[] = {
        {"three to a line", chips(6), 300.0, {286, 64}},
        {"the third ends on the limit", chips(6), 286.0, {286, 64}},
        {"no limit: one line", chips(6), std::nullopt, {580, 28}},
        {"a wide item stays and sticks out", chips(1, 400), 300.0, {400, 28}},
        {"nothing", {}, 300.0, {0, 0}},
        {"the tallest sets the line", {{90, 20}, {90, 30}}, 300.0, {188, 30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WrapLayout::sizeThatFits(c.sizes, c.limit, 8, 8), c.size);
    }
    // Lines start at the leading edge and items sit at the top of their line, also in bounds
    // wider than the reported size.
    const auto points = WrapLayout::placements({{90, 20}, {90, 30}, {200, 10}}, QRectF(10, 5, 250, 100), 8, 8);
    EXPECT_EQ(points, (QList<QPointF>{{10, 5}, {108, 5}, {10, 43}}));
}

TEST(ComposeOptions, DateRangeModesAndScopes)
{
    EXPECT_EQ(DateRangeModes::fromRawValue(u"lastWeek"), DateRangeMode::lastWeek);
    EXPECT_FALSE(DateRangeModes::fromRawValue(u"LastWeek"));
    EXPECT_EQ(DateRangeModes::label(DateRangeMode::custom), QStringLiteral("Custom"));
    EXPECT_EQ(DateRangeModes::helpText(DateRangeMode::custom), QStringLiteral("Custom…"));

    const QDateTime now = QDateTime(QDate(2026, 3, 31), QTime(14, 30), Qt::LocalTime).toUTC();
    const QDateTime early = now.addDays(-40);
    const auto local = [](int month, int day) { return QDateTime(QDate(2026, month, day), QTime(14, 30), Qt::LocalTime).toUTC(); };
    const struct {
        DateRangeMode mode;
        std::optional<DraftDateRange> range;
    } cases[] = {
        {DateRangeMode::lastWeek, DraftDateRange{local(3, 24), now}},
        {DateRangeMode::lastMonth, DraftDateRange{local(3, 1), now}},
        {DateRangeMode::lastQuarter, DraftDateRange{QDateTime(QDate(2025, 12, 31), QTime(14, 30), Qt::LocalTime).toUTC(), now}},
        {DateRangeMode::lastYear, DraftDateRange{QDateTime(QDate(2025, 3, 31), QTime(14, 30), Qt::LocalTime).toUTC(), now}},
        {DateRangeMode::all, std::nullopt},
        // The earlier of the two dates first, whichever picker holds it.
        {DateRangeMode::custom, DraftDateRange{early, now}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(DateRangeModes::rawValue(c.mode).toStdString());
        EXPECT_EQ(DateRangeModes::resolvedDateRange(c.mode, now, now, early), c.range);
    }

    const QUuid id = QUuid::createUuid();
    const ResolvedScope project{ResolvedScope::Kind::project, id, QStringLiteral("Apollo")};
    const ResolvedScope client{ResolvedScope::Kind::client, id, QStringLiteral("Apollo")};
    EXPECT_NE(project, client);
    EXPECT_EQ(project.identifier(), QStringLiteral("p-") + uuidText(id));
    EXPECT_EQ(client.identifier(), QStringLiteral("c-") + uuidText(id));
    EXPECT_NE(qHash(project), qHash(client));
}

TEST(ComposeSheet, TheOriginFixesOrOffersTheScope)
{
    SheetFixture fixture;
    auto& sheet = fixture.sheet;
    const QUuid id = QUuid::createUuid();

    sheet.setOrigin(MacComposeOrigin::project(id, QString()));
    sheet.appear();
    EXPECT_FALSE(sheet.showsScopeMenu());
    EXPECT_EQ(sheet.scopeKindCaption(), QStringLiteral("PROJECT"));
    // The origin's own name, also empty: "Untitled Project" is only for the offered list.
    EXPECT_EQ(sheet.scopeName(), QString());

    MacComposeSheetViewModel clientSheet(fixture.drafts, ProjectService::shared());
    clientSheet.setOrigin(MacComposeOrigin::client(id, QStringLiteral("Acme")));
    clientSheet.appear();
    EXPECT_FALSE(clientSheet.showsScopeMenu());
    EXPECT_EQ(clientSheet.scopeKindCaption(), QStringLiteral("CLIENT"));
    EXPECT_EQ(clientSheet.scopeSymbol(), QStringLiteral("person.2.fill"));

    // The Today view with no project: a locked placeholder whose identifier stays.
    MacComposeSheetViewModel global(fixture.drafts, ProjectService::shared());
    global.appear();
    EXPECT_EQ(global.scopeName(), QStringLiteral("—"));
    EXPECT_FALSE(global.showsScopeMenu());
    const QUuid placeholder = global.selectedScope()->id;
    global.appear();
    EXPECT_EQ(global.selectedScope()->id, placeholder);

    // With projects: all of them by name, the first selected, a single one still a menu.
    fixture.project(QStringLiteral("b"));
    MacComposeSheetViewModel one(fixture.drafts, ProjectService::shared());
    one.appear();
    EXPECT_TRUE(one.showsScopeMenu());
    fixture.project(QStringLiteral("A"));
    fixture.project(QStringLiteral("c"));
    fixture.project(QString());
    MacComposeSheetViewModel many(fixture.drafts, ProjectService::shared());
    many.appear();
    EXPECT_EQ(values(many.scopeOptions(), "name"), (QStringList{"Untitled Project", "A", "b", "c"}));
    EXPECT_EQ(many.scopeName(), QStringLiteral("Untitled Project"));
    many.chooseScope(values(many.scopeOptions(), "id").value(2));
    EXPECT_EQ(many.scopeName(), QStringLiteral("b"));
}

TEST(ComposeSheet, AFreshSheetStartsAtItsDefaults)
{
    SheetFixture fixture;
    auto& sheet = fixture.sheet;
    EXPECT_EQ(sheet.selectedTemplateRaw(), QStringLiteral("statusReport"));
    EXPECT_EQ(sheet.dateRangeModeRaw(), QStringLiteral("lastQuarter"));
    EXPECT_EQ(values(sheet.templateOptions(), "title"),
              (QStringList{"Status Report", "RFP Response", "Project Plan", "Executive Brief", "Multi-Meeting Digest"}));
    EXPECT_EQ(values(sheet.dateRangeOptions(), "label"),
              (QStringList{"Last 7 days", "Last 30 days", "Last quarter", "Last year", "All meetings", "Custom"}));
    EXPECT_EQ(sheet.customStart(), Dates::now().toLocalTime().addMonths(-3).toUTC());
    EXPECT_TRUE(sheet.userPrompt().isEmpty());
    EXPECT_FALSE(sheet.canGenerate());  // no scope before the sheet is on screen
    EXPECT_EQ(sheet.headerSubtitle(), QStringLiteral("Pull a long-form draft from your meetings."));
    EXPECT_EQ(values(sheet.exportOptions(), "title"), (QStringList{"PDF (.pdf)", "Word Document (.docx)", "Plain Text (.txt)"}));

    // A To day before the From day is not offered; a picked day keeps the time of day.
    EXPECT_FALSE(sheet.isSelectableEndDay(sheet.customStart().toLocalTime().date().addDays(-1)));
    const QTime time = sheet.customEnd().toLocalTime().time();
    sheet.setCustomEndDay(QDate(2030, 1, 2));
    EXPECT_EQ(sheet.customEnd().toLocalTime(), QDateTime(QDate(2030, 1, 2), time, Qt::LocalTime));
}

TEST(ComposeSheet, AGenerationShowsTheDraftAndItsActions)
{
    SheetFixture fixture;
    auto apollo = fixture.project(QStringLiteral("Apollo"));
    fixture.meeting(QStringLiteral("Kickoff"), Dates::now().addDays(-10), apollo);
    fixture.meeting(QStringLiteral("Review"), Dates::now().addDays(-200), apollo);
    auto& sheet = fixture.sheet;
    sheet.setOrigin(MacComposeOrigin::project(apollo->id(), apollo->name()));
    sheet.appear();
    sheet.setUserPrompt(QStringLiteral("   "));
    fixture.models.script->push(QStringLiteral("# Apollo status\n\n## Progress\n- Kickoff held\n"));

    fixture.generate();
    ASSERT_TRUE(sheet.hasDraft()) << sheet.errorText().toStdString();
    EXPECT_EQ(sheet.headerSubtitle(), QStringLiteral("Review and copy your draft."));
    EXPECT_TRUE(sheet.draftBody().contains(QStringLiteral("Kickoff held")));
    EXPECT_EQ(sheet.draftIcon(), QStringLiteral("chart.bar.doc.horizontal"));
    // Last quarter: only the recent meeting is a source.
    EXPECT_TRUE(sheet.draftSourcesText().startsWith(QStringLiteral("Kickoff (")));
    EXPECT_FALSE(sheet.draftSourcesText().contains(QStringLiteral("Review")));
    // Instructions of spaces reach the model as they are.
    EXPECT_TRUE(fixture.userMessage().contains(QStringLiteral("User instructions:\n   ")));
    EXPECT_TRUE(fixture.userMessage().contains(QStringLiteral("Period: ")));

    sheet.copyDraftMarkdown();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), sheet.draftBody());

    const QString path = makeTemporaryFolder(QStringLiteral("compose-export")) + QStringLiteral("/draft.txt");
    sheet.exportToLocation(2, QUrl::fromLocalFile(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(file.readAll()).contains(QStringLiteral("Kickoff held")));
    EXPECT_TRUE(sheet.proposedExportLocation(0).toLocalFile().endsWith(QStringLiteral(".pdf")));

    // New Draft: the form as it was left.
    sheet.setSelectedTemplateRaw(QStringLiteral("projectPlan"));
    sheet.startNewDraft();
    EXPECT_FALSE(sheet.hasDraft());
    EXPECT_EQ(sheet.selectedTemplateRaw(), QStringLiteral("projectPlan"));
    EXPECT_EQ(sheet.userPrompt(), QStringLiteral("   "));

    // All meetings: no period, both meetings; empty instructions are none.
    sheet.setDateRangeModeRaw(QStringLiteral("all"));
    sheet.setUserPrompt(QString());
    fixture.models.script->push(QStringLiteral("# Plan\nBody"));
    fixture.generate();
    ASSERT_TRUE(sheet.hasDraft());
    EXPECT_FALSE(fixture.userMessage().contains(QStringLiteral("Period: ")));
    EXPECT_FALSE(fixture.userMessage().contains(QStringLiteral("User instructions:")));
    EXPECT_TRUE(sheet.draftSourcesText().contains(QStringLiteral(" · Review (")));
}

TEST(ComposeSheet, FailuresShowTheServiceTextInTheBanner)
{
    SheetFixture fixture;
    auto empty = fixture.project(QStringLiteral("Empty"));
    auto& sheet = fixture.sheet;
    sheet.setOrigin(MacComposeOrigin::project(empty->id(), empty->name()));
    sheet.appear();
    fixture.generate();
    EXPECT_EQ(sheet.errorText(),
              QStringLiteral("There are no meetings or linked notes in this scope yet — record, import, or link a note first."));
    EXPECT_FALSE(sheet.hasDraft());

    // The placeholder scope of a workspace without projects names no record.
    MacComposeSheetViewModel global(fixture.drafts, ProjectService::shared());
    fixture.context().remove(empty);
    fixture.context().save();
    global.appear();
    global.generate();
    ASSERT_TRUE(waitUntil([&] { return !global.errorText().isEmpty(); }, 20000));
    EXPECT_EQ(global.errorText(), QStringLiteral("Couldn't resolve the project or client for this draft."));

    // Starting again clears the banner at once.
    auto withMeeting = fixture.project(QStringLiteral("Gemini"));
    fixture.meeting(QStringLiteral("Sync"), Dates::now().addDays(-1), withMeeting);
    global.chooseScope(QStringLiteral("p-") + uuidText(withMeeting->id()));
    fixture.models.script->push(QStringLiteral("!error:model crashed"));
    // The failure may come back before generate() returns; the banner texts in turn tell it.
    QStringList shown;
    QObject::connect(&global, &MacComposeSheetViewModel::errorTextChanged, [&] { shown.append(global.errorText()); });
    global.generate();
    ASSERT_TRUE(waitUntil([&] { return !global.errorText().isEmpty(); }, 20000));
    EXPECT_EQ(shown, (QStringList{QString(), QStringLiteral("model crashed")}));
}

TEST(ComposeSheet, NoModelFailsAtOnceWithoutABusyState)
{
    ComposeFixture fixture(false);
    MacComposeSheetViewModel sheet(fixture.drafts, ProjectService::shared());
    auto apollo = fixture.project(QStringLiteral("Apollo"));
    fixture.meeting(QStringLiteral("Kickoff"), Dates::now().addDays(-1), apollo);
    sheet.setOrigin(MacComposeOrigin::project(apollo->id(), apollo->name()));
    sheet.appear();
    sheet.generate();
    ASSERT_TRUE(waitUntil([&] { return !sheet.errorText().isEmpty(); }, 20000));
    EXPECT_EQ(sheet.errorText(), QStringLiteral("No AI model is available. Download a local model or configure OpenRouter in Settings."));
    EXPECT_FALSE(sheet.isGenerating());
    EXPECT_EQ(sheet.statusText(), QStringLiteral("Drafting…"));
}
