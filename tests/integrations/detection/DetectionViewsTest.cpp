// The floating prompt and the calendar-meeting choice, loaded offscreen: no QML warnings, the
// texts the user sees, the countdown against the prompt's times, and the answers of the buttons
// and rows. Also the real panels the detection service shows.

#include "integrations/detection/DetectionPanels.h"
#include "integrations/detection/MacCalendarMeetingChoiceViewModel.h"
#include "integrations/detection/MacFloatingConferencingPromptViewModel.h"
#include "models/Meeting.h"
#include "platform/Dates.h"

#include <QAbstractItemModelTester>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <memory>

// Drives the detection views without a user: it finds items by object name, emits their clicked
// signal by name and reads the results from view models, signal spies or callbacks. Single views
// are loaded by a fixture that owns the engine and window, while the last test goes through the
// panels that open their own windows. A message handler gathers Qt and QML complaints in one
// process-wide list. Tests that load QML clear that list first and expect it to be empty at the
// end, so a broken binding fails them even when each text is right.
Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)

using namespace tanvo;

namespace {

// Shared state rather than a fixture member, because a Qt message handler is a plain function
// pointer and can't carry an object with it.
QStringList& warnings()
{
    static QStringList list;
    return list;
}

void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Warnings, critical and fatal messages are kept. While this handler is installed nothing is
    // passed on to the previous one, so a failing test has to print the list itself.
    if (type != QtDebugMsg && type != QtInfoMsg)
        warnings().append(message);
}

// Delegates of a list have only a visual parent, so the search walks the item tree.
QQuickItem* findItem(QQuickItem* root, const QString& name)
{
    if (!root)
        return nullptr;
    // Depth first, with the root itself tested before its children. The first match in child order
    // wins, so a name that repeats in several rows must be searched from the row's own item.
    if (root->objectName() == name)
        return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = findItem(child, name))
            return found;
    return nullptr;
}

// Members are destroyed in reverse order, so the window goes before the engine. The view is a raw
// pointer that the fixture owns and deletes by hand before both.
struct ViewFixture {
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window = std::make_unique<QQuickWindow>();
    QQuickItem* view = nullptr;
    // Installed by a member initializer, so it is active before the constructor body registers
    // types and loads the file.
    QtMessageHandler previous = qInstallMessageHandler(collectWarnings);

    explicit ViewFixture(const char* file)
    {
        // The list outlives each test. Messages left by an earlier one would otherwise fail this
        // one.
        warnings().clear();
        registerDetectionQmlTypes();
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        // Binding errors raised after loading arrive through this signal. An error may also reach
        // the message handler and be listed twice, which doesn't matter to a check for emptiness.
        QObject::connect(&engine, &QQmlEngine::warnings, [](const QList<QQmlError>& list) {
            for (const QQmlError& error : list)
                warnings().append(error.toString());
        });
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Tanvo/Detection/") + QString::fromLatin1(file)));
        view = qobject_cast<QQuickItem*>(component.create());
        // Load errors go into the same list, so the test's ASSERT on the view can print why it is
        // null. The window is then never shown.
        if (!view) {
            for (const QQmlError& error : component.errors())
                warnings().append(error.toString());
            return;
        }
        // This sets only the visual parent, which puts the item in the window's scene. It doesn't
        // hand over ownership, hence the delete in the destructor.
        view->setParentItem(window->contentItem());
        window->resize(480, 400);
        window->show();
    }
    ~ViewFixture()
    {
        // The view goes first, while engine, window and message handler are still in place.
        delete view;
        qInstallMessageHandler(previous);
    }
    QQuickItem* find(const QString& name) const { return findItem(view, name); }
    static void settle()
    {
        // The second pass gives work posted during the first, such as the creation and layout of
        // list rows, a chance to run.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
};

const QDateTime detected = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);

}  // namespace

TEST(FloatingConferencingPromptView, ShowsTheCallAndCountsDown)
{
    ViewFixture fixture("MacFloatingConferencingPromptView.qml");
    ASSERT_TRUE(fixture.view) << warnings().join(u'\n').toStdString();
    auto* model = fixture.view->property("viewModel").value<MacFloatingConferencingPromptViewModel*>();
    ASSERT_TRUE(model);
    // From here only the explicit ticks count. The exact dismiss counts below hold only if no
    // other tick comes in.
    model->stopClock();
    model->setAppName(QStringLiteral("Microsoft Teams with a very long application name that cannot fit"));
    model->setDetectedAt(detected);
    model->setExpiresAt(detected.addSecs(12));
    // 3 of 12 seconds have passed, so 9 / 12 = 0.75 of the bar remains.
    model->tick(detected.addSecs(3));
    fixture.settle();
    EXPECT_EQ(fixture.view->width(), 428);
    EXPECT_EQ(fixture.view->height(), 88);
    EXPECT_EQ(fixture.find(QStringLiteral("promptTitle"))->property("text").toString(), QStringLiteral("Meeting detected"));
    EXPECT_EQ(fixture.find(QStringLiteral("promptSubtitle"))->property("text").toString(),
              QStringLiteral("Ready to record notes and transcript?"));
    // The long application name has to be elided inside the badge, as the view's width is fixed at
    // 428.
    QQuickItem* badge = fixture.find(QStringLiteral("appNameBadge"));
    EXPECT_TRUE(badge->property("truncated").toBool());
    EXPECT_DOUBLE_EQ(model->countdownFraction(), 0.75);
    QQuickItem* bar = fixture.find(QStringLiteral("countdownBar"));
    EXPECT_TRUE(fixture.find(QStringLiteral("recordMeetingButton"))->width() > 80);

    QSignalSpy takeNotes(model, &MacFloatingConferencingPromptViewModel::takeNotesRequested);
    QSignalSpy dismiss(model, &MacFloatingConferencingPromptViewModel::dismissRequested);
    // Emits the signal directly, with no mouse event involved. The spy has counted it by the time
    // the call returns, and the hover state stays false.
    QMetaObject::invokeMethod(fixture.find(QStringLiteral("recordMeetingButton")), "clicked");
    EXPECT_EQ(takeNotes.count(), 1);
    QMetaObject::invokeMethod(fixture.find(QStringLiteral("dismissButton")), "clicked");
    EXPECT_EQ(dismiss.count(), 1);
    EXPECT_FALSE(model->isHoveringPrimary());

    // At and after the expiry every tick asks to dismiss; the bar is empty.
    model->tick(detected.addSecs(12));
    model->tick(detected.addSecs(13));
    // One dismissal from the button plus one each from the ticks at 12 and 13 seconds.
    EXPECT_EQ(dismiss.count(), 3);
    EXPECT_EQ(model->countdownFraction(), 0.0);
    // The model's fraction is 0 at once, but the bar's width may take a moment to follow, so it is
    // polled for up to a second.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->width() == 0; }, 1000));
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
}

TEST(FloatingConferencingPromptView, CountdownFractionEdges)
{
    // Both offsets are milliseconds from the detection time. At 6000 of 12000 half is left; before
    // detection the result is held at 1 and after expiry at 0. A zero or negative lifetime must
    // give 0: for -3000 and -1000 a bare division would be -2000 / -3000, a plausible but wrong
    // 0.67.
    const struct {
        qint64 expiresAfterMs;
        qint64 nowAfterMs;
        double fraction;
    } cases[] = {{12000, 0, 1.0}, {12000, 6000, 0.5}, {12000, -5000, 1.0}, {12000, 20000, 0.0}, {0, 0, 0.0}, {-3000, -1000, 0.0}, {100, 50, 0.5}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.nowAfterMs);
        EXPECT_DOUBLE_EQ(MacFloatingConferencingPromptViewModel::fraction(detected, detected.addMSecs(row.expiresAfterMs),
                                                                          detected.addMSecs(row.nowAfterMs)),
                         row.fraction);
    }
    // With expiry equal to detection, the tick at that very instant already asks to dismiss, so
    // the limit is inclusive.
    MacFloatingConferencingPromptViewModel model;
    model.setDetectedAt(detected);
    model.setExpiresAt(detected);
    QSignalSpy dismiss(&model, &MacFloatingConferencingPromptViewModel::dismissRequested);
    model.tick(detected);
    EXPECT_EQ(dismiss.count(), 1);
    EXPECT_EQ(model.accent(), QColor(0x8B, 0x5C, 0xF6));
    EXPECT_EQ(model.accentBlue(), QColor(0x63, 0x66, 0xF1));
}

TEST(CalendarMeetingChoiceView, ListsCandidatesWithTimesAndAnswers)
{
    // The expected "9:05 AM" texts depend on the default locale, so it is set before the view and
    // its model exist.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ViewFixture fixture("MacCalendarMeetingChoiceView.qml");
    ASSERT_TRUE(fixture.view) << warnings().join(u'\n').toStdString();
    auto* model = fixture.view->property("viewModel").value<MacCalendarMeetingChoiceViewModel*>();
    ASSERT_TRUE(model);
    // Checks the model's signals and indexes on each change. In Warning mode its findings are
    // logged as Qt warnings, so they land in the list checked at the end.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Warning);
    const QDate day(2026, 3, 2);
    auto morning = Meeting::create(QUuid::createUuid(), QString(), QDateTime(day, QTime(9, 5), Qt::UTC),
                                   QDateTime(day, QTime(10, 30), Qt::UTC), MeetingStatus::scheduled, {}, {}, {});
    auto noon = Meeting::create(QUuid::createUuid(), QStringLiteral("Lunch & learn"), QDateTime(day, QTime(12, 0), Qt::UTC),
                                std::nullopt, MeetingStatus::scheduled, {}, {}, {});
    auto undated = Meeting::create(QUuid::createUuid(), QStringLiteral("   "), std::nullopt, QDateTime(day, QTime(15, 0), Qt::UTC),
                                   MeetingStatus::scheduled, {}, {}, {});
    // With no start date the creation time is shown instead: 14:15 becomes "2:15 PM", followed by
    // the end at 3:00 PM.
    undated->setCreatedAt(QDateTime(day, QTime(14, 15), Qt::UTC));
    model->setAppName(QStringLiteral("Zoom"));
    model->setMeetings({morning, noon, undated});
    fixture.settle();

    EXPECT_EQ(fixture.find(QStringLiteral("choiceHeadline"))->property("text").toString(),
              QStringLiteral("Which calendar meeting should Tanvo record?"));
    EXPECT_EQ(fixture.find(QStringLiteral("choiceCaption"))->property("text").toString(),
              QStringLiteral("Multiple calendar meetings overlap this Zoom call. Pick the correct one so recording attaches to the existing meeting."));
    // A null title becomes "Untitled Meeting", but one of three spaces is shown as it stands.
    // Without an end date only the start is shown.
    const struct {
        const char* title;
        const char* time;
    } rows[] = {{"Untitled Meeting", "9:05 AM - 10:30 AM"}, {"Lunch & learn", "12:00 PM"}, {"   ", "2:15 PM - 3:00 PM"}};
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        QQuickItem* item = fixture.find(QStringLiteral("candidateRow") + QString::number(row));
        ASSERT_TRUE(item);
        EXPECT_EQ(findItem(item, QStringLiteral("candidateTitle"))->property("text").toString(), QString::fromUtf8(rows[row].title));
        EXPECT_EQ(findItem(item, QStringLiteral("candidateTime"))->property("text").toString(), QString::fromUtf8(rows[row].time));
    }

    QSignalSpy chosen(model, &MacCalendarMeetingChoiceViewModel::chooseRequested);
    QSignalSpy createNew(model, &MacCalendarMeetingChoiceViewModel::createNewRequested);
    QSignalSpy cancel(model, &MacCalendarMeetingChoiceViewModel::cancelRequested);
    // The middle row is used so that a fixed first or last id would be noticed.
    QMetaObject::invokeMethod(fixture.find(QStringLiteral("candidateRow1")), "clicked");
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.front().front().toUuid(), noon->id());
    QMetaObject::invokeMethod(fixture.find(QStringLiteral("createNewButton")), "clicked");
    QMetaObject::invokeMethod(fixture.find(QStringLiteral("cancelButton")), "clicked");
    EXPECT_EQ(createNew.count(), 1);
    EXPECT_EQ(cancel.count(), 1);

    model->setMeetings({});
    // Lets the list drop its old rows before they are looked up.
    fixture.settle();
    EXPECT_FALSE(fixture.find(QStringLiteral("candidateRow0")));
    EXPECT_TRUE(fixture.find(QStringLiteral("createNewButton"))->isVisible());
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
}

TEST(DetectionPanels, ThePromptFloatsTopRightWithoutFocusAndAnswersOnce)
{
    warnings().clear();
    QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
    auto panels = makeQuickDetectionPanels();
    // Nothing stops the prompt's clock here, so it gets twelve real seconds from now instead of
    // the fixed date.
    const QDateTime now = Dates::now();
    int takeNotes = 0;
    int dismissals = 0;
    panels->showPrompt({QUuid::createUuid(), QStringLiteral("Zoom"), QStringLiteral("zoom"), QStringLiteral("zoom"),
                        QStringLiteral("Zoom Meeting"), now, now.addSecs(12)},
                       [&] { ++takeNotes; }, [&] { ++dismissals; });
    ASSERT_TRUE(panels->isPromptShown()) << warnings().join(u'\n').toStdString();
    QQuickWindow* window = nullptr;
    // The panel is found among the application's windows by object name. Visibility is checked
    // too, since a hidden window can still be listed.
    for (QWindow* candidate : QGuiApplication::topLevelWindows())
        if (candidate->objectName() == QStringLiteral("conferencingPromptPanel") && candidate->isVisible())
            window = qobject_cast<QQuickWindow*>(candidate);
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(window->flags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window->flags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window->title().isEmpty());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // QRect::right() is left + width - 1, hence the + 1. On an area 1920 wide starting at 0, x is
    // 1919 + 1 - 448 - 16 = 1456.
    EXPECT_EQ(window->x(), area.right() + 1 - 448 - 16);
    EXPECT_EQ(window->y(), area.top() + 14);
    EXPECT_EQ(window->size(), QSize(448, 108));

    QMetaObject::invokeMethod(findItem(window->contentItem(), QStringLiteral("recordMeetingButton")), "clicked");
    EXPECT_TRUE(QTest::qWaitFor([&] { return takeNotes == 1; }, 1000));
    panels->closePrompt();
    EXPECT_FALSE(panels->isPromptShown());

    auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("Budget"), now, std::nullopt, MeetingStatus::scheduled, {}, {}, {});
    int cancels = 0;
    QUuid chosen;
    // The same meeting twice still makes a valid list of two, and either row gives the same id.
    panels->showCalendarChoice(QStringLiteral("Zoom"), {meeting, meeting}, [&](const QUuid& id) { chosen = id; }, [] {}, [&] { ++cancels; });
    ASSERT_TRUE(panels->isCalendarChoiceShown());
    QWindow* choice = nullptr;
    for (QWindow* candidate : QGuiApplication::topLevelWindows())
        if (candidate->objectName() == QStringLiteral("calendarMeetingChoicePanel") && candidate->isVisible())
            choice = candidate;
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->title(), QStringLiteral("Choose Calendar Meeting"));
    EXPECT_EQ(choice->size(), QSize(460, 256));
    QMetaObject::invokeMethod(findItem(qobject_cast<QQuickWindow*>(choice)->contentItem(), QStringLiteral("candidateRow0")), "clicked");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !chosen.isNull(); }, 1000));
    EXPECT_EQ(chosen, meeting->id());
    panels->closeCalendarChoice();
    // Gives a late cancel callback the chance to arrive before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(cancels, 0);  // closed by its owner, not cancelled
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
}
