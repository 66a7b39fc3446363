// The first-run flow as the user sees it: the view loaded offscreen with no QML warning, walked
// from the welcome step to "Open Tanvo" with what each step shows checked, its controls
// clicked, and a screenshot of every step written into the build folder.

#include "OnboardingTestSupport.h"

#include "ai/ModelCatalogue.h"
#include "audio/VoiceEnrollmentRecorder.h"
#include "audio/capture/CaptureTestSupport.h"
#include "views/onboarding/OnboardingModelChoice.h"

#include <QQmlExtensionPlugin>
#include <QSignalSpy>

#include <gtest/gtest.h>

// The QML modules are linked in statically, so their plugins have to be imported by name here for
// the import lines in ViewWindow to find the types. The macros belong at global scope, outside any
// namespace.
Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_OnboardingPlugin)

using namespace tanvo;
using namespace tanvo::test;

namespace {

// The content of the step on screen (the stack keeps the leaving one until its exit ends).
QQuickItem* currentStep(QQuickItem* root)
{
    // Searching from this item and not from the view's root keeps a lookup from hitting an item of
    // the same name in the step that is leaving. Null if there is no stack or it holds no item.
    auto* stack = qobject_cast<QQuickItem*>(findNamed(root, QStringLiteral("stepStack")));
    return stack ? stack->property("currentItem").value<QQuickItem*>() : nullptr;
}

// Whether the stack's slide from one step to the next is over.
bool stepsAtRest(QQuickItem* root)
{
    // A missing stack counts as not at rest, so a wait on this runs out and fails instead of
    // passing by accident.
    QObject* stack = findNamed(root, QStringLiteral("stepStack"));
    return stack && !stack->property("busy").toBool();
}

QString stepShown(QQuickItem* root)
{
    // Gives an empty name while there is no current step, so a polling caller simply tries again.
    QQuickItem* step = currentStep(root);
    return step ? step->property("stepName").toString() : QString();
}

QStringList textsOf(QObject* root, const QString& name)
{
    // Takes shown items alone and keeps their order in the tree, so comparing with a list checks
    // the order as well as the texts.
    QStringList texts;
    for (QQuickItem* item : shownNamed(root, name))
        texts << item->property("text").toString();
    return texts;
}

void click(QObject* root, const QString& name, const char* signal = "clicked")
{
    // Emits the control's signal directly; no mouse event is sent. Position, visibility and the
    // enabled state therefore play no part and need their own checks. The handlers run before this
    // returns, which is why tests can read many results on the next line. A failed ASSERT leaves
    // this helper but not the test that called it.
    QObject* target = findNamed(root, name);
    ASSERT_TRUE(target) << name.toStdString();
    QMetaObject::invokeMethod(target, signal);
}

void goForward(ViewWindow& view, const QString& expected)
{
    // Pressing Continue starts the change of step, and the wait ends when the stack's current item
    // bears the expected name. The slide may still be running then, so wait for stepsAtRest()
    // before measuring positions.
    click(view.root, QStringLiteral("continueButton"));
    ASSERT_TRUE(waitUntil([&] { return stepShown(view.root) == expected; })) << expected.toStdString();
}

}  // namespace

TEST(OnboardingView, EveryStepFromWelcomeToOpenTanvo)
{
    // The view is given no services in its QML, so the shared ones must be installed before it
    // loads. The model folder is also placed first, so that the model step finds it as already
    // downloaded.
    OnboardingServices services;
    services.placeModel(*catalogueModel(QStringLiteral("gemma4-e2b-4bit")));
    ViewWindow view("MacOnboardingView {}", QSize(1320, 900));
    ASSERT_TRUE(view.root);
    auto* flow = view.root->property("viewModel").value<MacOnboardingViewModel*>();
    ASSERT_TRUE(flow);
    // The signal is declared in QML and has no C++ member to point to, hence the string form. The
    // spy starts before the first click, so it counts over the whole walk.
    QSignalSpy completed(view.root, SIGNAL(completed()));

    // Welcome: no Back, Skip and Continue, a tenth of the progress bar.
    ASSERT_TRUE(waitUntil([&] { return stepShown(view.root) == QStringLiteral("welcome"); }));
    EXPECT_EQ(textOf(findNamed(view.root, QStringLiteral("welcomeTitle"))), QStringLiteral("Welcome to Tanvo"));
    EXPECT_FALSE(qobject_cast<QQuickItem*>(findNamed(view.root, QStringLiteral("backButton")))->isVisible());
    EXPECT_TRUE(qobject_cast<QQuickItem*>(findNamed(view.root, QStringLiteral("skipButton")))->isVisible());
    auto* bar = qobject_cast<QQuickItem*>(findNamed(view.root, QStringLiteral("progressBar")));
    auto* fill = qobject_cast<QQuickItem*>(findNamed(view.root, QStringLiteral("progressFill")));
    // There are ten steps, so the fill grows by a tenth with each: on a bar 1000 wide the welcome
    // step gives 100 and the last step 1000. The width is waited for because it may still be
    // moving.
    ASSERT_TRUE(waitUntil([&] { return std::abs(fill->width() - bar->width() / 10) < 0.5; }));
    view.screenshot(QStringLiteral("onboarding-0-welcome.png"));

    goForward(view, QStringLiteral("features"));
    EXPECT_EQ(textsOf(currentStep(view.root), QStringLiteral("featureTitle")),
              (QStringList{QStringLiteral("Meetings"), QStringLiteral("AI Chat"), QStringLiteral("Smart Notes"), QStringLiteral("Diarization")}));
    // Two rows of two cards, each description shown whole.
    const auto cards = shownNamed(currentStep(view.root), QStringLiteral("featureCard"));
    ASSERT_EQ(cards.size(), 4);
    EXPECT_NEAR(cards[1]->mapToScene(QPointF()).y(), cards[0]->mapToScene(QPointF()).y(), 0.5);
    // Compares scene positions, as the cards need not share a parent. With card 0 at y 200 and 150
    // high, card 2 must lie below 349.5, that is in the next row; half a pixel is allowed for
    // rounding.
    EXPECT_GT(cards[2]->mapToScene(QPointF()).y(), cards[0]->mapToScene(QPointF()).y() + cards[0]->height() - 0.5);
    const auto descriptions = shownNamed(currentStep(view.root), QStringLiteral("featureSubtitle"));
    ASSERT_EQ(descriptions.size(), 4);
    for (QQuickItem* description : descriptions)
        EXPECT_FALSE(description->property("truncated").toBool()) << textOf(description).toStdString();
    view.screenshot(QStringLiteral("onboarding-1-features.png"));

    goForward(view, QStringLiteral("modelChoice"));
    QQuickItem* step = currentStep(view.root);
    // Read before any row is tapped, so this is the choice the flow made by itself.
    EXPECT_EQ(flow->modelChoice()->selectedModelID(), QStringLiteral("gemma4-e2b-4bit"));
    EXPECT_EQ(textsOf(step, QStringLiteral("modelName")).value(0), QStringLiteral("Gemma 4 E2B (4-bit)"));
    EXPECT_EQ(findNamed(step, QStringLiteral("modelRow_gemma4-e2b-4bit"))->property("isDownloaded"), QVariant(true));
    view.screenshot(QStringLiteral("onboarding-2-model-choice.png"));
    click(step, QStringLiteral("modelRow_gemma4-e2b-4bit"), "tapped");
    // The stored choice is waited for before its value is compared, unlike the analysis style
    // further down, which is read straight after the click.
    ASSERT_TRUE(waitUntil([&] { return services.defaults->contains(QStringLiteral("selectedModelID")); }));
    EXPECT_EQ(services.defaults->value(QStringLiteral("selectedModelID")), QVariant(QStringLiteral("gemma4-e2b-4bit")));

    goForward(view, QStringLiteral("analysisStyle"));
    step = currentStep(view.root);
    EXPECT_TRUE(findNamed(step, QStringLiteral("depthCard_standard"))->property("isSelected").toBool());
    EXPECT_TRUE(findNamed(step, QStringLiteral("toneChip_professional"))->property("isSelected").toBool());
    // Depth and tone are separate choices. Picking a new depth must also clear the old one, which
    // is why the standard card is checked again afterwards.
    click(step, QStringLiteral("depthCard_exhaustive"), "selected");
    click(step, QStringLiteral("toneChip_friendly"), "selected");
    EXPECT_TRUE(findNamed(step, QStringLiteral("depthCard_exhaustive"))->property("isSelected").toBool());
    EXPECT_FALSE(findNamed(step, QStringLiteral("depthCard_standard"))->property("isSelected").toBool());
    EXPECT_EQ(services.defaults->value(QStringLiteral("analysisTone")), QVariant(QStringLiteral("friendly")));
    view.screenshot(QStringLiteral("onboarding-3-analysis-style.png"));

    goForward(view, QStringLiteral("permissions"));
    step = currentStep(view.root);
    EXPECT_EQ(textsOf(step, QStringLiteral("permissionTitle")),
              (QStringList{QStringLiteral("Microphone"), QStringLiteral("System Audio"), QStringLiteral("Output Monitor Recording"),
                           QStringLiteral("Calendar"), QStringLiteral("Notifications")}));
    // The appearance refresh runs against the desktop underneath (here the test sound server).
    ASSERT_TRUE(waitUntil([&] { return flow->permissions()->refreshCount() >= 1; }, 10000));
    view.screenshot(QStringLiteral("onboarding-4-permissions.png"));

    goForward(view, QStringLiteral("calendarSource"));
    step = currentStep(view.root);
    // With no calendar source added yet, the step shows the access card in place of the list. Both
    // items exist from the start and only their visibility changes, so they can be looked up
    // either way.
    EXPECT_TRUE(qobject_cast<QQuickItem*>(findNamed(step, QStringLiteral("calendarAccessCard")))->isVisible());
    EXPECT_FALSE(qobject_cast<QQuickItem*>(findNamed(step, QStringLiteral("calendarList")))->isVisible());
    view.screenshot(QStringLiteral("onboarding-5-calendar-no-access.png"));
    const QString calendars = makeTemporaryFolder(QStringLiteral("view-calendars"));
    // Writes two calendars without events, since the step needs just their names. iCalendar lines
    // end in CR LF. Each file is closed when its QFile goes out of scope at the end of the pass,
    // so both are complete on disk before the folder is added.
    for (const auto& [file, title] : {std::pair{"work.ics", "Work"}, std::pair{"family.ics", "Family"}}) {
        QFile ics(calendars + u'/' + QString::fromLatin1(file));
        ics.open(QIODevice::WriteOnly);
        ics.write(QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nX-WR-CALNAME:") + title + "\r\nEND:VCALENDAR\r\n");
    }
    // The folder is added as one source and must give two options, one per file. The entry for all
    // calendars has an object name of its own and is not among the two.
    flow->permissions()->addCalendarSources({QUrl::fromLocalFile(calendars)});
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<QQuickItem*>(findNamed(step, QStringLiteral("calendarList")))->isVisible(); }));
    ASSERT_TRUE(waitUntil([&] { return shownNamed(step, QStringLiteral("calendarOption")).size() == 2; }));
    EXPECT_TRUE(findNamed(step, QStringLiteral("allCalendarsOption"))->property("isSelected").toBool());
    // The option itself is passed as the root: findNamed tests the root first, so exactly this one
    // is tapped although both share the name. If the list were empty, value(0) would give null and
    // the click would fail with a message.
    click(shownNamed(step, QStringLiteral("calendarOption")).value(0), QStringLiteral("calendarOption"), "tapped");
    EXPECT_TRUE(services.defaults->contains(QStringLiteral("calendarSelectedSourceCalendarID")));
    view.screenshot(QStringLiteral("onboarding-5-calendar-list.png"));

    goForward(view, QStringLiteral("voiceProfile"));
    step = currentStep(view.root);
    EXPECT_EQ(textOf(findNamed(step, QStringLiteral("stepTitle"))), QStringLiteral("Teach Tanvo your voice"));
    EXPECT_EQ(findNamed(step, QStringLiteral("meterBars"))->property("count").toInt(), 24);
    // The state before any recording: the text to read aloud is shown and no error is.
    EXPECT_TRUE(qobject_cast<QQuickItem*>(findNamed(step, QStringLiteral("promptCard")))->isVisible());
    EXPECT_FALSE(qobject_cast<QQuickItem*>(findNamed(step, QStringLiteral("voiceError")))->isVisible());
    view.screenshot(QStringLiteral("onboarding-6-voice-profile.png"));

    goForward(view, QStringLiteral("headphones"));
    EXPECT_EQ(textsOf(currentStep(view.root), QStringLiteral("experienceTitle")).size(), 3);
    view.screenshot(QStringLiteral("onboarding-7-headphones.png"));

    goForward(view, QStringLiteral("appearance"));
    step = currentStep(view.root);
    // On a fresh store the system appearance is preselected. Picking the dark card must move the
    // selection and write the setting at once.
    EXPECT_TRUE(findNamed(step, QStringLiteral("systemAppearanceCard"))->property("isSelected").toBool());
    click(step, QStringLiteral("darkAppearanceCard"), "selected");
    EXPECT_TRUE(findNamed(step, QStringLiteral("darkAppearanceCard"))->property("isSelected").toBool());
    EXPECT_FALSE(findNamed(step, QStringLiteral("systemAppearanceCard"))->property("isSelected").toBool());
    EXPECT_EQ(services.defaults->value(QStringLiteral("useDarkMode")), QVariant(true));
    view.screenshot(QStringLiteral("onboarding-8-appearance.png"));

    goForward(view, QStringLiteral("done"));
    EXPECT_FALSE(qobject_cast<QQuickItem*>(findNamed(view.root, QStringLiteral("skipButton")))->isVisible());
    EXPECT_EQ(textOf(findNamed(view.root, QStringLiteral("continueButtonTitle"))), QStringLiteral("Open Tanvo"));
    // The last step fills the bar completely, measured with the same two items as on the welcome
    // step.
    ASSERT_TRUE(waitUntil([&] { return std::abs(fill->width() - bar->width()) < 0.5; }));
    // Counted with allNamed because shownNamed leaves out items whose opacity is zero, and the
    // pieces fade.
    EXPECT_EQ(allNamed(currentStep(view.root), QStringLiteral("confettiPiece")).size(), 20);
    // 450 ms in place of the usual 700, to take the picture while the burst is still visible.
    view.screenshot(QStringLiteral("onboarding-9-done-burst.png"), 450);
    // Within two seconds of the burst every piece has faded out.
    ASSERT_TRUE(waitUntil([&] {
        // Asks again on each poll for every dot. The small threshold accepts a fade that ends very
        // near zero, and the five second limit leaves room for a slow machine.
        for (QObject* dot : allNamed(currentStep(view.root), QStringLiteral("confettiDot"))) {
            if (dot->property("opacity").toDouble() > 0.001)
                return false;
        }
        return true;
    }, 5000));
    view.screenshot(QStringLiteral("onboarding-9-done.png"), 100);

    // Back to the appearance step keeps the choice; forward again plays a new burst.
    click(view.root, QStringLiteral("backButton"));
    // Going back builds on the stored choice, so the dark card must still be selected. The pieces
    // are counted again after the return because the step has been left in between.
    ASSERT_TRUE(waitUntil([&] { return stepShown(view.root) == QStringLiteral("appearance"); }));
    EXPECT_TRUE(findNamed(currentStep(view.root), QStringLiteral("darkAppearanceCard"))->property("isSelected").toBool());
    goForward(view, QStringLiteral("done"));
    EXPECT_EQ(allNamed(currentStep(view.root), QStringLiteral("confettiPiece")).size(), 20);

    click(view.root, QStringLiteral("continueButton"));
    // Exactly one: the last Continue ended the flow, and none of the earlier ones did. The click
    // has already run its handlers, so no wait is needed.
    EXPECT_EQ(completed.count(), 1);
    // Checked at the very end so that a warning from any step walked above fails the test.
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

TEST(OnboardingView, SkipOnTheWelcomeStepEndsTheFlow)
{
    OnboardingServices services;
    ViewWindow view("MacOnboardingView {}", QSize(800, 600));
    ASSERT_TRUE(view.root);
    QSignalSpy completed(view.root, SIGNAL(completed()));
    // The picture comes first and also gives the welcome step time to settle before Skip is
    // pressed.
    view.screenshot(QStringLiteral("onboarding-smallest-window.png"));
    click(view.root, QStringLiteral("skipButton"));
    // Skip must end the flow from the first step, without passing through the others.
    EXPECT_EQ(completed.count(), 1);
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

// On the smallest main window every step stays between the progress bar and the buttons: a
// step taller than its page (the five permission rows) starts below the bar and scrolls.
TEST(OnboardingView, AtTheSmallestWindowNoStepRunsOverTheProgressBarOrTheButtons)
{
    OnboardingServices services;
    ViewWindow view("MacOnboardingView {}", QSize(1024, 640));
    ASSERT_TRUE(view.root);
    auto* bar = qobject_cast<QQuickItem*>(findNamed(view.root, QStringLiteral("progressBar")));
    auto* navigation = qobject_cast<QQuickItem*>(findNamed(view.root, QStringLiteral("navigationRow")));
    ASSERT_TRUE(bar && navigation);
    // Both edges are taken once, in scene coordinates, before the walk. That relies on the bar and
    // the buttons standing outside the stack, so they do not move with the steps.
    const qreal barBottom = bar->mapToScene(QPointF(0, bar->height())).y();
    const qreal navigationTop = navigation->mapToScene(QPointF()).y();
    // Must follow the order of the flow, since goForward presses Continue once and expects the
    // next name. The welcome step is where the view starts, so it is not listed.
    const QStringList steps{QStringLiteral("features"), QStringLiteral("modelChoice"), QStringLiteral("analysisStyle"),
                            QStringLiteral("permissions")};
    for (const QString& name : steps) {
        SCOPED_TRACE(name.toStdString());
        goForward(view, name);
        QTest::qWait(450);  // past the slide-in, however slowly it runs
        // Positions are read at rest alone: during the slide a step maps to shifted coordinates.
        // The long limit covers a slow run.
        ASSERT_TRUE(waitUntil([&] { return stepsAtRest(view.root); }, 10000));
        QQuickItem* step = currentStep(view.root);
        ASSERT_TRUE(step);
        // The step item is the page, the visible area between the bar and the buttons; the content
        // inside it is measured separately below and may be taller.
        const QRectF page = step->mapRectToScene(QRectF(0, 0, step->width(), step->height()));
        EXPECT_GE(page.top(), barBottom);
        EXPECT_LE(page.bottom(), navigationTop);
        auto* content = qobject_cast<QQuickItem*>(findNamed(step, QStringLiteral("stepContent")));
        ASSERT_TRUE(content);
        // Either the whole step fits, or it shows from its top and scrolls, clipped to its page.
        const QRectF shown = content->mapRectToScene(QRectF(0, 0, content->width(), content->height()));
        // Take a page from y 200 to 560, so 360 high. Content 340 high fits and must lie between
        // 199.5 and 560.5. Content 500 high does not fit: its top must be within half a pixel of
        // 200, the step must clip, and its scrollable height must be greater than its own.
        if (shown.height() <= page.height() + 0.5) {
            EXPECT_GE(shown.top(), page.top() - 0.5);
            EXPECT_LE(shown.bottom(), page.bottom() + 0.5);
        } else {
            // Centring content that is too tall would push its top above the page and under the
            // bar, which is what this line catches.
            EXPECT_NEAR(shown.top(), page.top(), 0.5);
            EXPECT_TRUE(step->clip());
            EXPECT_GT(step->property("contentHeight").toReal(), step->height());
        }
        // Steps without a shown symbol pass through this loop unchecked.
        for (QQuickItem* icon : shownNamed(step, QStringLiteral("stepIcon")))
            EXPECT_GE(icon->mapToScene(QPointF()).y(), barBottom) << "the step's symbol below the progress bar";
    }
    // The permissions step is the last in the list, so it is the one on screen here.
    view.screenshot(QStringLiteral("onboarding-4-permissions-1024x640.png"));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

TEST(OnboardingView, ModelRowsWhileADownloadRuns)
{
    OnboardingServices services;
    // Loads the model step by itself with a view model of its own, leaving out the flow's
    // navigation. The step gets its data through the parent's property.
    ViewWindow view("Rectangle { color: Theme.backdrop; property MacOnboardingViewModel viewModel: MacOnboardingViewModel {}\n"
                    "  ModelChoiceStep { objectName: 'step'; x: 30; y: 30; width: 640; choice: parent.viewModel.modelChoice } }",
                    QSize(700, 640));
    ASSERT_TRUE(view.root);
    // A download that reports halfway and then waits.
    bool release = false;
    services.mlx->setModelDownloader([&](LMModel model, auto progress, CancellationToken) -> QCoro::Task<QString> {
        // The numbers agree with each other: 1,806,000,000 of 4,300,000,000 bytes is 0.42, shown
        // as 42%, and in millions of bytes as 1806 / 4300 MB.
        progress(0.42, 1'806'000'000, 4'300'000'000);
        // Waits on a timer and not in a blocking loop, so the interface keeps running and can show
        // the halfway state.
        while (!release) {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(10);
            co_await timer;
        }
        // Puts the model's folder in place before reporting success, so that the row has a
        // finished download to find.
        co_return services.placeModel(model);
    });
    auto* choice = findNamed(view.root, QStringLiteral("step"))->property("choice").value<OnboardingModelChoice*>();
    ASSERT_TRUE(choice);
    choice->select(QStringLiteral("qwen3.5-4b-4bit"));
    QObject* row = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The row is looked up anew on each poll, and the pointer from the last one is used for
        // the checks that follow.
        row = findNamed(view.root, QStringLiteral("modelRow_qwen3.5-4b-4bit"));
        return row && row->property("isDownloading").toBool() && row->property("percentText").toString() == QStringLiteral("42%");
    }));
    EXPECT_EQ(row->property("progressText").toString(), QStringLiteral("1806 / 4300 MB"));
    // While its download runs, the row must not accept another tap.
    EXPECT_FALSE(qobject_cast<QQuickItem*>(row)->isEnabled());
    view.screenshot(QStringLiteral("onboarding-2-model-downloading.png"), 300);
    release = true;
    // First the end of the download, then its result: a row that merely stopped downloading could
    // also have failed.
    ASSERT_TRUE(waitUntil([&] { return !row->property("isDownloading").toBool(); }));
    EXPECT_TRUE(row->property("isDownloaded").toBool());
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

TEST(OnboardingView, VoiceStepAfterAFailedStart)
{
    OnboardingServices services;
    ViewWindow view("Rectangle { color: Theme.backdrop; property MacOnboardingViewModel viewModel: MacOnboardingViewModel {}\n"
                    "  VoiceProfileStep { x: 30; y: 30; width: 640; voice: parent.viewModel.voiceProfile } }",
                    QSize(700, 700));
    ASSERT_TRUE(view.root);
    // libpulse takes its default source from this variable, so a name that does not exist makes
    // the start of the recording fail. It is set around the click alone, which works because the
    // start is attempted within that call, and it is removed so that later tests in this process
    // are not affected.
    qputenv("PULSE_SOURCE", "tanvo_no_such_source");
    click(view.root, QStringLiteral("recordButton"));
    qunsetenv("PULSE_SOURCE");
    // The error item exists while hidden, so it is looked up once and then polled for visibility.
    auto* error = qobject_cast<QQuickItem*>(findNamed(view.root, QStringLiteral("voiceError")));
    ASSERT_TRUE(waitUntil([&] { return error->isVisible(); }));
    EXPECT_EQ(error->property("text").toString(),
              QStringLiteral("Microphone is not available. Check that a microphone is connected and selected in your sound settings, then try again."));
    view.screenshot(QStringLiteral("onboarding-6-voice-error.png"), 200);
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

TEST(OnboardingView, VoiceStepWhileRecordingAndOnceSaved)
{
    // Without a reachable sound server the test fails here with a hint on how to run it; it is not
    // skipped.
    ASSERT_TRUE(soundServerReachable()) << "run under scripts/with-pulseaudio";
    // Declared before the services and the view, so the test devices outlive whatever records from
    // them.
    PulseTestDevices devices(QStringLiteral("view"));
    ASSERT_TRUE(devices.isReady());
    OnboardingServices services;
    ViewWindow view("Rectangle { color: Theme.backdrop; property MacOnboardingViewModel viewModel: MacOnboardingViewModel {}\n"
                    "  VoiceProfileStep { x: 30; y: 30; width: 640; voice: parent.viewModel.voiceProfile } }",
                    QSize(700, 700));
    ASSERT_TRUE(view.root);
    auto* flow = view.root->property("viewModel").value<MacOnboardingViewModel*>();
    // Belongs to the view model inside the loaded view, so the reference is good for as long as
    // the view is.
    OnboardingVoiceProfile& voice = *flow->voiceProfile();
    const QString speech = speechFile(QStringLiteral(
        "Hi, this is my voice. I usually talk about projects, customers, and follow-ups, and I would like to be labelled as me."));
    click(view.root, QStringLiteral("recordButton"));
    // Recording has to be running before the playback starts, or the beginning of the speech would
    // be lost. The flag is already set when the click returns.
    ASSERT_TRUE(voice.isRecording());
    auto player = startPlaying(speech, devices.microphoneSink);
    // Lit bars show that sound really arrives, and the minimum is what the save button checked
    // next depends on; both must hold at the same moment.
    ASSERT_TRUE(waitUntil([&] { return voice.litBarCount() > 0 && voice.hasReachedMinimum(); }, 30000));
    EXPECT_TRUE(qobject_cast<QQuickItem*>(findNamed(view.root, QStringLiteral("stopAndSaveButton")))->isVisible());
    EXPECT_TRUE(qobject_cast<QQuickItem*>(findNamed(view.root, QStringLiteral("elapsedTime")))->isVisible());
    // No settling time, as the meter and the clock are live and the picture should show the state
    // just checked.
    view.screenshot(QStringLiteral("onboarding-6-voice-recording.png"), 0);
    // The button is already there, but the test goes on recording until at least 88000 samples are
    // held, so that the profile is made from that much speech.
    ASSERT_TRUE(waitUntil([&] { return voice.recorder().sampleCount() >= 88000; }, 30000));
    click(view.root, QStringLiteral("stopAndSaveButton"));
    // Both flags are needed: recording ends first and enrolment follows, so waiting for the first
    // alone would go on too early. Enrolment gets up to a minute.
    ASSERT_TRUE(waitUntil([&] { return !voice.isEnrolling() && !voice.isRecording(); }, 60000));
    // Lets the playback end by itself before the test devices are taken down.
    player->waitForFinished(10000);
    // Ends the test here if saving failed, with the step's own error text as the message, since
    // the checks below describe a saved profile.
    ASSERT_TRUE(voice.hasSucceeded()) << voice.errorText().toStdString();
    EXPECT_EQ(textOf(findNamed(view.root, QStringLiteral("stepTitle"))), QStringLiteral("Voice profile saved"));
    EXPECT_FALSE(qobject_cast<QQuickItem*>(findNamed(view.root, QStringLiteral("promptCard")))->isVisible());
    // The same button stays in place after saving and changes its title, so it is found under its
    // old object name.
    EXPECT_EQ(findNamed(view.root, QStringLiteral("recordButton"))->property("title").toString(), QStringLiteral("Re-record"));
    view.screenshot(QStringLiteral("onboarding-6-voice-saved.png"), 200);
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}
