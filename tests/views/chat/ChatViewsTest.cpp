// The chat views loaded from their QML files offscreen (any QML warning fails) over a real store
// and the real model service on a scripted engine: the Chat page's empty state, a Markdown answer
// with its reasoning and cited sources, the conversation kept in the store and shown again by a
// new page (also after the store file is opened anew), New Chat and its undo; the meeting and
// project sheets with their headers, a streamed answer, and closing a sheet stopping its answer;
// hostile answers (joined emoji, tables of thousands of rows or columns, a stopped answer, a
// mailto link that asks for attachments). Each view writes a screenshot (light and dark) into
// the build folder.
#include "ChatFixture.h"
#include "Contrast.h"
#include "ViewTestSupport.h"

#include "models/Client.h"
#include "models/CustomPersona.h"
#include "models/Meeting.h"
#include "models/Project.h"
#include "platform/Ids.h"
#include "store/ActionItemsInbox.h"
#include "store/BackgroundRead.h"
#include "views/chat/ChatConversation.h"
#include "views/chat/ChatHistoryStore.h"
#include "views/chat/ChatMessageListModel.h"
#include "views/chat/MacChatViewModel.h"
#include "views/chat/MacMeetingScopedChatSheetViewModel.h"
#include "views/shared/Theme.h"

#include <QAbstractItemModel>
#include <functional>
#include <QGuiApplication>
#include <QWheelEvent>
#include <QDesktopServices>
#include <QQmlExtensionPlugin>
#include <QQmlProperty>
#include <QQuickTextDocument>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_AIPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_ModelsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_ChatPlugin)

using namespace tanvo;
using namespace tanvo::test;

namespace {

const QDateTime weekly(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC);

const char* markdownAnswer =
    "## Where the launch stands\n\n"
    "The team **agreed to ship** on Friday [#1].\n\n"
    "- Finish the release notes\n"
    "- Book the demo room\n\n"
    "| Owner | Task |\n|---|---|\n| Dana | Notes |\n| Lee | Demo |\n";

struct ChatViewsFixture : ChatFixture {
    std::unique_ptr<ChatServices> shared;
    std::shared_ptr<Meeting> meeting;

    void start()
    {
        startChat();
        installModel(QStringLiteral("qwen3.5-2b-4bit"), true);
        shared = std::make_unique<ChatServices>(services());
        ChatServices::setSharedForTesting(shared.get());

        meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("Weekly launch sync"), weekly, weekly.addSecs(1800),
                                  MeetingStatus::completed, {}, QString(), {});
        meeting->setSummary(QStringLiteral("The team agreed to ship the launch on Friday; Dana writes the release notes."));
        meeting->setTranscript(QStringLiteral("We agreed to ship the launch on Friday. Dana writes the release notes."));
        insert(meeting);
        save();
        EXPECT_FALSE(runToEnd(intelligence->indexMeeting(meeting)));
    }
    ~ChatViewsFixture()
    {
        ChatServices::setSharedForTesting(nullptr);
        Theme::shared().setSystemColorScheme(0);
    }
};

// A long answer streamed in hundreds of pieces takes its time on a loaded machine.
bool waitIdle(ChatConversation* conversation)
{
    return waitUntil([&] { return !conversation->isBusy(); }, 90000);
}

QString itemText(QQuickItem* item)
{
    return item ? item->property("text").toString() : QString();
}

// Both looks of the window, written as <name>-light.png and <name>-dark.png.
void screenshots(QmlFixture& qml, const QString& name)
{
    for (const bool dark : {false, true}) {
        Theme::shared().setSystemColorScheme(dark ? 1 : 0);
        QTest::qWait(50);
        EXPECT_TRUE(writeScreenshot(qml.window, name + (dark ? QStringLiteral("-dark") : QStringLiteral("-light"))));
    }
    Theme::shared().setSystemColorScheme(0);
}

}  // namespace

TEST(ChatViews, TheChatPageShowsAMarkdownAnswerWithItsReasoningAndSourcesAndKeepsTheConversation)
{
    ChatViewsFixture fixture;
    fixture.start();
    fixture.script({piece("<think>Look at the weekly sync.</think>"), piece(markdownAnswer)});

    {
        QmlFixture qml(1000, 760);
        QQuickItem* view = qml.load("import Tanvo.Views.Chat", "MacChatView {}");
        ASSERT_TRUE(view);
        qml.show();
        auto* viewModel = qvariant_cast<MacChatViewModel*>(view->property("viewModel"));
        ASSERT_TRUE(viewModel);
        ChatConversation* conversation = viewModel->conversation();

        // A fresh page: the empty state with its suggestions, New Chat disabled.
        ASSERT_TRUE(waitUntil([&] { return viewModel->appeared(); }));
        EXPECT_TRUE(findItem(view, QStringLiteral("chatEmptyState"))->isVisible());
        EXPECT_EQ(itemText(findItem(view, QStringLiteral("emptyTitle"))), viewModel->emptyTitle());
        EXPECT_EQ(visibleItems(view, QStringLiteral("suggestionChip")).size(), MacChatViewModel::suggestions().size());
        EXPECT_FALSE(findItem(view, QStringLiteral("newChatButton"))->isEnabled());
        screenshots(qml, QStringLiteral("chat-empty"));

        ASSERT_TRUE(conversation->submitText(QStringLiteral("Where does the launch stand?")));
        ASSERT_TRUE(waitIdle(conversation));
        ASSERT_EQ(conversation->messageList().size(), 2);
        const ChatMessage answer = conversation->messageList().last();
        EXPECT_EQ(answer.content, QString::fromUtf8(markdownAnswer));
        EXPECT_EQ(answer.thinkingContent, QStringLiteral("Look at the weekly sync."));
        ASSERT_TRUE(answer.sources && !answer.sources->isEmpty());
        EXPECT_EQ(answer.sources->first().meetingTitle, QStringLiteral("Weekly launch sync"));

        // The answer is drawn as Markdown blocks (a heading, a list, a table), with its reasoning
        // box and its sources under it; the user's question at the right.
        ASSERT_TRUE(waitUntil([&] { return visibleItems(view, QStringLiteral("messageBubble")).size() == 2; }));
        EXPECT_TRUE(waitUntil([&] { return !visibleItems(view, QStringLiteral("markdownBlock")).isEmpty(); }));
        EXPECT_FALSE(visibleItems(view, QStringLiteral("bubbleThinking")).isEmpty());
        EXPECT_FALSE(visibleItems(view, QStringLiteral("bubbleSources")).isEmpty());
        EXPECT_EQ(itemText(visibleItems(view, QStringLiteral("userText")).value(0)), QStringLiteral("Where does the launch stand?"));
        EXPECT_TRUE(waitUntil([&] { return !findItem(view, QStringLiteral("chatEmptyState"))->isVisible(); }));
        EXPECT_TRUE(findItem(view, QStringLiteral("newChatButton"))->isEnabled());
        screenshots(qml, QStringLiteral("chat-answer"));

        // The meeting chip's picker lists the series; choosing one scopes the chat.
        viewModel->toggleScopePicker(QStringLiteral("meeting"));
        ASSERT_TRUE(waitUntil([&] { return !visibleItems(qml.window.contentItem(), QStringLiteral("pickerRow")).isEmpty(); }));
        screenshots(qml, QStringLiteral("chat-scope-picker"));
        viewModel->selectScope(QStringLiteral("meeting"), uuidText(fixture.meeting->id()));
        EXPECT_FALSE(viewModel->showingMeetingScopePicker());
        EXPECT_EQ(viewModel->contextSummaryText(), QStringLiteral("1 meeting in context"));
        // A saved change of the meeting shows in the summary.
        fixture.meeting->setActionItems({ActionItem::make(QStringLiteral("Send the launch plan"))});
        fixture.context().save();
        EXPECT_TRUE(waitUntil([&] { return viewModel->contextSummaryText() == QStringLiteral("1 meeting \u00B7 1 open task in context"); }))
            << viewModel->contextSummaryText().toStdString();
        EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
    }

    // A new page shows the stored conversation, also from the store file opened anew.
    fixture.openStore();
    fixture.shared = std::make_unique<ChatServices>(fixture.services());
    ChatServices::setSharedForTesting(fixture.shared.get());
    fixture.intelligence->setModelContext(&fixture.context());
    MacChatViewModel again;
    const QList<ChatMessage> reloaded = again.conversation()->messageList();
    ASSERT_EQ(reloaded.size(), 2);
    EXPECT_EQ(reloaded.first().content, QStringLiteral("Where does the launch stand?"));
    EXPECT_EQ(reloaded.last().thinkingContent, QStringLiteral("Look at the weekly sync."));
    EXPECT_EQ(reloaded.last().sources.value_or(QList<RAGChatSource>()).size(), 1);

    // New Chat clears the stored conversation too; its undo brings it back.
    again.startNewChat();
    EXPECT_TRUE(again.conversation()->isEmpty());
    EXPECT_TRUE(again.showsRestoreChat());
    EXPECT_TRUE(ChatHistoryStore(fixture.context()).load().isEmpty());
    again.restoreClearedConversation();
    EXPECT_EQ(ChatHistoryStore(fixture.context()).load().size(), 2);
    EXPECT_FALSE(again.showsRestoreChat());
}

// Opening the page over thousands of saved meetings fetches none of their records: the context
// line without a scope is counted on a worker from a few fields of each meeting (the inbox of
// stand-alone tasks left out), reads as the line worked out from the records, and follows a save.
TEST(ChatViews, TheContextLineOfThousandsOfMeetingsIsCountedWithoutFetchingThem)
{
    ChatViewsFixture fixture;
    fixture.start();
    // Meeting i holds an open and a completed item when i is a multiple of 3, one open item when
    // it is a multiple of 5; the inbox holds two open items of its own.
    constexpr int added = int(BackgroundRead::minimumRecords) + 100;
    int openTasks = 0;
    std::shared_ptr<Meeting> withOpenItem;
    for (int i = 0; i < added; ++i) {
        auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("Sync %1").arg(i), weekly.addDays(-i), std::nullopt,
                                       MeetingStatus::completed, {}, QString(), {});
        QList<ActionItem> items;
        if (i % 3 == 0) {
            items << ActionItem::make(QStringLiteral("Open %1").arg(i)) << ActionItem::make(QStringLiteral("Done %1").arg(i));
            items.last().isCompleted = true;
        }
        if (i % 5 == 0)
            items << ActionItem::make(QStringLiteral("Also open %1").arg(i));
        openTasks += int(std::count_if(items.begin(), items.end(), [](const ActionItem& item) { return !item.isCompleted; }));
        meeting->setActionItems(items);
        if (i == 5)
            withOpenItem = meeting;
        fixture.insert(meeting);
    }
    auto inbox = Meeting::create(QUuid::createUuid(), QStringLiteral("Personal Tasks"), std::nullopt, std::nullopt,
                                 MeetingStatus::completed, {}, QString::fromLatin1(ActionItemsInbox::locationMarker), {});
    inbox->setActionItems({ActionItem::make(QStringLiteral("Inbox one")), ActionItem::make(QStringLiteral("Inbox two"))});
    fixture.insert(inbox);
    fixture.save();
    const auto line = [](int meetings, int open) {
        return QStringLiteral("%1 meetings \u00B7 %2 open tasks in context").arg(meetings).arg(open);
    };

    MacChatViewModel page;
    (void)page.scopeChips();
    EXPECT_FALSE(page.hasContextSummary()) << "the line is counted on a worker";
    ASSERT_TRUE(waitUntil([&] { return page.hasContextSummary(); }));
    EXPECT_FALSE(page.hasFetchedMeetings()) << "opening the page fetched every meeting record";
    EXPECT_EQ(page.contextSummaryText(), line(added + 1, openTasks));
    EXPECT_EQ(ChatScopeContext::scopeContextSummary(page.records(), ChatScope::none()), page.contextSummaryText());

    // Completing one item: the line is counted again, still without the records.
    QList<ActionItem> items = withOpenItem->actionItems();
    ASSERT_FALSE(items.isEmpty());
    items.first().isCompleted = true;
    withOpenItem->setActionItems(items);
    fixture.save();
    EXPECT_TRUE(waitUntil([&] { return page.contextSummaryText() == line(added + 1, openTasks - 1); }))
        << page.contextSummaryText().toStdString();
    EXPECT_FALSE(page.hasFetchedMeetings());
}

TEST(ChatViews, AnAnswerOfMegabytesIsKeptCutWithALineThatSaysSo)
{
    // Written whole, it took the window long to store and to read back at every opening.
    ChatViewsFixture fixture;
    fixture.start();
    const QString huge = QString(3'000'000, u'f');
    ChatHistoryStore(fixture.context()).save({ChatMessage::user(QStringLiteral("Print it")), ChatMessage::assistant(huge, huge)});
    const QList<ChatMessage> kept = ChatHistoryStore(fixture.context()).load();
    ASSERT_EQ(kept.size(), 2);
    const QString notice = QStringLiteral("\n\n*… 2,000,000 more characters were too long to keep.*");
    EXPECT_EQ(kept[1].content, huge.left(ChatHistoryStore::maximumStoredLength) + notice);
    EXPECT_EQ(kept[1].thinkingContent, huge.left(ChatHistoryStore::maximumStoredLength) + notice);
    EXPECT_EQ(kept[0].content, QStringLiteral("Print it"));
}

TEST(ChatViews, ALongStoredConversationIsReadOnAWorkerAndNeverDropped)
{
    ChatViewsFixture fixture;
    fixture.start();
    const QString answer = QString(MacChatViewModel::historyDecodedOnWorkerLength, u'x');
    const QList<ChatMessage> stored{ChatMessage::user(QStringLiteral("Print it")), ChatMessage::assistant(answer)};
    ChatHistoryStore(fixture.context()).save(stored);

    // Shown once it is read, as it was stored, and not written again.
    {
        MacChatViewModel page;
        EXPECT_TRUE(page.conversation()->isEmpty()) << "read on a worker, not while the page is made";
        ASSERT_TRUE(waitUntil([&] { return page.conversation()->messageList().size() == 2; }));
        EXPECT_EQ(page.conversation()->messageList().last().content, answer);
        EXPECT_FALSE(fixture.context().hasChanges());
    }

    // A new chat started before it is read: the stored conversation is offered back, not lost.
    MacChatViewModel page;
    page.startNewChat();
    ASSERT_TRUE(waitUntil([&] { return page.lastClearedMessages().has_value(); }));
    EXPECT_TRUE(page.conversation()->isEmpty());
    EXPECT_TRUE(page.showsRestoreChat());
    page.restoreClearedConversation();
    ASSERT_EQ(page.conversation()->messageList().size(), 2);
    EXPECT_EQ(page.conversation()->messageList().last().content, answer);
}

// The page by keys alone: it takes no focus as it appears; typed into, the composer is left by
// Tab for Send and by Shift+Tab for the controls above it, none of them typed into the question;
// every control of the header and the empty state (the scope chips, Select Model, the four
// suggestions) is a stop of Tab that the focus ring shows, the context line none; and Space on
// Send sends the question as typed.
TEST(ChatViews, TheComposerIsLeftByTabAndEveryControlOfThePageIsAStopOfTab)
{
    ChatViewsFixture fixture;
    fixture.start();
    fixture.script({piece("The launch ships on Friday.")});
    QmlFixture qml(1000, 760);
    QQuickItem* root = qml.load("import QtQuick\nimport Tanvo.Views\nimport Tanvo.Views.Chat",
                                "Item { MacChatView { anchors.fill: parent } KeyboardFocusRing {} }");
    ASSERT_TRUE(root);
    qml.show();
    qml.window.requestActivate();
    QQuickItem* view = findItem(root, QStringLiteral("chatView"));
    auto* viewModel = qvariant_cast<MacChatViewModel*>(view->property("viewModel"));
    ASSERT_TRUE(viewModel);
    ChatConversation* conversation = viewModel->conversation();
    QQuickItem* field = findItem(view, QStringLiteral("composerField"));
    QQuickItem* ring = findItem(root, QStringLiteral("keyboardFocusRing"));
    ASSERT_TRUE(field && ring);
    ASSERT_TRUE(waitUntil([&] { return viewModel->appeared(); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(field->hasActiveFocus()) << "the page leaves the focus where it was";

    clickItem(qml.window, field);
    ASSERT_TRUE(waitUntil([&] { return field->hasActiveFocus(); }));
    typeText(qml.window, QStringLiteral("abc"));
    const auto focused = [&] { return qml.window.activeFocusItem(); };
    const auto ringed = [&](QQuickItem* item) { return ring->isVisible() && ring->property("target").value<QQuickItem*>() == item; };
    QTest::keyClick(&qml.window, Qt::Key_Tab);
    ASSERT_TRUE(focused());
    EXPECT_EQ(focused()->objectName(), QStringLiteral("sendButton"));
    EXPECT_TRUE(waitUntil([&] { return ringed(focused()); }));
    QTest::keyClick(&qml.window, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_TRUE(field->hasActiveFocus());
    EXPECT_EQ(conversation->messageText(), QStringLiteral("abc"));

    // Back through the page to the field, each stop shown by the ring.
    QStringList stops;
    for (int step = 0; step < 30; ++step) {
        QTest::keyClick(&qml.window, Qt::Key_Tab, Qt::ShiftModifier);
        QQuickItem* stop = focused();
        ASSERT_TRUE(stop);
        if (stop == field)
            break;
        stops.append(stop->objectName());
        if (stop->isEnabled() && stop->objectName() != QLatin1String("composerField"))
            EXPECT_TRUE(waitUntil([&] { return ringed(stop); })) << stop->objectName().toStdString();
    }
    EXPECT_EQ(stops.count(QStringLiteral("suggestionChip")), MacChatViewModel::suggestions().size()) << stops.join(u' ').toStdString();
    EXPECT_EQ(stops.count(QStringLiteral("scopeChipButton")), 3) << stops.join(u' ').toStdString();
    EXPECT_TRUE(stops.contains(QStringLiteral("modelButton"))) << stops.join(u' ').toStdString();
    EXPECT_FALSE(stops.contains(QStringLiteral("contextChip")));
    EXPECT_EQ(conversation->messageText(), QStringLiteral("abc"));

    QTest::keyClick(&qml.window, Qt::Key_Tab);
    ASSERT_EQ(focused()->objectName(), QStringLiteral("sendButton"));
    QTest::keyClick(&qml.window, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return !conversation->messageList().isEmpty(); }));
    EXPECT_EQ(conversation->messageList().first().content, QStringLiteral("abc"));
    ASSERT_TRUE(waitIdle(conversation));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

TEST(ChatViews, NewChatWhileAnAnswerStreamsDropsThatAnswer)
{
    ChatViewsFixture fixture;
    fixture.start();
    // The answer is held after its first piece, so the new chat comes while it streams.
    fixture.runtime->state->holdFrom = 1;
    fixture.script({piece("The "), piece("old "), piece("answer "), piece("keeps "), piece("coming.")});
    MacChatViewModel viewModel;
    ChatConversation* conversation = viewModel.conversation();
    ASSERT_TRUE(conversation->submitText(QStringLiteral("Tell me a long story")));
    ASSERT_TRUE(waitUntil([&] { return !conversation->streamedResponse().isEmpty(); }, 20000));
    viewModel.startNewChat();
    EXPECT_TRUE(conversation->isEmpty());
    fixture.runtime->state->holdFrom = -1;
    // Busy until the old generation has really ended; its answer never lands.
    ASSERT_TRUE(waitIdle(conversation));
    EXPECT_TRUE(conversation->isEmpty());
    EXPECT_TRUE(ChatHistoryStore(fixture.context()).load().isEmpty());
}

TEST(ChatViews, TheMeetingAndProjectSheetsAnswerAboutTheirSubjectAndClosingStopsTheAnswer)
{
    ChatViewsFixture fixture;
    fixture.start();
    auto project = std::make_shared<Project>();
    project->setName(QStringLiteral("Launch"));
    fixture.insert(project);
    fixture.meeting->setProjectId(project->id());
    fixture.meeting->setProjectName(project->name());
    fixture.save();

    struct Case {
        const char* name;
        QByteArray source;
        const char* headline;
        const char* subject;
    };
    const Case cases[] = {
        {"meeting-chat-sheet", "MacMeetingScopedChatSheet { meetingId: \"" + uuidText(fixture.meeting->id()).toUtf8() + "\" }",
         "Chat about this meeting", "Weekly launch sync"},
        {"project-chat-sheet", "MacProjectScopedChatSheet { projectId: \"" + uuidText(project->id()).toUtf8() + "\" }", "Chat about this project", "Launch"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        QmlFixture qml(900, 760);
        QByteArray source = row.source;
        QQuickItem* host = qml.load("import QtQuick\nimport Tanvo.Views.Chat",
                                    "Item { property alias sheet: sheet\n" + source.replace("{", "{ id: sheet\n") + " }");
        ASSERT_TRUE(host);
        qml.show();
        QObject* sheet = qvariant_cast<QObject*>(host->property("sheet"));
        ASSERT_TRUE(sheet);
        QMetaObject::invokeMethod(sheet, "open");
        ASSERT_TRUE(waitUntil([&] { return sheet->property("opened").toBool(); }));
        auto* viewModel = qvariant_cast<QObject*>(sheet->property("viewModel"));
        ASSERT_TRUE(viewModel);
        auto* conversation = qvariant_cast<ChatConversation*>(viewModel->property("conversation"));
        ASSERT_TRUE(conversation);

        EXPECT_EQ(itemText(findItem(sheet, QStringLiteral("sheetHeadline"))), QString::fromUtf8(row.headline));
        EXPECT_TRUE(itemText(findItem(sheet, QStringLiteral("sheetSubtitle"))).contains(QString::fromUtf8(row.subject)));
        EXPECT_TRUE(findItem(sheet, QStringLiteral("scopedChatEmptyState"))->isVisible());
        screenshots(qml, QString::fromUtf8(row.name) + QStringLiteral("-empty"));

        fixture.script({piece("<think>Read the summary.</think>"), piece("The launch ships **Friday**.")});
        ASSERT_TRUE(conversation->submitText(QStringLiteral("When do we ship?")));
        ASSERT_TRUE(waitIdle(conversation));
        ASSERT_EQ(conversation->messageList().size(), 2);
        EXPECT_EQ(conversation->messageList().last().content, QStringLiteral("The launch ships **Friday**."));
        {
            QMutexLocker lock(&fixture.runtime->state->mutex);
            const QList<LMMessage>& sent = fixture.runtime->state->generatedMessages.last();
            ASSERT_FALSE(sent.isEmpty());
            EXPECT_EQ(sent.first().role, LMMessage::Role::system);
            EXPECT_TRUE(sent.first().content.contains(QString::fromUtf8(row.subject)));
        }
        ASSERT_TRUE(waitUntil([&] { return visibleItems(sheet->property("contentItem").value<QQuickItem*>(), QStringLiteral("messageBubble")).size() == 2; }));
        screenshots(qml, QString::fromUtf8(row.name));

        // Closing while an answer streams stops it; nothing lands after the sheet is gone.
        // The answer is held after its first piece until the sheet has closed.
        fixture.runtime->state->holdFrom = 1;
        fixture.script({piece("A "), piece("long "), piece("answer "), piece("still "), piece("coming.")});
        fixture.runtime->state->eventsProduced = 0;
        ASSERT_TRUE(conversation->submitText(QStringLiteral("And then?")));
        ASSERT_TRUE(waitUntil([&] { return !conversation->streamedResponse().isEmpty(); }, 20000));
        QMetaObject::invokeMethod(sheet, "close");
        ASSERT_TRUE(waitIdle(conversation));
        fixture.runtime->state->holdFrom = -1;
        EXPECT_LT(fixture.runtime->state->eventsProduced.load(), 5) << "the model stopped before the end of its answer";
        EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
    }
}

// While an answer is produced, the Chat page and a chat sheet show the waiting indicator until
// the first piece arrives, then the answer growing piece by piece, then the stored answer.
TEST(ChatViews, TheAnswerShowsWhileItStreamsAfterTheWaitingIndicator)
{
    ChatViewsFixture fixture;
    fixture.start();
    const struct {
        const char* name;
        QByteArray source;
    } cases[] = {
        {"chat page", "MacChatView { id: surface }"},
        {"meeting sheet", "MacMeetingScopedChatSheet { id: surface; meetingId: \"" + uuidText(fixture.meeting->id()).toUtf8() + "\" }"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        QmlFixture qml(1000, 760);
        QQuickItem* host = qml.load("import QtQuick\nimport Tanvo.Views.Chat", "Item { property alias surface: surface\n" + row.source + " }");
        ASSERT_TRUE(host);
        qml.show();
        auto* surface = qvariant_cast<QObject*>(host->property("surface"));
        ASSERT_TRUE(surface);
        if (surface->property("opened").isValid()) {
            QMetaObject::invokeMethod(surface, "open");
            ASSERT_TRUE(waitUntil([&] { return surface->property("opened").toBool(); }));
        }
        QQuickItem* root = qml.window.contentItem();
        auto* viewModel = qvariant_cast<QObject*>(surface->property("viewModel"));
        ASSERT_TRUE(viewModel);
        auto* conversation = qvariant_cast<ChatConversation*>(viewModel->property("conversation"));
        ASSERT_TRUE(conversation);

        // The answer is held before its first piece until the indicator has been seen, then after
        // it until the growing answer has been seen.
        fixture.runtime->state->holdFrom = 0;
        fixture.script({piece("The launch "), piece("ships on "), piece("Friday.")});
        ASSERT_TRUE(conversation->submitText(QStringLiteral("When do we ship?")));
        EXPECT_TRUE(waitUntil([&] { return visibleItem(root, QStringLiteral("waitingIndicator")) != nullptr; }, 10000));
        EXPECT_FALSE(visibleItem(root, QStringLiteral("streamingBubble")));
        fixture.runtime->state->holdFrom = 1;
        ASSERT_TRUE(waitUntil([&] { return !conversation->streamedResponse().isEmpty(); }, 20000));
        EXPECT_TRUE(waitUntil([&] {
            QQuickItem* streaming = visibleItem(root, QStringLiteral("streamingBubble"));
            return streaming && streaming->height() > 0
                   && findItem(streaming, QStringLiteral("answerText"))->property("markdown").toString().startsWith(QStringLiteral("The launch"));
        }, 10000));
        EXPECT_FALSE(visibleItem(root, QStringLiteral("waitingIndicator")));
        EXPECT_TRUE(conversation->isBusy()) << "the rest of the answer is still coming";
        fixture.runtime->state->holdFrom = -1;
        ASSERT_TRUE(waitIdle(conversation));
        EXPECT_TRUE(waitUntil([&] { return visibleItems(root, QStringLiteral("messageBubble")).size() == 2; }));
        EXPECT_FALSE(visibleItem(root, QStringLiteral("streamingBubble")));
        EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
    }
}

TEST(ChatViews, ADeletedPersonaFallsBackToTheDefaultAssistant)
{
    ChatViewsFixture fixture;
    fixture.start();
    auto coach = fixture.insert(CustomPersona::make(QStringLiteral("Coach"), QStringLiteral("Coach"), QStringLiteral("🏅"),
                                                    QStringLiteral("#10B981"), QString(), QStringLiteral("Be brief."), QString()));
    fixture.save();
    MacChatViewModel viewModel;
    viewModel.handleAppear();
    viewModel.selectPersona(uuidText(coach->id()));
    EXPECT_EQ(viewModel.personaCapsule().value(QStringLiteral("label")).toString(), QStringLiteral("Coach"));
    EXPECT_EQ(fixture.defaults->stringValue(MacChatViewModel::activePersonaKey).value_or(QString()), uuidText(coach->id()));

    fixture.context().remove(coach);
    fixture.save();
    EXPECT_FALSE(viewModel.personaCapsule().value(QStringLiteral("hasPersona")).toBool());
    fixture.script({piece("Hello.")});
    ASSERT_TRUE(viewModel.conversation()->submitText(QStringLiteral("Hi")));
    ASSERT_TRUE(waitIdle(viewModel.conversation()));
    QMutexLocker lock(&fixture.runtime->state->mutex);
    const QList<LMMessage>& sent = fixture.runtime->state->generatedMessages.last();
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_EQ(sent.first().role, LMMessage::Role::system);
    EXPECT_TRUE(sent.first().content.startsWith(QStringLiteral("You are an AI assistant inside Tanvo.")));
}

TEST(ChatViews, TheMeetingSheetRebuildsItsPromptOnlyWhenItsInputsChange)
{
    ChatViewsFixture fixture;
    fixture.start();
    auto coach = fixture.insert(CustomPersona::make(QStringLiteral("Coach"), QStringLiteral("Coach"), QStringLiteral("🏅"),
                                                    QStringLiteral("#10B981"), QString(), QStringLiteral("Be brief."), QString()));
    fixture.save();
    MacMeetingScopedChatSheetViewModel sheet;
    QDateTime clock(QDate(2026, 3, 9), QTime(23, 59), Qt::UTC);
    sheet.setClock([&] { return clock; });
    sheet.setMeetingId(uuidText(fixture.meeting->id()));
    sheet.appear();
    const QString first = sheet.cachedSystemPrompt();
    EXPECT_TRUE(first.contains(QStringLiteral("Today is Mar 9, 2026, 11:59\u202FPM."))) << first.left(500).toStdString();

    // Past midnight, nothing changed: the same prompt, its date that of the last rebuild.
    clock = clock.addSecs(120);
    sheet.refreshSystemPromptIfNeeded();
    EXPECT_EQ(sheet.cachedSystemPrompt(), first);
    // An emptied cache, a persona or an edit of the meeting rebuilds it.
    sheet.clearCachedSystemPrompt();
    sheet.refreshSystemPromptIfNeeded();
    EXPECT_TRUE(sheet.cachedSystemPrompt().contains(QStringLiteral("Today is Mar 10, 2026, 12:01\u202FAM.")));
    sheet.selectPersona(uuidText(coach->id()));
    sheet.refreshSystemPromptIfNeeded();
    EXPECT_TRUE(sheet.cachedSystemPrompt().startsWith(QStringLiteral("You are answering as the \"Coach\" persona.")));
    EXPECT_TRUE(sheet.cachedFingerprint().endsWith(uuidText(coach->id())));
    fixture.meeting->setNotes(QStringLiteral("Bring the samples."));
    fixture.save();
    sheet.refreshSystemPromptIfNeeded();
    EXPECT_TRUE(sheet.cachedSystemPrompt().contains(QStringLiteral("## User notes\n\nBring the samples.")));
}

TEST(ChatViews, AScopedQuestionKeepsTheFirstSixExcerptsOfItsScope)
{
    ChatViewsFixture fixture;
    fixture.start();
    auto client = std::make_shared<Client>();
    client->setName(QStringLiteral("Acme"));
    fixture.insert(client);
    QSet<QUuid> clientMeetings;
    for (int i = 0; i < 9; ++i) {
        const bool forClient = i % 3 != 0;
        auto record = Meeting::create(QUuid::createUuid(), forClient ? QString() : QStringLiteral("Other %1").arg(i),
                                      forClient ? std::optional<QDateTime>() : std::optional<QDateTime>(weekly.addDays(i)),
                                      std::nullopt, MeetingStatus::completed, {}, QString(), {});
        record->setCreatedAt(weekly.addDays(-i));
        record->setTranscript(QStringLiteral("The launch budget for the launch plan, part %1.").arg(i));
        if (forClient) {
            record->setClientId(client->id());
            clientMeetings.insert(record->id());
        }
        fixture.insert(record);
        fixture.save();
        EXPECT_FALSE(runToEnd(fixture.intelligence->indexMeeting(record)));
    }
    MacChatViewModel viewModel;
    viewModel.selectScope(QStringLiteral("client"), uuidText(client->id()));
    fixture.script({piece("Noted.")});
    ASSERT_TRUE(viewModel.conversation()->submitText(QStringLiteral("What is the launch budget?")));
    ASSERT_TRUE(waitIdle(viewModel.conversation()));
    const auto sources = viewModel.conversation()->messageList().last().sources.value_or(QList<RAGChatSource>());
    ASSERT_EQ(sources.size(), MacChatViewModel::sourceLimit);
    for (int i = 0; i < sources.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sources.at(i).index, i + 1);
        EXPECT_TRUE(clientMeetings.contains(sources.at(i).meetingId));
        // Untitled meetings without a start time: named and dated as such.
        EXPECT_EQ(sources.at(i).meetingTitle, QStringLiteral("Untitled meeting"));
        EXPECT_TRUE(sources.at(i).date <= weekly);
    }
}

// An opened excerpt's title reads on one line beside its date while the card has the room for
// it (whatever fraction of a pixel its length comes to: titles of many lengths), and wraps inside
// the card only when it has not; "Open meeting" stays inside either way. The view starts as
// narrow as an answer's bubble before it is laid out.
TEST(ChatViews, AnExcerptsTitleTakesTheCardsRoomBeforeItWraps)
{
    QmlFixture qml(680, 900);
    QQuickItem* root = qml.load("import QtQuick\nimport Tanvo.Views\nimport Tanvo.Views.Chat",
                                "Rectangle { color: Theme.windowBackground\n"
                                "  MacChatSourcesView { objectName: \"sources\"; x: 20; y: 20; width: 120 } }");
    ASSERT_TRUE(root);
    QQuickItem* sources = findItem(root, QStringLiteral("sources"));
    ASSERT_TRUE(sources);
    const QStringList titles{QStringLiteral("Retro"),
                             QStringLiteral("Weekly sync"),
                             QStringLiteral("Design review"),
                             QStringLiteral("Budget check-in"),
                             QStringLiteral("Initech onboarding call"),
                             QStringLiteral("Server migration review"),
                             QStringLiteral("Quarterly planning with the design and platform teams")};
    QVariantList list;
    for (const QString& title : titles)
        list.append(QVariantMap{{"id", uuidText(QUuid::createUuid())}, {"index", list.size() + 1}, {"meetingId", uuidText(QUuid::createUuid())},
                                {"meetingTitle", title}, {"date", weekly}, {"excerpt", "We agreed to ship the launch on Friday."}});
    sources->setProperty("sources", list);
    qml.show();
    QTest::qWait(50);
    sources->setWidth(640);
    QObject* sourcesModel = qvariant_cast<QObject*>(sources->property("sourcesModel"));
    ASSERT_TRUE(sourcesModel);
    for (int row = 0; row < titles.size(); ++row)
        QMetaObject::invokeMethod(sourcesModel, "toggleSource", Q_ARG(int, row));
    ASSERT_TRUE(waitUntil([&] { return visibleItems(root, QStringLiteral("excerptCardTitle")).size() == titles.size(); }));
    const QList<QQuickItem*> cards = visibleItems(root, QStringLiteral("excerptCard"));
    ASSERT_EQ(cards.size(), titles.size());
    const auto right = [](QQuickItem* item, QQuickItem* card) {
        return item->mapRectToItem(card, QRectF(0, 0, item->width(), item->height())).right();
    };
    // Every title on one line, or, when `narrow`, the long one on more; inside its card either way.
    const auto check = [&](bool narrow) {
        // Once the cards are laid out at their width, however slowly.
        QTest::qWait(50);
        waitUntil([&] {
            for (QQuickItem* card : cards) {
                QQuickItem* title = findItem(card, QStringLiteral("excerptCardTitle"));
                const int lines = title->property("lineCount").toInt();
                if ((!narrow && lines != 1) || (narrow && card == cards.last() && lines <= 2) || right(title, card) > card->width()
                    || right(findItem(card, QStringLiteral("openMeetingButton")), card) > card->width())
                    return false;
            }
            return true;
        }, 10000);
        for (QQuickItem* card : cards) {
            QQuickItem* title = findItem(card, QStringLiteral("excerptCardTitle"));
            SCOPED_TRACE(textOf(title).toStdString());
            if (!narrow)
                EXPECT_EQ(title->property("lineCount").toInt(), 1) << "in " << title->width();
            else if (card == cards.last())
                EXPECT_GT(title->property("lineCount").toInt(), 2);
            EXPECT_LE(right(title, card), card->width());
            EXPECT_LE(right(findItem(card, QStringLiteral("openMeetingButton")), card), card->width());
        }
    };
    check(false);
    screenshots(qml, QStringLiteral("chat-source-cards"));

    // A card narrower than a title and its date wraps the title within it.
    sources->setWidth(260);
    check(true);
    // Wide again, one line again: a title does not keep the narrow width it was given.
    sources->setWidth(640);
    check(false);
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

namespace {

// The Chat page in `qml`'s window, shown and appeared; nothing when it did not load.
MacChatViewModel* openChatPage(QmlFixture& qml, QQuickItem*& view)
{
    view = qml.load("import Tanvo.Views.Chat", "MacChatView {}");
    if (!view)
        return nullptr;
    qml.show();
    auto* viewModel = qvariant_cast<MacChatViewModel*>(view->property("viewModel"));
    EXPECT_TRUE(viewModel && waitUntil([&] { return viewModel->appeared(); }));
    return viewModel;
}

// The message bubbles' answers, as laid out now.
QList<QQuickItem*> answerViews(QQuickItem* root)
{
    QList<QQuickItem*> views;
    for (QQuickItem* bubble : visibleItems(root, QStringLiteral("messageBubble"))) {
        if (QQuickItem* answer = findItem(bubble, QStringLiteral("answerText")); answer && answer->isVisible())
            views.append(answer);
    }
    return views;
}

// An answer holding one Markdown table under `intro`: a header row and `rows` rows of `columns`
// cells, each cell's text `cell(row, column)` (row -1: the header).
QString markdownTableAnswer(const QString& intro, int rows, int columns, const std::function<QString(int, int)>& cell)
{
    QString table = intro + QStringLiteral("\n\n|");
    for (int column = 0; column < columns; ++column)
        table += u' ' + cell(-1, column) + QStringLiteral(" |");
    table += QStringLiteral("\n|") + QStringLiteral("---|").repeated(columns) + u'\n';
    for (int row = 0; row < rows; ++row) {
        table += u'|';
        for (int column = 0; column < columns; ++column)
            table += u' ' + cell(row, column) + QStringLiteral(" |");
        table += u'\n';
    }
    return table;
}

// The table of the answer to "Tabulate it" asked on a new Chat page (the model's script set
// before); nothing when the page, the answer or its table did not come.
QQuickItem* askedTable(QmlFixture& qml, QQuickItem*& view)
{
    MacChatViewModel* viewModel = openChatPage(qml, view);
    if (!viewModel || !viewModel->conversation()->submitText(QStringLiteral("Tabulate it")) || !waitIdle(viewModel->conversation()))
        return nullptr;
    if (!waitUntil([&] { return answerViews(view).size() == 1 && !visibleItems(view, QStringLiteral("markdownTable")).isEmpty(); }, 30000))
        return nullptr;
    return visibleItems(answerViews(view).first(), QStringLiteral("markdownTable")).first();
}

// How far the message list shows empty space under its content (0: none).
double blankBelow(QQuickItem* list)
{
    const double contentEnd = list->property("originY").toDouble() + list->property("contentHeight").toDouble()
                              + list->property("bottomMargin").toDouble();
    return std::max(0.0, list->property("contentY").toDouble() + list->height() - contentEnd);
}

// Once the list rests at the end of its last message: the scroll that brings it there takes its
// time, more of it on a loaded machine.
bool restsAtTheEnd(QQuickItem* list)
{
    QTest::qWait(700);
    return waitUntil([&] {
        return !list->property("moving").toBool() && blankBelow(list) <= 1.0 && list->property("contentY").toDouble() > 0;
    }, 10000);
}

QList<GenerationEvent> pieces(const QString& text, qsizetype size)
{
    QList<GenerationEvent> events;
    for (qsizetype at = 0; at < text.size(); at += size)
        events.append(text.mid(at, size));
    return events;
}

}  // namespace

TEST(ChatViews, AnAnswerOfJoinedEmojiIsLaidOutOnlyAsFarAsItIsShownAndStaysInItsBubble)
{
    // 30,000 families of four, side by side or joined to each other on and on: each costs
    // layout as long as hundreds of letters, so only the first few dozen are laid out, the rest
    // named under them with Show more, and no line runs out of the bubble, before Show more or
    // after it (a chain of joined families is one cluster with nowhere to wrap of its own).
    const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
    struct Case {
        const char* name;
        QString answer;
        qsizetype fewestShown;  // families laid out at first, at least
    } cases[] = {
        {"side by side", family.repeated(30'000), 11},
        // A joiner between two families costs as much again as one inside.
        {"joined on and on", QStringList(30'000, family).join(QStringLiteral("\u200D")), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChatViewsFixture fixture;
        fixture.start();
        fixture.script(pieces(c.answer, family.size() * 500));
        QmlFixture qml(1000, 760);
        QQuickItem* view = nullptr;
        MacChatViewModel* viewModel = openChatPage(qml, view);
        ASSERT_TRUE(viewModel);
        ChatConversation* conversation = viewModel->conversation();
        ASSERT_TRUE(conversation->submitText(QStringLiteral("Draw the families")));
        ASSERT_TRUE(waitIdle(conversation));
        EXPECT_EQ(conversation->messageList().last().content, c.answer) << "the answer itself is kept whole";

        ASSERT_TRUE(waitUntil([&] { return answerViews(view).size() == 1; }));
        QQuickItem* shown = answerViews(view).first();
        ASSERT_TRUE(waitUntil([&] { return findItem(shown, QStringLiteral("markdownMore"))->isVisible(); }));
        EXPECT_TRUE(findItem(shown, QStringLiteral("markdownShowMore"))->isVisible());
        const auto laidOut = [&] {
            qsizetype families = 0;
            for (QQuickItem* text : visibleItems(shown, QStringLiteral("markdownText")))
                families += QString(text->property("text").toString()).remove(QChar(0x200B)).count(family);
            return families;
        };
        EXPECT_GE(laidOut(), c.fewestShown);
        EXPECT_LE(laidOut(), 100);
        QQuickItem* bubble = findItem(view, QStringLiteral("textBubble"));
        // Every line of every block, as laid out, within the block and the bubble.
        const auto expectLinesInBubble = [&] {
            for (QQuickItem* text : visibleItems(shown, QStringLiteral("markdownText"))) {
                EXPECT_LE(text->mapToItem(bubble, QPointF(text->width(), 0)).x(), bubble->width());
                const QTextDocument* document = text->property("textDocument").value<QQuickTextDocument*>()->textDocument();
                for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
                    const QTextLayout* layout = block.layout();
                    for (int i = 0; layout && i < layout->lineCount(); ++i)
                        EXPECT_LE(layout->lineAt(i).naturalTextWidth(), text->width() + 1) << "line " << i << " runs out of the bubble";
                }
            }
        };
        expectLinesInBubble();
        // Show more lays out as many again, never all of it.
        const qsizetype before = laidOut();
        QMetaObject::invokeMethod(shown->property("blockModel").value<QObject*>(), "showMore");
        EXPECT_TRUE(waitUntil([&] { return laidOut() > before; }));
        EXPECT_LE(laidOut(), 4 * before);
        expectLinesInBubble();
    }
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

TEST(ChatViews, ABigTableShowsOnlyTheCellsInSightAndKeepsEveryCell)
{
    // A table of 900 rows and one of 3,000 columns: a grid that scrolls inside the answer, no
    // wider than the bubble and at most a screenful tall, whose cells are made only where they
    // are seen; the last row and the last column are there when scrolled to.
    struct Case {
        const char* name;
        int rows;
        int columns;
    } cases[] = {{"900 rows", 900, 3}, {"3,000 columns", 3, 3000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChatViewsFixture fixture;
        fixture.start();
        const QString table = markdownTableAnswer(QStringLiteral("The table:"), c.rows, c.columns, [](int row, int column) {
            return row < 0 ? QStringLiteral("H%1").arg(column) : QStringLiteral("r%1c%2").arg(row).arg(column);
        });
        // In a few hundred pieces at most, as a model streams a long answer.
        fixture.script(pieces(table, std::max<qsizetype>(97, table.size() / 300)));
        QmlFixture qml(1000, 760);
        QQuickItem* view = nullptr;
        QQuickItem* box = askedTable(qml, view);
        ASSERT_TRUE(box);
        QQuickItem* answer = answerViews(view).first();
        EXPECT_FALSE(findItem(answer, QStringLiteral("markdownMore"))->isVisible()) << "the bound cuts no table";
        EXPECT_LE(box->width(), answer->width() + 0.5);
        // A screenful of rows, and the sideways scroll bar under them when the columns overflow.
        EXPECT_LE(box->height(), 13 * 32 + 1 + box->property("barRoom").toDouble());
        EXPECT_GT(box->height(), 60);
        QQuickItem* cells = findItem(box, QStringLiteral("markdownTableCells"));
        ASSERT_TRUE(cells);
        auto* model = qvariant_cast<QAbstractItemModel*>(cells->property("model"));
        ASSERT_TRUE(model);
        EXPECT_EQ(model->rowCount(), c.rows);
        EXPECT_EQ(model->columnCount(), c.columns);
        EXPECT_LT(findItems(box, QStringLiteral("markdownTableCell")).size(), 300) << "only the cells in sight are made";
        const QString last = QStringLiteral("r%1c%2").arg(c.rows - 1).arg(c.columns - 1);
        const auto cellTexts = [&] {
            QStringList texts;
            // A rich-text field's `text` is its whole document as HTML: its plain text is asked for.
            for (QQuickItem* text : visibleItems(box, QStringLiteral("markdownTableCellText"))) {
                QString plain;
                QMetaObject::invokeMethod(text, "getText", Q_RETURN_ARG(QString, plain), Q_ARG(int, 0),
                                          Q_ARG(int, text->property("length").toInt()));
                texts.append(plain);
            }
            return texts;
        };
        EXPECT_TRUE(cellTexts().contains(QStringLiteral("r0c0")));
        for (const QString& text : cellTexts())
            EXPECT_FALSE(text.isEmpty()) << "no cell is drawn empty";
        EXPECT_FALSE(cellTexts().contains(last));
        // Scrolled to its far corner, the last cell is there.
        cells->setProperty("contentX", std::max(0.0, cells->property("contentWidth").toDouble() - cells->width()));
        cells->setProperty("contentY", std::max(0.0, cells->property("contentHeight").toDouble() - cells->height()));
        EXPECT_TRUE(waitUntil([&] {
            cells->setProperty("contentX", std::max(0.0, cells->property("contentWidth").toDouble() - cells->width()));
            cells->setProperty("contentY", std::max(0.0, cells->property("contentHeight").toDouble() - cells->height()));
            return cellTexts().contains(last);
        }, 5000)) << cellTexts().join(u' ').left(400).toStdString();
        EXPECT_LT(findItems(box, QStringLiteral("markdownTableCell")).size(), 300);
        EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
    }
}

// A table wider than the answer scrolls sideways the desktop's ways, as the pointer does it: Shift
// with the wheel and the horizontal wheel move its columns, a plain turn of the wheel leaves them
// (it scrolls the conversation), and the scroll bar under its rows is shown and can be dragged.
TEST(ChatViews, AWideTableScrollsSidewaysWithShiftAndTheWheelAndItsScrollBar)
{
    ChatViewsFixture fixture;
    fixture.start();
    fixture.script({GenerationEvent(markdownTableAnswer(QStringLiteral("The figures:"), 3, 14, [](int row, int column) {
        return row < 0 ? QStringLiteral("Quarterly revenue %1").arg(column) : QStringLiteral("%1.%2 million").arg(row).arg(column);
    }))});
    QmlFixture qml(1000, 760);
    QQuickItem* view = nullptr;
    QQuickItem* box = askedTable(qml, view);
    ASSERT_TRUE(box);
    QQuickItem* cells = findItem(box, QStringLiteral("markdownTableCells"));
    ASSERT_TRUE(cells);
    ASSERT_TRUE(waitUntil([&] { return cells->property("contentWidth").toDouble() > cells->width() + 100; }));
    const auto contentX = [&] { return cells->property("contentX").toDouble(); };
    const auto wheelAt = [&](QPointF at, QPoint angle, Qt::KeyboardModifiers modifiers) {
        QWheelEvent wheel(at, qml.window.mapToGlobal(at), QPoint(), angle, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(&qml.window, &wheel);
        QCoreApplication::processEvents();
    };
    // Once the list has placed the answer in its own bounds (not under the composer below it)
    // and stands still: a turn of the wheel goes to the rows where they are, however late a busy
    // machine lays out the list's last move.
    QQuickItem* list = findItem(view, QStringLiteral("chatMessageList"));
    ASSERT_TRUE(list);
    const auto settledInView = [&] {
        const QRectF shown = cells->mapRectToScene(QRectF(0, 0, cells->width(), cells->height()));
        const QRectF listed = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        return !list->property("moving").toBool() && shown.top() >= listed.top() && shown.bottom() <= listed.bottom();
    };
    ASSERT_TRUE(waitUntil(settledInView));
    // Where the pointer is: over the rows as they are now (the list moves the answer as the
    // columns that come into view change the rows' heights).
    const auto middle = [&] { return cells->mapToScene(QPointF(cells->width() / 2, cells->height() / 2)); };
    ASSERT_EQ(contentX(), 0);
    wheelAt(middle(), QPoint(0, -120), Qt::NoModifier);
    EXPECT_EQ(contentX(), 0) << "a plain turn does not move the columns";
    ASSERT_TRUE(waitUntil(settledInView));
    wheelAt(middle(), QPoint(0, -120), Qt::ShiftModifier);
    EXPECT_TRUE(waitUntil([&] { return contentX() > 0; })) << "Shift with the wheel scrolls sideways";
    const double afterShift = contentX();
    ASSERT_TRUE(waitUntil(settledInView));
    wheelAt(middle(), QPoint(0, 120), Qt::ShiftModifier);
    EXPECT_TRUE(waitUntil([&] { return contentX() < afterShift; })) << "and back";
    ASSERT_TRUE(waitUntil(settledInView));
    wheelAt(middle(), QPoint(-240, 0), Qt::NoModifier);
    EXPECT_TRUE(waitUntil([&] { return contentX() > 0; })) << "the horizontal wheel too";
    // Never past the last column.
    for (int turn = 0; turn < 200; ++turn)
        wheelAt(middle(), QPoint(0, -120), Qt::ShiftModifier);
    EXPECT_NEAR(contentX(), cells->property("contentWidth").toDouble() - cells->width(), 1.0);

    // The scroll bar stays shown under the rows, inside the answer, and its handle drags.
    QQuickItem* bar = findItem(box, QStringLiteral("markdownTableScrollBar"));
    ASSERT_TRUE(bar && bar->isVisible());
    EXPECT_EQ(bar->property("policy").toInt(), 2) << "ScrollBar.AlwaysOn";
    const QRectF barBox = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height()));
    const QRectF cellBox = cells->mapRectToScene(QRectF(0, 0, cells->width(), cells->height()));
    EXPECT_GE(barBox.top(), cellBox.bottom() - 0.5) << "under the rows, not over the last one";
    EXPECT_LE(barBox.bottom(), box->mapRectToScene(QRectF(0, 0, box->width(), box->height())).bottom() + 0.5);
    EXPECT_GE(barBox.height(), 6);
    cells->setProperty("contentX", 0);
    QCoreApplication::processEvents();
    QQuickItem* handle = bar->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(handle);
    EXPECT_GT(handle->opacity(), 0.5) << "drawn, not only on hover";
    // Read from the drawn pixels, the handle stands out from the answer under it at 3:1, in both
    // looks (the style's light grey on a light answer read at 1.05:1).
    for (const uint scheme : {1u, 0u}) {
        SCOPED_TRACE(scheme ? "dark" : "light");
        boundTheme().setSystemColorScheme(scheme);
        DrawnColours drawn;
        EXPECT_TRUE(waitUntil([&] {
            drawn = drawnColours(qml.window.grabWindow(), bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height())).toAlignedRect());
            return drawn.contrast() >= 3.0;
        }, 3000)) << "handle " << drawn.mark.name().toStdString() << " on " << drawn.background.name().toStdString() << ": "
                  << drawn.contrast();
    }
    const QPoint grip = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
    QTest::mousePress(&qml.window, Qt::LeftButton, {}, grip);
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(&qml.window, grip + QPoint(step * 20, 0));
    QTest::mouseRelease(&qml.window, Qt::LeftButton, {}, grip + QPoint(200, 0));
    EXPECT_TRUE(waitUntil([&] { return contentX() > 50; })) << "dragged to " << contentX();
    screenshots(qml, QStringLiteral("chat-wide-table"));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

// The Chat page open in a window of 1000 by 760, with its conversation and message list (null
// when the page could not be made).
struct ChatPageWithList {
    QmlFixture qml{1000, 760};
    QQuickItem* view = nullptr;
    ChatConversation* conversation = nullptr;
    QQuickItem* list = nullptr;

    ChatPageWithList()
    {
        if (MacChatViewModel* viewModel = openChatPage(qml, view)) {
            conversation = viewModel->conversation();
            list = findItem(view, QStringLiteral("chatMessageList"));
        }
    }
};

TEST(ChatViews, AnAnswerTallerThanTheListLandsWithTheListEndingUnderIt)
{
    // The live answer gives way to its row, whose height the list only estimates until it is
    // made: the scroll to the end must not stop past the content's end, under the answer.
    ChatViewsFixture fixture;
    fixture.start();
    ChatPageWithList page;
    ASSERT_TRUE(page.list);
    ChatConversation* conversation = page.conversation;
    QQuickItem* list = page.list;
    fixture.runtime->state->delayMs = 5;
    for (const qsizetype length : {qsizetype(60'000), qsizetype(2'500'000)}) {
        SCOPED_TRACE(length);
        const QString unbroken = QStringLiteral("0123456789abcdef").repeated(length / 16);
        fixture.script(pieces(unbroken, 16 * 1024));
        ASSERT_TRUE(conversation->submitText(QStringLiteral("The hash, please")));
        ASSERT_TRUE(waitIdle(conversation));
        ASSERT_TRUE(conversation->messageList().last().content.startsWith(unbroken));
        EXPECT_TRUE(restsAtTheEnd(list));
        EXPECT_LE(blankBelow(list), 1.0) << "blank space under the last message";
        EXPECT_GT(list->property("contentY").toDouble(), 0) << "the list shows the end of the answer";
    }
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

// An answer taller than the list lands with the list at the end of the conversation: its last
// paragraph and its bubble's bottom edge in sight, and, with the pointer resting on the answer,
// its Copy button (and "Show more" under an answer too long to lay out whole), without a wheel
// step. Those appear only once the answer's row has settled, after the scroll to the end.
TEST(ChatViews, AnAnswerTallerThanTheListLandsWithTheListAtItsEnd)
{
    ChatViewsFixture fixture;
    fixture.start();
    ChatPageWithList page;
    ASSERT_TRUE(page.list);
    QQuickItem* list = page.list;
    QTest::mouseMove(&page.qml.window, list->mapToScene(QPointF(list->width() / 2, list->height() / 2)).toPoint());
    const auto prose = [](int paragraphs) {
        QString text;
        for (int i = 0; i < paragraphs; ++i)
            text += QStringLiteral("Paragraph %1: the team reviewed the budget and agreed to follow up with the customer.\n\n").arg(i);
        return text;
    };
    struct Case {
        const char* name;
        QString answer;
        bool showsMore;
    };
    const Case cases[] = {
        {"sixty paragraphs", prose(60), false},
        {"three hundred paragraphs, shown in part", prose(300), true},
    };
    const QRectF shown = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
    const auto inSight = [&](QQuickItem* item) {
        if (!item || !item->isVisible())
            return false;
        const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        return rect.top() >= shown.top() - 0.5 && rect.bottom() <= shown.bottom() + 0.5;
    };
    const auto endsInSight = [&](QQuickItem* item) {
        if (!item || !item->isVisible())
            return false;
        const double bottom = item->mapToScene(QPointF(0, item->height())).y();
        return bottom >= shown.top() && bottom <= shown.bottom() + 0.5;
    };
    const auto lowestY = [&] {
        return std::max(list->property("originY").toDouble() - list->property("topMargin").toDouble(),
                        list->property("originY").toDouble() + list->property("contentHeight").toDouble()
                            + list->property("bottomMargin").toDouble() - list->height());
    };
    fixture.runtime->state->delayMs = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.script(pieces(c.answer, 400));
        ASSERT_TRUE(page.conversation->submitText(QStringLiteral("What did we agree on?")));
        ASSERT_TRUE(waitIdle(page.conversation));
        QQuickItem* answer = nullptr;
        const bool isAtEnd = waitUntil([&] {
            QList<QQuickItem*> rows = visibleItems(list, QStringLiteral("messageBubble"));
            std::sort(rows.begin(), rows.end(), [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
            answer = rows.isEmpty() ? nullptr : rows.last();
            return answer && answer->property("content").toString() == c.answer
                   && std::abs(list->property("contentY").toDouble() - lowestY()) <= 1
                   && inSight(findItem(answer, QStringLiteral("copyAction")))
                   && endsInSight(findItem(answer, QStringLiteral("textBubble")))
                   && (!c.showsMore || inSight(findItem(answer, QStringLiteral("markdownShowMore"))));
        }, 15000);
        ASSERT_TRUE(answer);
        EXPECT_TRUE(isAtEnd) << "contentY " << list->property("contentY").toDouble() << " of " << lowestY()
                             << "; Copy in sight: " << inSight(findItem(answer, QStringLiteral("copyAction")))
                             << "; bubble's end in sight: " << endsInSight(findItem(answer, QStringLiteral("textBubble")));
        EXPECT_EQ(bool(findItem(answer, QStringLiteral("markdownShowMore"))->isVisible()), c.showsMore);
    }
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

TEST(ChatViews, AStoppedAnswerSaysSoAndTheListEndsUnderItsLastMessage)
{
    ChatViewsFixture fixture;
    fixture.start();
    QString prose;
    for (int i = 0; i < 200; ++i)
        prose += QStringLiteral("## Part %1\n\nThe team reviewed the budget and agreed to follow up with the customer.\n\n").arg(i);
    ChatPageWithList page;
    ASSERT_TRUE(page.list);
    QQuickItem* view = page.view;
    ChatConversation* conversation = page.conversation;
    QQuickItem* list = page.list;

    // Stopped half-way through a long answer: the text that came stays, and the list ends at it.
    fixture.runtime->state->delayMs = 2;
    fixture.script(pieces(prose, 40));
    ASSERT_TRUE(conversation->submitText(QStringLiteral("Tell me everything")));
    ASSERT_TRUE(waitUntil([&] { return conversation->streamedResponse().size() > prose.size() / 3; }, 30000));
    conversation->stop();
    ASSERT_TRUE(waitIdle(conversation));
    ASSERT_EQ(conversation->messageList().size(), 2);
    EXPECT_TRUE(prose.startsWith(conversation->messageList().last().content));
    ASSERT_TRUE(waitUntil([&] { return answerViews(view).size() == 1; }));
    EXPECT_TRUE(restsAtTheEnd(list));
    EXPECT_LE(blankBelow(list), 1.0) << "blank space under the last message";
    EXPECT_GT(list->property("contentY").toDouble(), 0) << "the list shows the end of the answer";

    // Stopped before any text came: a line says so, in place of an empty bubble.
    // Its one piece is held until the stop, which comes once the engine began.
    fixture.runtime->state->holdFrom = 0;
    fixture.script({piece("Late")});
    const auto generations = [&] {
        QMutexLocker lock(&fixture.runtime->state->mutex);
        return fixture.runtime->state->generatedMessages.size();
    };
    const qsizetype before = generations();
    ASSERT_TRUE(conversation->submitText(QStringLiteral("And now?")));
    ASSERT_TRUE(waitUntil([&] { return generations() > before; }, 10000));
    conversation->stop();
    ASSERT_TRUE(waitIdle(conversation));
    fixture.runtime->state->holdFrom = -1;
    EXPECT_EQ(conversation->messageList().last().content, QStringLiteral("*Stopped before the answer began.*"));
    ASSERT_TRUE(waitUntil([&] { return answerViews(view).size() == 2; }));
    EXPECT_TRUE(restsAtTheEnd(list));
    const QStringList lines = textsOf(visibleItems(answerViews(view).last(), QStringLiteral("markdownText")));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().contains(QStringLiteral("Stopped before the answer began."))) << lines.first().toStdString();
    EXPECT_LE(blankBelow(list), 1.0);
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

// Links in answers open through the desktop's handler: a mailto link only with its recipients
// and the subject, body, cc and bcc fields, whatever else the model wrote into it.
class MailtoCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

TEST(ChatViews, AMailtoLinkInAnAnswerOpensWithOnlyItsAddressAndMessageFields)
{
    ChatViewsFixture fixture;
    fixture.server.post("/api/v1/chat/completions", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(cloudEvents({QStringLiteral("Write to [the team](mailto:team@example.com?subject=Launch%20plan"
                                                         "&attach=/etc/passwd&body=Hi&X-Evil=1&cc=ops@example.com)")}),
                             "text/event-stream");
    });
    fixture.defaults->setValue(OpenRouterService::cachedModelsKey,
                               encodeOpenRouterModels({{QStringLiteral("anthropic/claude"), QStringLiteral("Claude")}}));
    fixture.startChat(QStringLiteral("sk-chat"));
    fixture.service->importModels({{QStringLiteral("anthropic/claude"), QStringLiteral("Claude")}});
    fixture.shared = std::make_unique<ChatServices>(fixture.services());
    ChatServices::setSharedForTesting(fixture.shared.get());
    ASSERT_TRUE(fixture.mlx->shouldRouteToOpenRouter());

    MailtoCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &catcher, "open");
    QmlFixture qml(1000, 760);
    QQuickItem* view = nullptr;
    MacChatViewModel* viewModel = openChatPage(qml, view);
    ASSERT_TRUE(viewModel);
    ASSERT_TRUE(viewModel->conversation()->submitText(QStringLiteral("Whom do I write to?")));
    ASSERT_TRUE(waitIdle(viewModel->conversation()));
    ASSERT_TRUE(waitUntil([&] { return answerViews(view).size() == 1; }));
    QQuickItem* text = visibleItems(answerViews(view).first(), QStringLiteral("markdownText")).value(0);
    ASSERT_TRUE(text);
    const QString html = text->property("text").toString();
    const qsizetype hrefStart = html.indexOf(QStringLiteral("href=\"")) + 6;
    ASSERT_GT(hrefStart, 5) << html.toStdString();
    QTextDocument decoder;
    decoder.setHtml(html.mid(hrefStart, html.indexOf(u'"', hrefStart) - hrefStart));
    // What a click on the link does.
    QMetaObject::invokeMethod(text, "linkActivated", Q_ARG(QString, decoder.toPlainText()));
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened.first().toString(QUrl::FullyEncoded),
              QStringLiteral("mailto:team@example.com?subject=Launch%20plan&body=Hi&cc=ops@example.com"));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

#include "ChatViewsTest.moc"
