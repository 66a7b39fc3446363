// The sub-tab views loaded from their QML offscreen over a real store, failing on any QML
// warning: the attendee editor (rows, rename mode, speaker names, the summary), the drafts view
// (cards by kind, blocks that depend on the draft, the stale banner, closing a card) and the
// highlights timeline (time order, kinds, the rail's open ends, what a meeting without audio
// offers). Each writes screenshots, light and dark, into screenshots/meetingdetail.

#include "MeetingDetailFixture.h"
#include "BoundTheme.h"
#include "ViewTestSupport.h"

#include "models/MeetingValueRecords.h"
#include "platform/Dates.h"
#include "store/ContactService.h"
#include "views/shared/Theme.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

// Loads one sub-tab view at a time into an offscreen window and checks what its items show,
// looking them up by objectName. A test fills a meeting and saves it; load() then wraps the named
// QML type in a small scene bound to a new detail view model, and item() and shown() query the
// result. Actions go through the meta-object system, as clicked signals or editor methods,
// followed by a round of events where bindings must catch up. screenshot() flips the shared theme
// setting and puts it back to light. The release order in TearDown matters, since QML warnings
// raised while the view is destroyed also fail the test.
Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_MeetingDetailPlugin)

using namespace tanvo;

namespace {

// Null gives an empty string. QList::value() returns null for an index out of range, so
// textOf(shown(name).value(2)) fails a comparison instead of crashing when the row is not there.
QString textOf(QQuickItem* item)
{
    return item ? item->property("text").toString() : QString();
}

class SubTabViewsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The setting outlives a single fixture, so each test sets light mode before anything is
        // loaded.
        test::boundThemeDefaults().setValue(QStringLiteral("useDarkMode"), false);
        fixture = std::make_unique<test::MeetingDetailFixture>(false);
        test::qmlWarnings().clear();
        qInstallMessageHandler(test::collectQmlWarning);
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        window.resize(900, 900);
    }
    void TearDown() override
    {
        // Deleted while the handler still collects and while the detail its bindings read is
        // alive. The detail is reset only after the warnings have been checked.
        delete view;
        view = nullptr;
        QCoreApplication::processEvents();
        qInstallMessageHandler(nullptr);
        EXPECT_TRUE(test::qmlWarnings().isEmpty()) << test::qmlWarnings().join(u'\n').toStdString();
        detail.reset();
        // ContactService is a shared instance that outlives the fixture. It is detached here so
        // that it does not go on holding the context of a store that is destroyed on the next
        // line.
        ContactService::shared().setModelContext(nullptr);
        fixture.reset();
    }

    // Shows `type` for the meeting; `binding` names what it is given ("detail: d" or "tab: d.draftsTab").
    QQuickItem* load(const std::shared_ptr<Meeting>& meeting, const QByteArray& type, const QByteArray& binding)
    {
        // This assignment destroys the detail of an earlier load(). A test that loads twice must
        // first delete the old view, because its bindings still read that detail.
        detail = fixture->viewModel(*meeting);
        QQmlComponent component(&engine);
        // The type and binding are pasted into the QML source. With "MacDraftsView" and "tab:
        // d.draftsTab" the inner item reads MacDraftsView { id: shown; ... tab: d.draftsTab }. The
        // Flickable takes its content height from the item's implicit height, so a view may be
        // taller than the window.
        component.setData("import QtQuick\nimport Tanvo.Views\nimport Tanvo.Views.MeetingDetail\n"
                          "Rectangle { property MacMeetingDetailViewModel d; color: Theme.windowBackground\n"
                          "  Flickable { anchors.fill: parent; anchors.margins: 24; contentHeight: shown.implicitHeight\n"
                          "    " + type + " { id: shown; objectName: \"shown\"; width: parent.width; " + binding + " } } }",
                          QUrl(QStringLiteral("qrc:/subtabstest.qml")));
        // An EXPECT, because the ASSERT macros can only be used in functions that return void.
        // Callers wrap load() in ASSERT_TRUE, so a null view ends the test there.
        EXPECT_TRUE(component.isReady()) << component.errorString().toStdString();
        view = qobject_cast<QQuickItem*>(component.createWithInitialProperties({{QStringLiteral("d"), QVariant::fromValue(detail.get())}}));
        if (view) {
            // Gives the item a place in the window's scene but leaves ownership with the test. The
            // size is set by hand because the root item has no anchors to the window.
            view->setParentItem(window.contentItem());
            view->setSize(QSizeF(900, 900));
        }
        window.show();
        QCoreApplication::processEvents();
        return view;
    }

    // item() also finds hidden items, which lets a test assert that something exists and is not
    // visible. shown() keeps to visible ones, so its size is the number of rows on screen.
    QQuickItem* item(const QString& name) const { return test::findItem(view, name); }
    QList<QQuickItem*> shown(const QString& name) const { return test::visibleItems(view, name); }

    // Writes the name twice, for example attendees-editor.png and then attendees-editor-dark.png.
    // The view stays loaded throughout, so it is the same scene in both themes.
    void screenshot(const QString& name)
    {
        const QString folder = qEnvironmentVariable("TANVO_BINARY_DIR") + QStringLiteral("/screenshots/meetingdetail");
        QDir().mkpath(folder);
        for (bool dark : {false, true}) {
            test::boundThemeDefaults().setValue(QStringLiteral("useDarkMode"), dark);
            // The theme change reaches the window through bindings and a new frame, so events run
            // for a while before the grab.
            test::spin(150);
            const QImage image = window.grabWindow();
            EXPECT_FALSE(image.isNull());
            image.save(folder + u'/' + name + (dark ? QStringLiteral("-dark.png") : QStringLiteral(".png")));
        }
        // Back to light, so that checks after a screenshot run in the same theme as those before
        // it.
        test::boundThemeDefaults().setValue(QStringLiteral("useDarkMode"), false);
    }

    std::unique_ptr<test::MeetingDetailFixture> fixture;
    std::unique_ptr<MacMeetingDetailViewModel> detail;
    QQmlEngine engine;
    QQuickWindow window;
    // Deleted by TearDown, or by a test that loads a second view. It is set to null after each
    // delete so that it is never deleted twice.
    QQuickItem* view = nullptr;
};

}  // namespace

TEST_F(SubTabViewsTest, AttendeeEditorShowsRowsSpeakersAndTheSummary)
{
    // The transcript names Speaker 1 and Speaker 2, the source of the two speaker rows expected
    // below.
    auto meeting = fixture->meeting(QStringLiteral("Design review"),
                                    QStringLiteral("Speaker 1: Let's start.\nSpeaker 2: Agreed, the long-form proposal goes first."));
    meeting->setParticipantsString(QStringLiteral("Dana Kim,Priya Shah,Alexandria Montgomery-Villanueva"));
    // Only Dana Kim gets an e-mail address and a speaker label. That accounts for the single copy
    // button, the single clear button and "1 of 3 have emails".
    meeting->setAttendeeEmail(QStringLiteral("dana@example.com"), QStringLiteral("Dana Kim"));
    meeting->setSpeakerLabel(QStringLiteral("Dana Kim"), QStringLiteral("Speaker 1"));
    fixture->context().save();
    ASSERT_TRUE(load(meeting, "MacAttendeesTabView", "detail: d"));

    EXPECT_EQ(shown(QStringLiteral("attendeeRow")).size(), 3);
    EXPECT_FALSE(item(QStringLiteral("attendeesEmptyState"))->isVisible());
    EXPECT_EQ(textOf(shown(QStringLiteral("attendeeSubtitle")).value(0)), QStringLiteral("dana@example.com"));
    // A hyphenated surname counts as one word: "Alexandria Montgomery-Villanueva" gives "AM".
    EXPECT_EQ(textOf(shown(QStringLiteral("attendeeInitials")).value(2)), QStringLiteral("AM"));
    EXPECT_EQ(shown(QStringLiteral("copyEmailButton")).size(), 1);
    // Dividers stand between rows, so three rows have two.
    EXPECT_EQ(shown(QStringLiteral("attendeeDivider")).size(), 2);
    EXPECT_TRUE(item(QStringLiteral("speakerNamesCard"))->isVisible());
    EXPECT_EQ(shown(QStringLiteral("speakerRow")).size(), 2);
    EXPECT_EQ(shown(QStringLiteral("clearSpeakerButton")).size(), 1);
    EXPECT_EQ(textOf(item(QStringLiteral("emailSummaryText"))), QStringLiteral("1 of 3 have emails"));
    // The speaker card is as tall as its rows: the add card starts below them.
    QQuickItem* speakers = item(QStringLiteral("speakerNamesCard"));
    QQuickItem* lastSpeaker = shown(QStringLiteral("speakerRow")).value(1);
    ASSERT_TRUE(lastSpeaker);
    // Both bottom edges are mapped into the view's coordinates, since the row and the card have
    // different parents and their own y values cannot be compared.
    EXPECT_LE(lastSpeaker->mapToItem(view, QPointF(0, lastSpeaker->height())).y(),
              speakers->mapToItem(view, QPointF(0, speakers->height())).y());
    screenshot(QStringLiteral("attendees-editor"));

    // The test holds the editor as a plain QObject, so it calls its methods and sets its draft by
    // name, as QML would.
    auto* editor = item(QStringLiteral("shown"))->property("editor").value<QObject*>();
    ASSERT_TRUE(editor);
    QMetaObject::invokeMethod(editor, "beginRename", Q_ARG(QString, QStringLiteral("Priya Shah")));
    // Differs from the existing attendee "Dana Kim" only in case, which is enough to be refused.
    // The refused rename keeps its field open and shows the error, so the draft can be corrected.
    editor->setProperty("renameDraft", QStringLiteral("dana kim"));
    QMetaObject::invokeMethod(editor, "commitRename", Q_ARG(QString, QStringLiteral("Priya Shah")));
    QCoreApplication::processEvents();
    EXPECT_EQ(shown(QStringLiteral("renameField")).size(), 1);
    EXPECT_EQ(textOf(shown(QStringLiteral("renameError")).value(0)), QStringLiteral("Already in attendees"));
    screenshot(QStringLiteral("attendees-rename"));
}

TEST_F(SubTabViewsTest, AttendeeEditorWithoutAttendees)
{
    auto meeting = fixture->meeting(QStringLiteral("Empty"));
    ASSERT_TRUE(load(meeting, "MacAttendeesTabView", "detail: d"));
    EXPECT_TRUE(item(QStringLiteral("attendeesEmptyState"))->isVisible());
    EXPECT_FALSE(item(QStringLiteral("speakerNamesCard"))->isVisible());
    EXPECT_FALSE(item(QStringLiteral("emailSummary"))->isVisible());
    EXPECT_TRUE(item(QStringLiteral("addAttendeeCard"))->isVisible());
    // The add card stays on offer with no attendees, but its button is disabled until a name has
    // been entered.
    EXPECT_FALSE(item(QStringLiteral("addAttendeeButton"))->isEnabled());
    screenshot(QStringLiteral("attendees-empty"));
}

TEST_F(SubTabViewsTest, DraftsViewShowsOneCardPerDraftWithABody)
{
    auto meeting = fixture->meeting(QStringLiteral("Launch sync"), QStringLiteral("**You:** Ship it."));
    MeetingDraftBundle bundle;
    bundle.followUpEmail = MeetingDraft{QStringLiteral("Launch recap"), QStringLiteral("Hi all,\n\n**Thanks** for today."),
                                        QStringLiteral("Dana, Priya")};
    bundle.teamChatMessage = MeetingDraft{QString(), QStringLiteral("**Shipped** the launch plan\n- QA on Friday"), QStringLiteral("#launch")};
    // Has a subject but no body. The body decides whether a card is shown, so this one is hidden
    // although the draft is in the bundle.
    bundle.docUpdate = MeetingDraft{QStringLiteral("Status"), QString(), QString()};
    // 3600 seconds back gives the "Generated 1 hour ago" line. It also puts the drafts before the
    // update time set below, which is what brings up the stale banner.
    bundle.generatedAt = Dates::now().addSecs(-3600);
    meeting->setDrafts(bundle);
    // Edited after the drafts were made.
    meeting->setUpdatedAt(Dates::now());
    fixture->context().save();
    ASSERT_TRUE(load(meeting, "MacDraftsView", "tab: d.draftsTab"));

    EXPECT_TRUE(item(QStringLiteral("draftsStaleBanner"))->isVisible());
    EXPECT_EQ(textOf(item(QStringLiteral("draftsGeneratedLine"))), QStringLiteral("Generated 1 hour ago"));
    QQuickItem* email = item(QStringLiteral("draftCard_followUpEmail"));
    QQuickItem* chat = item(QStringLiteral("draftCard_teamChatMessage"));
    ASSERT_TRUE(email && chat);
    EXPECT_TRUE(email->isVisible());
    EXPECT_TRUE(chat->isVisible());
    EXPECT_FALSE(item(QStringLiteral("draftCard_docUpdate"))->isVisible());

    // The cards use the same object names for their parts, so each lookup starts at its card. A
    // search from the view could return the other card's button.
    EXPECT_TRUE(test::findItem(email, QStringLiteral("draftCopyButton"))->isVisible());
    // The primary button of the chat card is already "Copy", so a second copy button would do the
    // same job. The e-mail card's primary opens Mail and therefore has one.
    EXPECT_FALSE(test::findItem(chat, QStringLiteral("draftCopyButton"))->isVisible());
    EXPECT_EQ(test::findItem(email, QStringLiteral("draftPrimaryButton"))->property("label").toString(), QStringLiteral("Open in Mail"));
    EXPECT_EQ(test::findItem(chat, QStringLiteral("draftPrimaryButton"))->property("label").toString(), QStringLiteral("Copy"));
    EXPECT_TRUE(test::findItem(email, QStringLiteral("draftRecipients"))->isVisible());
    // The chat draft does carry a recipient, "#launch", and still no recipients line is shown for
    // it.
    EXPECT_FALSE(test::findItem(chat, QStringLiteral("draftRecipients"))->isVisible());
    EXPECT_EQ(test::findItem(email, QStringLiteral("draftSubjectLabel"))->property("text").toString(), QStringLiteral("Subject"));
    // The e-mail body is plain text; the chat body is rendered.
    EXPECT_EQ(textOf(test::findItem(email, QStringLiteral("draftPlainBody"))), QStringLiteral("Hi all,\n\n**Thanks** for today."));
    EXPECT_TRUE(test::findItem(chat, QStringLiteral("draftMarkdownBody"))->isVisible());
    EXPECT_FALSE(test::findItem(chat, QStringLiteral("draftSubjectLabel"))->isVisible());
    screenshot(QStringLiteral("drafts-view"));

    // Closing one card leaves the other open.
    QMetaObject::invokeMethod(test::findItem(email, QStringLiteral("draftExpandButton")), "clicked");
    QCoreApplication::processEvents();
    // The card itself remains; only its details are hidden.
    EXPECT_FALSE(test::findItem(email, QStringLiteral("draftDetails"))->isVisible());
    EXPECT_TRUE(test::findItem(chat, QStringLiteral("draftDetails"))->isVisible());

    // The primary button of the chat card copies its draft.
    QMetaObject::invokeMethod(test::findItem(chat, QStringLiteral("draftPrimaryButton")), "clicked");
    // The copy is the draft's source text, with its ** markers, not the rendered body. It can be
    // read at once because the invoked signal runs its handlers directly on this thread.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("**Shipped** the launch plan\n- QA on Friday"));
}

TEST_F(SubTabViewsTest, HighlightsTimelineInTimeOrder)
{
    auto meeting = fixture->meeting(QStringLiteral("Planning"), QStringLiteral("**You:** hello"));
    const auto highlight = [](double at, const QString& text, MeetingHighlight::HighlightType type, const QString& note = {}) {
        MeetingHighlight made;
        made.id = QUuid::createUuid();
        made.timestamp = at;
        made.text = text;
        made.note = note;
        made.highlightType = type;
        made.createdAt = Dates::now();
        return made;
    };
    // Given latest first, at 3725, 75 and 0, so that the order on screen can only come from
    // sorting by time.
    meeting->setHighlights({highlight(3725, QStringLiteral("Budget approved for the second rack"), MeetingHighlight::HighlightType::decision),
                            highlight(75, QStringLiteral("Priya will send the vendor report"), MeetingHighlight::HighlightType::actionItem,
                                      QStringLiteral("Due Friday")),
                            highlight(0, QStringLiteral("Why did the delivery slip?"), MeetingHighlight::HighlightType::question)});
    fixture->context().save();
    ASSERT_TRUE(load(meeting, "MacHighlightsTimeline", "tab: d.highlightsTab"));

    QStringList times;
    QStringList kinds;
    for (QQuickItem* label : shown(QStringLiteral("highlightTime")))
        times.append(textOf(label));
    for (QQuickItem* label : shown(QStringLiteral("highlightKind")))
        kinds.append(textOf(label));
    // Minutes are not carried over into hours: 3725 is 62 * 60 + 5 and reads "62:05". The kinds
    // below follow the same order, which shows that each label stays with its own highlight.
    EXPECT_EQ(times, (QStringList{QStringLiteral("0:00"), QStringLiteral("1:15"), QStringLiteral("62:05")}));
    EXPECT_EQ(kinds, (QStringList{QStringLiteral("Question"), QStringLiteral("Action Item"), QStringLiteral("Decision")}));
    EXPECT_EQ(shown(QStringLiteral("highlightNote")).size(), 1);
    // Without a recording: no play symbol, the card ignores clicks (it still takes the focus,
    // for its menu), the tool tip says why.
    EXPECT_TRUE(shown(QStringLiteral("highlightPlaySymbol")).isEmpty());
    ASSERT_TRUE(item(QStringLiteral("highlightCard")));
    QMetaObject::invokeMethod(item(QStringLiteral("highlightCard")), "clicked");
    EXPECT_FALSE(detail->isPlaybackRunning());
    QQuickItem* firstRow = item(QStringLiteral("highlightRow"));
    ASSERT_TRUE(firstRow);
    // findChild() walks QObject children, so the tool tip is found even though it need not be an
    // item in the visual tree.
    QObject* tip = firstRow->findChild<QObject*>(QStringLiteral("highlightToolTip"));
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->property("text").toString(),
              QStringLiteral("Recording not available — playback disabled"));
    // The rail is open above the first marker and below the last.
    const QList<QQuickItem*> upper = test::findItems(view, QStringLiteral("upperConnector"));
    const QList<QQuickItem*> lower = test::findItems(view, QStringLiteral("lowerConnector"));
    // findItems() is used because the open ends still exist as items: they are drawn with a fully
    // transparent colour rather than hidden. The count is asserted before first() and last() are
    // read.
    ASSERT_EQ(upper.size(), 3);
    EXPECT_EQ(upper.first()->property("color").value<QColor>().alpha(), 0);
    EXPECT_GT(upper.last()->property("color").value<QColor>().alpha(), 0);
    EXPECT_EQ(lower.last()->property("color").value<QColor>().alpha(), 0);
    screenshot(QStringLiteral("highlights-timeline"));
}

TEST_F(SubTabViewsTest, ContinuityTabComparesBriefsAndWarnsOfCopies)
{
    // The series runs weekly from here: 2 March, 9 March and 16 March 2026. Fixed UTC times keep
    // the spacing independent of the day and time zone of the run.
    const QDateTime monday(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC);
    const auto at = [&](const QString& title, const QDateTime& start, const QString& participants, const QString& transcript = {}) {
        auto record = fixture->meeting(title, transcript);
        record->setStartTime(start);
        record->setParticipantsString(participants);
        return record;
    };
    auto previous = at(QStringLiteral("Weekly sync"), monday, QStringLiteral("Anna,Bo,Cy"));
    ActionItem open = ActionItem::make(QStringLiteral("Ship the beta"), QStringLiteral("Bo"));
    ActionItem booked = ActionItem::make(QStringLiteral("Book the offsite venue"));
    // The later meeting repeats "ship the beta" as completed and does not mention the venue, so
    // the comparison has one item that was done and one that was left.
    previous->setActionItems({open, booked});
    previous->setDecisions({Decision::make(QStringLiteral("Keep the vendor"), false)});
    previous->setKeyTopics({KeyTopic::make(QStringLiteral("Budget")), KeyTopic::make(QStringLiteral("Hiring plan"))});
    previous->setAudioDuration(1500);
    // The transcript marks this instance as recorded, which leads to the comparison. Anna and Bo
    // carry over, Cy drops out and Zoe joins, hence "2 continuing attendees".
    auto current = at(QStringLiteral("Weekly sync"), monday.addDays(7), QStringLiteral("Anna,Bo,Zoe"), QStringLiteral("**You:** hi"));
    ActionItem shipped = ActionItem::make(QStringLiteral("ship the beta"));
    shipped.isCompleted = true;
    current->setActionItems({shipped, ActionItem::make(QStringLiteral("Write the launch FAQ"), QStringLiteral("Zoe"))});
    // "budget" matches the earlier "Budget" apart from case, "Hiring plan" is gone, and the other
    // two are new, so the topics card has carried-over, dropped and new topics to work with.
    current->setKeyTopics({KeyTopic::make(QStringLiteral("budget")), KeyTopic::make(QStringLiteral("Launch")),
                           KeyTopic::make(QStringLiteral("Customer interviews"))});
    // 300 more than the earlier meeting, so there is a difference for the duration cell to show.
    current->setAudioDuration(1800);
    auto upcoming = at(QStringLiteral("Weekly sync"), monday.addDays(14), QStringLiteral("Anna,Bo"));
    fixture->context().save();

    ASSERT_TRUE(load(current, "MacMeetingContinuityTab", "detail: d"));
    window.resize(900, 1400);
    // load() gave the view a height of 900 and it does not follow the window, so both are enlarged
    // to bring more of the tab into the screenshot.
    view->setSize(QSizeF(900, 1400));
    EXPECT_TRUE(item(QStringLiteral("continuityComparison"))->isVisible());
    EXPECT_FALSE(item(QStringLiteral("preMeetingBrief"))->isVisible());
    EXPECT_TRUE(item(QStringLiteral("openPreviousButton"))->isVisible());
    EXPECT_TRUE(item(QStringLiteral("seriesStoryCard"))->isVisible());
    EXPECT_EQ(textOf(test::findItem(item(QStringLiteral("cadenceCard")), QStringLiteral("continuityCardTitle"))), QStringLiteral("Cadence"));
    EXPECT_TRUE(item(QStringLiteral("durationDeltaCell"))->isVisible());
    EXPECT_TRUE(item(QStringLiteral("topicsCard"))->isVisible());
    EXPECT_EQ(textOf(item(QStringLiteral("continuingLine"))), QStringLiteral("2 continuing attendees"));
    screenshot(QStringLiteral("continuity-comparison"));

    // The next instance, not recorded yet: the brief.
    delete view;
    view = nullptr;
    ASSERT_TRUE(load(upcoming, "MacMeetingContinuityTab", "detail: d"));
    EXPECT_TRUE(item(QStringLiteral("preMeetingBrief"))->isVisible());
    // Agrees with the instance of 9 March: of its two items "ship the beta" is completed and
    // "Write the launch FAQ" is still open.
    EXPECT_EQ(shown(QStringLiteral("openItemRow")).size(), 1);
    screenshot(QStringLiteral("continuity-brief"));

    // A copy of the meeting in the same slot.
    auto copy = at(QStringLiteral("Weekly sync"), monday.addDays(14).addSecs(60), QStringLiteral("Anna,Bo"));
    // The copy starts 60 seconds after the upcoming meeting and still counts as the same slot, so
    // the match allows for a small difference in start time.
    fixture->context().save();
    // The old view goes before load() replaces the detail that its bindings read.
    delete view;
    view = nullptr;
    ASSERT_TRUE(load(upcoming, "MacMeetingContinuityTab", "detail: d"));
    EXPECT_TRUE(item(QStringLiteral("duplicatesBanner"))->isVisible());
    // The count includes the meeting being shown: it and the one copy make 2.
    EXPECT_EQ(textOf(item(QStringLiteral("duplicatesLine"))), QStringLiteral("2 copies of this meeting are scheduled at the same time."));
    screenshot(QStringLiteral("continuity-duplicates"));
}
