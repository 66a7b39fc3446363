// The compose sheet and the delta digest card loaded from their QML files offscreen, over real
// parts and with no QML warning: the sheet's sections, chips, custom range and placeholder, a
// generation up to the preview and its footer; the card's quiet week, tiles, feed and narrative,
// a failed refresh under the older narrative; written to the build folder's screenshots in light
// and dark.
#include "ComposeFixture.h"
#include "meetings/MeetingViewFixture.h"
#include "MarkdownTestSupport.h"

#include "models/Commitment.h"
#include "platform/Ids.h"
#include "views/compose/MacComposeSheetViewModel.h"
#include "views/compose/MacDeltaDigestCardViewModel.h"
#include "views/shared/Theme.h"

#include <QQmlExtensionPlugin>
#include <QSignalSpy>

#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>

// Drives the real QML views in an offscreen window and checks what a user would see. Each test
// first makes a ViewsFixture, which pins the clock and gives a store and a scripted model, then
// stores records, loads a QML snippet and finds its items by name. Clicks start the work, and
// waitUntil polls until the model or the view has caught up. A scripted reply has to be pushed
// before the click that asks for it. The plugin imports below link the statically built QML
// modules, without which the snippets' import lines would not resolve.
Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_MeetingsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_ComposePlugin)

using namespace tanvo;
using namespace tanvo::test;

namespace {

// Noon is taken in local time and only then turned into UTC, so a record an hour or a day earlier
// falls on the same local date in whatever time zone the test runs. The Monday of this week is 14
// December.
QDateTime wednesdayNoon()
{
    return QDateTime(QDate(2026, 12, 16), QTime(12, 0), Qt::LocalTime).toUTC();
}

// Pins the clock for one test. The base is constructed before the clock is set, so records whose
// dates matter are made afterwards, relative to wednesdayNoon(). The destructor puts the real
// clock back before the base is torn down, so the fixed time does not leak into the next test.
struct ViewsFixture : ComposeFixture {
    explicit ViewsFixture(bool withLocalModel = true) : ComposeFixture(withLocalModel)
    {
        boundTheme();
        Dates::setNowForTesting(wednesdayNoon());
    }
    ~ViewsFixture() { Dates::setNowForTesting(std::nullopt); }
};

// Saves the window as it stands; the picture is not compared with a stored one, only its grabbing
// and saving are checked. The name "compose-form" gives screenshots/compose-form.png under
// TANVO_BINARY_DIR, or under the current folder when that variable is unset. A null image ends
// this helper only, and the calling test goes on.
void screenshot(QmlViewFixture& qml, const QString& name)
{
    // The pointer rests in an empty corner, so no tooltip of the last clicked button covers the picture.
    QTest::mouseMove(&qml.window, QPoint(qml.window.width() - 2, qml.window.height() - 2));
    // qWait keeps the event loop running, so the pointer move and the repaints it causes are
    // handled before the grab.
    QTest::qWait(400);
    const QImage image = qml.window.grabWindow();
    ASSERT_FALSE(image.isNull());
    const QString folder = qEnvironmentVariable("TANVO_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    // The result is not looked at here: a folder that could not be made shows up as a failed save
    // below.
    QDir().mkpath(folder);
    EXPECT_TRUE(image.save(folder + u'/' + name + QStringLiteral(".png")));
}

// Clicks reach items only once the window has laid them out and drawn them.
void waitForFrame(QmlViewFixture& qml)
{
    // The spy is connected before the update is asked for, so a frame that is swapped quickly
    // still counts.
    QSignalSpy frames(&qml.window, &QQuickWindow::frameSwapped);
    qml.window.update();
    ASSERT_TRUE(frames.wait(5000));
}

// A missing item gives "<absent>" instead of a null dereference, so a comparison fails with a
// readable message and stays distinct from an item whose text is empty.
QString textOf(QQuickItem* root, const char* name)
{
    QQuickItem* item = visibleItem(root, QString::fromLatin1(name));
    return item ? item->property("text").toString() : QStringLiteral("<absent>");
}

// Tells apart items that share one object name, such as the labels of the chips, by their whole
// text. The first match wins, and nullptr means that none is visible with that text.
QQuickItem* itemWithText(QQuickItem* root, const char* name, const QString& text)
{
    for (QQuickItem* item : visibleItems(root, QString::fromLatin1(name))) {
        if (item->property("text").toString() == text)
            return item;
    }
    return nullptr;
}

}  // namespace

TEST(ComposeSheetView, FormChipsAndThePreviewOfAGeneratedDraft)
{
    ViewsFixture fixture;
    auto apollo = fixture.project(QStringLiteral("Apollo Launch"));
    fixture.project(QStringLiteral("Billing revamp"));
    fixture.meeting(QStringLiteral("Kickoff"), wednesdayNoon().addDays(-9), apollo);
    fixture.meeting(QStringLiteral("Design review"), wednesdayNoon().addDays(-2), apollo);
    QmlViewFixture qml({760, 640});
    QQuickItem* sheet = qml.load("import Tanvo.Views.Compose\nMacComposeSheet { originKind: \"global\" }");
    ASSERT_TRUE(sheet);
    // The view model is taken from the sheet itself, so the test reads the same state the QML is
    // bound to.
    auto* model = qvariant_cast<MacComposeSheetViewModel*>(sheet->property("viewModel"));
    ASSERT_TRUE(model);
    // The string form is needed because QQuickItem, the static type of the sheet, has no close
    // signal whose address could be taken.
    QSignalSpy closes(sheet, SIGNAL(close()));
    waitForFrame(qml);

    EXPECT_EQ(textOf(sheet, "composeSubtitle"), QStringLiteral("Pull a long-form draft from your meetings."));
    // With a global origin and two projects stored, the sheet opens on the one that has meetings,
    // and the chevron stands where a fixed scope has its lock.
    EXPECT_EQ(textOf(sheet, "scopeName"), QStringLiteral("Apollo Launch"));
    EXPECT_TRUE(visibleItem(sheet, "scopeChevron"));
    EXPECT_EQ(visibleItems(sheet, "templateCard").size(), 5);
    EXPECT_EQ(visibleItems(sheet, "templateCheckmark").size(), 1);
    EXPECT_EQ(visibleItems(sheet, "dateRangeChip").size(), 6);
    EXPECT_FALSE(visibleItem(sheet, "customRangeRow"));
    EXPECT_TRUE(visibleItem(sheet, "instructionsPlaceholder"));

    // The chips wrap within the sheet: the six fit on one line at this width.
    const auto chipRows = visibleItems(sheet, "dateRangeChip");
    const qreal firstY = chipRows.first()->y();
    EXPECT_TRUE(std::all_of(chipRows.begin(), chipRows.end(), [&](QQuickItem* chip) { return chip->y() == firstY; }));

    qml.click(itemWithText(sheet, "dateRangeChipLabel", QStringLiteral("Custom")));
    ASSERT_TRUE(waitUntil([&] { return model->isCustomRange() && visibleItem(sheet, "customRangeRow"); }));
    qml.click(itemWithText(sheet, "templateTitle", QStringLiteral("Executive Brief")));
    EXPECT_EQ(model->selectedTemplateRaw(), QStringLiteral("executiveBrief"));
    // Sets the text directly in place of typed keys; the placeholder has to go as soon as the
    // editor holds text.
    visibleItem(sheet, "instructionsEditor")->setProperty("text", QStringLiteral("Highlight the launch blockers."));
    EXPECT_FALSE(visibleItem(sheet, "instructionsPlaceholder"));
    screenshot(qml, QStringLiteral("compose-form"));
    // Leaves the custom range again, so the meetings of 9 and 2 days ago do not depend on the
    // dates that row held.
    qml.click(itemWithText(sheet, "dateRangeChipLabel", QStringLiteral("All meetings")));

    // Queued before the click, since generation takes its reply from the script. The text holds
    // two heading levels and both kinds of list because the checks on the preview need them.
    fixture.models.script->push(QStringLiteral(
        "# Apollo Launch — executive brief\n\n## Where we are\nThe **beta** is on track for the 14th; design review closed the "
        "open questions.\n\n## What's blocked\n- Vendor contract awaiting legal\n- Load test environment\n\n## What's next\n"
        "1. Sign the vendor contract\n2. Run the load test"));
    qml.click(visibleItem(sheet, "generateDraftButton"));
    ASSERT_TRUE(waitUntil([&] { return model->hasDraft(); }, 20000)) << model->errorText().toStdString();
    // The model has its draft before the view has necessarily swapped the form for the preview, so
    // the view is waited for separately.
    ASSERT_TRUE(waitUntil([&] { return visibleItem(sheet, "draftPreview") != nullptr; }));
    EXPECT_EQ(textOf(sheet, "composeSubtitle"), QStringLiteral("Review and copy your draft."));
    EXPECT_FALSE(visibleItem(sheet, "templateSection"));
    EXPECT_TRUE(textOf(sheet, "draftSourcesText").contains(QStringLiteral(" · ")));
    EXPECT_TRUE(visibleItem(sheet, "doneButton"));
    EXPECT_FALSE(visibleItem(sheet, "generateDraftButton"));
    // The draft's Markdown is laid out: headings as headings, both kinds of list with their markers.
    QQuickItem* body = visibleItem(sheet, "draftBody");
    // Each entry is the heading's level and then its text: "## Where we are" is expected as "2
    // Where we are".
    EXPECT_EQ(markdownHeadings(body), (QStringList{QStringLiteral("1 Apollo Launch — executive brief"), QStringLiteral("2 Where we are"),
                                                   QStringLiteral("2 What's blocked"), QStringLiteral("2 What's next")}));
    QStringList markers;
    for (QQuickItem* marker : visibleItems(body, "markdownListMarker"))
        markers.append(marker->property("text").toString());
    EXPECT_EQ(markers, (QStringList{QStringLiteral("•"), QStringLiteral("•"), QStringLiteral("1."), QStringLiteral("2.")}));
    const qreal box = visibleItem(sheet, "draftBodyBox")->height();
    EXPECT_GE(box, 304);
    EXPECT_LE(box, 404);
    screenshot(qml, QStringLiteral("compose-preview"));
    // The switch reaches the loaded sheet through its theme, with no reload. It is set back to 0
    // afterwards so the steps that follow are drawn light again.
    boundTheme().setSystemColorScheme(1);
    screenshot(qml, QStringLiteral("compose-preview-dark"));
    boundTheme().setSystemColorScheme(0);

    qml.click(visibleItem(sheet, "newDraftButton"));
    ASSERT_TRUE(waitUntil([&] { return visibleItem(sheet, "templateSection") != nullptr; }));
    // Going back to the form keeps the template chosen before the draft.
    EXPECT_EQ(model->selectedTemplateRaw(), QStringLiteral("executiveBrief"));
    qml.click(visibleItem(sheet, "cancelButton"));
    EXPECT_EQ(closes.count(), 1);
    // The sheet only signals that it wants to close and leaves the closing to its host. It is
    // therefore still there after Cancel, and Escape brings the count to 2.
    QTest::keyClick(&qml.window, Qt::Key_Escape);
    EXPECT_EQ(closes.count(), 2);
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
    // The test deletes the loaded item itself, while the window and the fixture's store still
    // exist.
    delete sheet;
}

TEST(ComposeSheetView, AFixedScopeAndAFailureBanner)
{
    ViewsFixture fixture;
    auto empty = fixture.project(QStringLiteral("Northwind account"));
    QmlViewFixture qml({760, 640});
    // The origin is a project without meetings, handed over as the text of its id, so the scope is
    // fixed and generation has nothing to draw on.
    QQuickItem* sheet = qml.load(QByteArray("import Tanvo.Views.Compose\nMacComposeSheet { originKind: \"project\"; originID: \"")
                                 + uuidText(empty->id()).toUtf8() + "\"; originName: \"Northwind account\" }");
    ASSERT_TRUE(sheet);
    waitForFrame(qml);
    EXPECT_TRUE(visibleItem(sheet, "scopeLock"));
    EXPECT_EQ(textOf(sheet, "scopeKindCaption"), QStringLiteral("PROJECT"));
    // No reply is scripted: an empty scope has to end in the banner's message without one.
    qml.click(visibleItem(sheet, "generateDraftButton"));
    ASSERT_TRUE(waitUntil([&] { return visibleItem(sheet, "composeErrorBanner") != nullptr; }, 20000));
    EXPECT_EQ(textOf(sheet, "composeErrorText"),
              QStringLiteral("There are no meetings or linked notes in this scope yet — record, import, or link a note first."));
    // The banner stands below the form: the form has scrolled to show it whole.
    QQuickItem* scroll = visibleItem(sheet, "composeScroll");
    QQuickItem* banner = visibleItem(sheet, "composeErrorBanner");
    ASSERT_TRUE(waitUntil([&] {
        // Both rectangles are mapped to the scene because the banner moves with the scrolled
        // content while the scroll area stays put. The check is polled, as the scrolling may take
        // some frames.
        const QRectF shown = scroll->mapRectToScene(QRectF(0, 0, scroll->width(), scroll->height()));
        return shown.contains(banner->mapRectToScene(QRectF(0, 0, banner->width(), banner->height())));
    })) << "the banner is out of view";
    screenshot(qml, QStringLiteral("compose-error"));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
    delete sheet;
}

TEST(DeltaDigestCardView, QuietWeekThenTilesFeedAndNarrative)
{
    ViewsFixture fixture;
    QmlViewFixture qml({560, 640});
    // The card is 520 wide with a margin of 20 on both sides, which fills the window's 560. The
    // rectangle behind it gives the screenshots the theme's background.
    QQuickItem* quiet = qml.load("import Tanvo.Views.Compose\nRectangle { color: Theme.windowBackground; MacDeltaDigestCard { objectName: \"card\"; width: 520; x: 20; y: 20 } }");
    ASSERT_TRUE(quiet);
    QQuickItem* card = visibleItem(quiet, "card");
    ASSERT_TRUE(waitUntil([&] { return visibleItem(card, "quietWeekView") != nullptr; }));
    EXPECT_EQ(textOf(card, "deltaSubtitle"), QStringLiteral("Comparing the past 7 days to the prior week."));
    EXPECT_FALSE(visibleItem(card, "deltaGenerateButton")->isEnabled());
    EXPECT_FALSE(visibleItem(card, "narrativeBox"));
    screenshot(qml, QStringLiteral("delta-card-quiet"));
    // The quiet card goes before any record is stored, so the second one is loaded fresh over the
    // filled store.
    delete quiet;

    // A week with meetings, promises, a broken one and new project risks.
    auto apollo = fixture.project(QStringLiteral("Apollo"));
    ProjectRisk risk;
    risk.title = QStringLiteral("Vendor contract slips past the beta");
    risk.severityRaw = QStringLiteral("high");
    risk.createdAt = wednesdayNoon().addDays(-1);
    apollo->setRisks({risk});
    fixture.context().save();
    fixture.meeting(QStringLiteral("Kickoff"), wednesdayNoon().addDays(-1), apollo);
    // This meeting has no project and still counts, since the card is loaded without one and
    // covers the whole workspace.
    fixture.meeting(QStringLiteral("Design review"), wednesdayNoon().addSecs(-3600), nullptr);
    auto promise = Commitment::make(QUuid::createUuid(), QStringLiteral("Share the launch deck"), QStringLiteral("Maya"),
                                    QStringLiteral("Design"));
    promise->setUtteredAt(wednesdayNoon().addDays(-1));
    fixture.saved(promise);
    auto broken = Commitment::make(QUuid::createUuid(), QStringLiteral("Send the revised budget"), QStringLiteral("Finance"));
    broken->setStatusRaw(QStringLiteral("broken"));
    // Uttered 20 days ago, so it is not a new commitment, but resolved yesterday, so it counts as
    // broken this week. This keeps the two tiles at 1 each.
    broken->setUtteredAt(wednesdayNoon().addDays(-20));
    broken->setResolvedAt(wednesdayNoon().addDays(-1));
    fixture.saved(broken);

    QQuickItem* root = qml.load("import Tanvo.Views.Compose\nRectangle { color: Theme.windowBackground; MacDeltaDigestCard { objectName: \"card\"; width: 520; x: 20; y: 20 } }");
    ASSERT_TRUE(root);
    card = visibleItem(root, "card");
    auto* model = qvariant_cast<MacDeltaDigestCardViewModel*>(card->property("viewModel"));
    ASSERT_TRUE(waitUntil([&] { return visibleItem(card, "deltaStatsAndFeed") != nullptr; }));
    waitForFrame(qml);
    EXPECT_EQ(texts(visibleItems(card, "statLabel")), (QStringList{"Meetings", "New commitments", "Broken", "Project risks"}));
    // Two meetings, Maya's promise, Finance's broken one and the vendor risk, in the order of the
    // labels above.
    EXPECT_EQ(texts(visibleItems(card, "statValue")), (QStringList{"2", "1", "1", "1"}));
    // Each tile's label reads whole: a long one takes room a short one does not need.
    for (QQuickItem* label : visibleItems(card, "statLabel"))
        EXPECT_FALSE(label->property("truncated").toBool()) << label->property("text").toString().toStdString() << " in " << label->width();
    // A card too narrow for the four labels in one row (Today's at the window's smallest size)
    // stands its tiles two by two, every label still whole; wide again, one row.
    const auto tileRows = [&] {
        // Counts rows as the distinct top edges of the tiles; rounding keeps a fraction of a pixel
        // from splitting one row into two.
        QSet<int> tops;
        for (QQuickItem* tile : visibleItems(card, "statTile"))
            tops.insert(qRound(tile->mapToScene(QPointF(0, 0)).y()));
        return tops.size();
    };
    EXPECT_EQ(tileRows(), 1);
    // The second width is the original one: it shows that the tiles return to one row, and it
    // leaves the card at full width for the rest of the test.
    for (const int width : {300, 520}) {
        SCOPED_TRACE(width);
        card->setWidth(width);
        waitForFrame(qml);
        EXPECT_EQ(tileRows(), width == 300 ? 2 : 1);
        for (QQuickItem* label : visibleItems(card, "statLabel"))
            EXPECT_FALSE(label->property("truncated").toBool()) << label->property("text").toString().toStdString() << " in " << label->width();
        for (QQuickItem* tile : visibleItems(card, "statTile"))
            EXPECT_LE(tile->mapToItem(card, QPointF(tile->width(), 0)).x(), card->width()) << "inside the card";
        if (width == 300)
            screenshot(qml, QStringLiteral("delta-card-narrow"));
    }
    const QStringList feed = texts(visibleItems(card, "feedText"));
    // The broken promise has to lead the feed, while the other lines are only looked for. value(0)
    // gives an empty string for an empty feed, so that case fails here instead of crashing.
    EXPECT_EQ(feed.value(0), QStringLiteral("Broken: Send the revised budget — Finance"));
    EXPECT_TRUE(feed.contains(QStringLiteral("New risk (high): Vendor contract slips past the beta")));
    EXPECT_TRUE(feed.contains(QStringLiteral("Promised → Design: Share the launch deck")));
    EXPECT_TRUE(visibleItem(card, "narrativeInvitation"));
    EXPECT_EQ(textOf(card, "deltaGenerateLabel"), QStringLiteral("Generate"));
    screenshot(qml, QStringLiteral("delta-card-invitation"));

    fixture.models.script->push(QStringLiteral(
        "The week's headline is a **broken promise**: *Finance* did not send the revised budget, which the *Apollo* beta "
        "depends on. A new high risk on the vendor contract makes it sharper.\n\n### Key changes this week\n\n- **Broken:** revised budget from *Finance*\n"
        "- **Risk:** vendor contract may slip past the beta\n- **Promise:** *Maya* owes *Design* the launch deck"));
    qml.click(visibleItem(card, "deltaGenerateButton"));
    ASSERT_TRUE(waitUntil([&] { return visibleItem(card, "finishedNarrative") != nullptr; }, 20000)) << model->errorMessage().toStdString();
    EXPECT_EQ(textOf(card, "deltaGenerateLabel"), QStringLiteral("Refresh"));
    EXPECT_TRUE(textOf(card, "narrativeGeneratedText").startsWith(QStringLiteral("Generated ")));
    // The narrative is laid out as Markdown, its bullets in the card's amber.
    QQuickItem* narrative = visibleItem(card, "narrativeText");
    EXPECT_EQ(markdownHeadings(narrative), QStringList{QStringLiteral("3 Key changes this week")});
    const QList<QQuickItem*> bullets = visibleItems(narrative, "markdownListMarker");
    // Asserted, because the colour loop below would pass without checking anything on an empty
    // list.
    ASSERT_EQ(bullets.size(), 3);
    // rgb() leaves the alpha out, so only the hue of the marker is compared with the theme's
    // amber.
    for (QQuickItem* bullet : bullets)
        EXPECT_EQ(bullet->property("color").value<QColor>().rgb(), Theme::amber().rgb());
    screenshot(qml, QStringLiteral("delta-card"));
    boundTheme().setSystemColorScheme(1);
    screenshot(qml, QStringLiteral("delta-card-dark"));
    boundTheme().setSystemColorScheme(0);

    // A failed refresh keeps the narrative and says why under it.
    fixture.models.script->push(QStringLiteral("!error:The cloud service did not answer."));
    qml.click(visibleItem(card, "deltaGenerateButton"));
    ASSERT_TRUE(waitUntil([&] { return visibleItem(card, "narrativeErrorRow") != nullptr; }, 20000));
    EXPECT_TRUE(visibleItem(card, "finishedNarrative"));
    EXPECT_EQ(textOf(card, "narrativeErrorText"), QStringLiteral("Couldn't generate delta: The cloud service did not answer."));
    screenshot(qml, QStringLiteral("delta-card-refresh-failed"));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
    delete root;
}
