// The first-run flow and the terms screen worked from the keyboard alone, in a window that rings
// the focus as the application's windows do: every control of every step and of the terms
// footer is reached with Tab, ringed, and does what a click does on Space, Return and Enter
// alike; the model list moves its highlight with the arrows and chooses only on Return, Enter
// or Space. Each row of a table names a control, the step it is on, how to set its state back
// and what one press of a key does; to add a control, add a row.

#include "OnboardingTestSupport.h"

#include "ai/ModelCatalogue.h"
#include "views/onboarding/MacTermsAcceptanceViewModel.h"
#include "views/onboarding/OnboardingModelChoice.h"
#include "views/shared/ButtonKeys.h"

#include <QQmlExtensionPlugin>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_OnboardingPlugin)

using namespace tanvo;
using namespace tanvo::test;

namespace {

// The screen under test with the ring the application's windows lay over themselves.
QByteArray ringed(const QByteArray& screen)
{
    return "Item {\n  id: holder\n  " + screen + " { objectName: 'screen'; anchors.fill: parent }\n"
           "  KeyboardFocusRing { parent: holder.Window.contentItem }\n}";
}

// A control by its name, or by a path of names ("microphoneRow/permissionButton"), among the
// items shown.
QQuickItem* shownControl(QQuickItem* root, const QString& path)
{
    QQuickItem* at = root;
    for (const QString& name : path.split(u'/')) {
        const QList<QQuickItem*> shown = shownNamed(at, name);
        if (shown.isEmpty())
            return nullptr;
        at = shown.first();
    }
    return at;
}

// Presses Tab until `control` has the focus (at most once round every stop of the screen).
bool tabTo(QQuickWindow& window, QQuickItem* control)
{
    for (int presses = 0; presses < 40 && !control->hasActiveFocus(); ++presses)
        QTest::keyClick(&window, Qt::Key_Tab);
    return control->hasActiveFocus();
}

QQuickItem* ringTarget(QQuickWindow& window)
{
    QObject* ring = findNamed(window.contentItem(), QStringLiteral("keyboardFocusRing"));
    auto* item = qobject_cast<QQuickItem*>(ring);
    return item && item->isVisible() ? ring->property("target").value<QQuickItem*>() : nullptr;
}

struct KeyCase {
    const char* name;
    // The step of the flow the control is on (the terms screen has none).
    int step;
    const char* control;
    // Puts what the control changes back where a press is seen.
    std::function<void()> reset;
    // Whether one press did what a click does.
    std::function<bool()> acted;
};

struct PressedKey {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};
const PressedKey pressedKeys[] = {
    {"Space", Qt::Key_Space, Qt::NoModifier},
    {"Return", Qt::Key_Return, Qt::NoModifier},
    {"Enter", Qt::Key_Enter, Qt::KeypadModifier},
};

// Every row, with every key: Tab reaches the control and rings it, and the key acts on it.
// `show` puts the screen on the row's step.
void pressEachKeyOnEachControl(ViewWindow& view, const std::vector<KeyCase>& cases, const std::function<void(int)>& show)
{
    view.window.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view.window));
    for (const KeyCase& each : cases) {
        SCOPED_TRACE(each.name);
        show(each.step);
        for (const PressedKey& key : pressedKeys) {
            SCOPED_TRACE(key.name);
            each.reset();
            QQuickItem* control = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (control = shownControl(view.root, QString::fromLatin1(each.control))) != nullptr; }));
            ASSERT_TRUE(tabTo(view.window, control)) << "Tab never reached it";
            EXPECT_TRUE(waitUntil([&] { return ringTarget(view.window) == control; }, 3000)) << "no ring around it";
            ASSERT_FALSE(each.acted()) << "it acted before the key";
            QTest::keyClick(&view.window, key.key, key.modifiers);
            EXPECT_TRUE(waitUntil([&] { return each.acted(); }, 5000)) << "the key did nothing";
        }
    }
}

// The content of the step on screen, once the stack's slide has ended.
bool stepShownAtRest(QQuickItem* root, int step, const MacOnboardingViewModel& flow)
{
    QObject* stack = findNamed(root, QStringLiteral("stepStack"));
    auto* current = stack ? stack->property("currentItem").value<QQuickItem*>() : nullptr;
    return current && !stack->property("busy").toBool() && current->property("stepName").toString() == flow.stepName()
           && flow.currentStep() == step;
}

}  // namespace

// Every control of every step, by keys: the navigation row, the analysis choices and switch, a
// permission's button (the calendar's, which opens the file dialog), the calendar step's file button, the voice step's record button and the
// appearance cards. They were items with tap handlers and mouse areas, which Tab passes by and
// no key reaches.
TEST(OnboardingKeys, EveryControlOfEveryStepTakesTabShowsItAndActsOnSpaceReturnAndEnter)
{
    ButtonKeys::install();
    OnboardingServices services;
    // The voice step's recorder finds no source, so a press shows why at once.
    qputenv("PULSE_SOURCE", "tanvo_no_such_source");
    ViewWindow view(ringed("MacOnboardingView"), QSize(1100, 800));
    ASSERT_TRUE(view.root);
    auto* screen = qobject_cast<QQuickItem*>(findNamed(view.root, QStringLiteral("screen")));
    auto* flow = screen->property("viewModel").value<MacOnboardingViewModel*>();
    ASSERT_TRUE(flow);
    QSignalSpy completed(screen, SIGNAL(completed()));
    QSignalSpy voiceStates(flow->voiceProfile(), &OnboardingVoiceProfile::stateChanged);
    const auto calendarDialog = [&] { return findNamed(view.root, QStringLiteral("calendarDialog")); };
    // The calendar file dialog a row opened, which keeps the keyboard while it is open.
    const auto closeCalendarDialog = [&] {
        if (QObject* dialog = calendarDialog()) {
            QMetaObject::invokeMethod(dialog, "close");
            ASSERT_TRUE(waitUntil([&] { return !dialog->property("visible").toBool(); }));
        }
    };
    const auto goTo = [&](int step) {
        closeCalendarDialog();
        while (flow->currentStep() < step)
            flow->goForward();
        while (flow->currentStep() > step)
            flow->goBack();
        ASSERT_TRUE(waitUntil([&] { return stepShownAtRest(view.root, step, *flow); }));
    };
    const std::vector<KeyCase> cases{
        {"Continue", 0, "continueButton", [&] { goTo(0); }, [&] { return flow->currentStep() == 1; }},
        {"Back", 1, "backButton", [&] { goTo(1); }, [&] { return flow->currentStep() == 0; }},
        {"Skip", 0, "skipButton", [&] { goTo(0); completed.clear(); }, [&] { return completed.count() == 1; }},
        {"a depth card", 3, "depthCard_detailed", [&] { flow->setAnalysisDepthRaw(QStringLiteral("standard")); },
         [&] { return flow->analysisDepthRaw() == u"detailed"; }},
        {"a tone chip", 3, "toneChip_casual", [&] { flow->setAnalysisToneRaw(QStringLiteral("professional")); },
         [&] { return flow->analysisToneRaw() == u"casual"; }},
        {"the implicit tasks switch", 3, "inferImplicitToggle", [&] { flow->setAnalysisInferImplicit(true); },
         [&] { return !flow->analysisInferImplicit(); }},
        {"a permission's button", 4, "calendarRow/permissionButton", closeCalendarDialog,
         [&] { return calendarDialog()->property("visible").toBool(); }},
        {"Add Calendar Files…", 5, "grantCalendarButton", closeCalendarDialog,
         [&] { return calendarDialog()->property("visible").toBool(); }},
        {"record", 6, "recordButton", [&] { voiceStates.clear(); },
         [&] { return !voiceStates.isEmpty() && !flow->voiceProfile()->errorText().isEmpty(); }},
        {"the dark appearance", 8, "darkAppearanceCard", [&] { flow->setUseDarkMode(false); }, [&] { return flow->useDarkMode(); }},
        {"the system appearance", 8, "systemAppearanceCard", [&] { flow->setUseDarkMode(true); }, [&] { return !flow->useDarkMode(); }},
        {"Open Tanvo", 9, "continueButton", [&] { goTo(9); completed.clear(); }, [&] { return completed.count() == 1; }},
    };
    pressEachKeyOnEachControl(view, cases, goTo);
    closeCalendarDialog();
    qunsetenv("PULSE_SOURCE");
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

// The terms footer by keys: the agreement, the link, "Decline & Quit" and "I Agree & Continue",
// which Tab passes by until the box is ticked.
TEST(OnboardingKeys, TheTermsFooterTakesTabShowsItAndActsOnSpaceReturnAndEnter)
{
    ButtonKeys::install();
    OnboardingServices services;
    ViewWindow view(ringed("MacTermsAcceptanceView"), QSize(1100, 800));
    ASSERT_TRUE(view.root);
    auto* screen = qobject_cast<QQuickItem*>(findNamed(view.root, QStringLiteral("screen")));
    auto* terms = screen->property("viewModel").value<MacTermsAcceptanceViewModel*>();
    ASSERT_TRUE(terms);
    QSignalSpy accepted(screen, SIGNAL(accepted()));
    QSignalSpy declined(screen, SIGNAL(declined()));
    int pagesOpened = 0;
    terms->setURLOpener([&](const QUrl&) { ++pagesOpened; });
    const auto agree = [&](bool agreed) {
        if (terms->hasAgreed() != agreed)
            terms->toggleAgreement();
    };

    // Unticked, Tab goes round every stop of the screen without reaching the dimmed button.
    view.window.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view.window));
    auto* acceptButton = qobject_cast<QQuickItem*>(findNamed(view.root, QStringLiteral("acceptButton")));
    ASSERT_TRUE(acceptButton);
    for (int presses = 0; presses < 12; ++presses) {
        QTest::keyClick(&view.window, Qt::Key_Tab);
        EXPECT_FALSE(acceptButton->hasActiveFocus()) << "Tab reached the dimmed button";
    }

    const std::vector<KeyCase> cases{
        {"the agreement", 0, "agreementCheckbox", [&] { agree(false); }, [&] { return terms->hasAgreed(); }},
        {"the terms link", 0, "termsLink", [&] { pagesOpened = 0; }, [&] { return pagesOpened == 1; }},
        {"Decline & Quit", 0, "declineButton", [&] { declined.clear(); }, [&] { return declined.count() == 1; }},
        {"I Agree & Continue", 0, "acceptButton", [&] { agree(true); accepted.clear(); }, [&] { return accepted.count() == 1; }},
    };
    pressEachKeyOnEachControl(view, cases, [](int) {});
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

// The model list is one stop of Tab whose arrow, Home and End keys move the highlight without
// starting anything, outlined on the row it is on; Return, Enter or Space chooses the highlighted
// model as a tap does. Before, every arrow chose the row under it and started its download, so
// one Down from the preselected row began a 5 GB download.
TEST(OnboardingKeys, ArrowsMoveTheModelHighlightAndReturnEnterOrSpaceChoosesIt)
{
    OnboardingServices services;
    ViewWindow view(ringed("MacOnboardingView"), QSize(1100, 800));
    ASSERT_TRUE(view.root);
    auto* flow = findNamed(view.root, QStringLiteral("screen"))->property("viewModel").value<MacOnboardingViewModel*>();
    ASSERT_TRUE(flow);
    OnboardingModelChoice& choice = *flow->modelChoice();
    // Every offered model lies on disk, so a choice loads it from there and writes the setting.
    for (const LMModel& model : choice.models())
        services.placeModel(model);
    int downloads = 0;
    services.mlx->setModelDownloader([&](LMModel model, auto, CancellationToken) -> QCoro::Task<QString> {
        ++downloads;
        co_return services.placeModel(model);
    });
    flow->goForward();
    flow->goForward();
    ASSERT_TRUE(waitUntil([&] { return stepShownAtRest(view.root, 2, *flow); }));
    view.window.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view.window));
    auto* list = qobject_cast<QQuickItem*>(findNamed(view.root, QStringLiteral("modelList")));
    ASSERT_TRUE(list);
    ASSERT_TRUE(tabTo(view.window, list));
    EXPECT_TRUE(waitUntil([&] { return ringTarget(view.window) == list; }));

    const QList<LMModel>& models = choice.models();
    ASSERT_GE(models.size(), 4);
    const auto outlined = [&] {
        QStringList rows;
        for (const LMModel& model : models) {
            QObject* row = findNamed(list, QStringLiteral("modelRow_") + model.id);
            if (row && row->property("showsKeyboardHighlight").toBool())
                rows << model.id;
        }
        return rows;
    };
    const auto chosenSetting = [&] { return services.defaults->value(QString::fromLatin1(OnboardingModelChoice::selectedModelKey)).toString(); };
    EXPECT_EQ(choice.selectedModelID(), models[0].id) << "the recommended row is highlighted first";
    EXPECT_TRUE(waitUntil([&] { return outlined() == QStringList{models[0].id}; }));

    struct Move {
        Qt::Key key;
        int row;
    };
    for (const Move& move : {Move{Qt::Key_Down, 1}, Move{Qt::Key_Down, 2}, Move{Qt::Key_Up, 1}, Move{Qt::Key_End, int(models.size()) - 1},
                             Move{Qt::Key_Home, 0}, Move{Qt::Key_Down, 1}}) {
        SCOPED_TRACE(QKeySequence(move.key).toString().toStdString());
        QTest::keyClick(&view.window, move.key);
        EXPECT_EQ(choice.selectedModelID(), models[move.row].id);
        EXPECT_TRUE(waitUntil([&] { return outlined() == QStringList{models[move.row].id}; }));
        EXPECT_TRUE(!services.mlx->downloadingModelID()) << "an arrow started a load";
        EXPECT_TRUE(chosenSetting().isEmpty()) << "an arrow chose the model";
    }
    EXPECT_EQ(downloads, 0);

    // Each key chooses the highlighted row: its model loads and becomes the setting.
    struct Choice {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int row;
    };
    for (const Choice& each : {Choice{"Return", Qt::Key_Return, Qt::NoModifier, 1}, Choice{"Enter", Qt::Key_Enter, Qt::KeypadModifier, 2},
                               Choice{"Space", Qt::Key_Space, Qt::NoModifier, 3}}) {
        SCOPED_TRACE(each.name);
        while (choice.selectedModelID() != models[each.row].id)
            QTest::keyClick(&view.window, Qt::Key_Down);
        QTest::keyClick(&view.window, each.key, each.modifiers);
        EXPECT_TRUE(waitUntil([&] { return chosenSetting() == models[each.row].id; })) << chosenSetting().toStdString();
        EXPECT_TRUE(waitUntil([&] { return !services.mlx->downloadingModelID(); }));
        EXPECT_TRUE(list->hasActiveFocus());
    }
    EXPECT_EQ(downloads, 0) << "the models on disk were read from there";
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}
