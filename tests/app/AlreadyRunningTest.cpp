// The second start's window when the running Tanvo does not answer, as the user meets it: with
// the running process known it offers to end it, and says what that costs; without, it offers
// only to close. The user's button decides what the start does next.

#include "WindowUserSupport.h"

#include "app/AlreadyRunning.h"

#include <QQmlExtensionPlugin>
#include <QTimer>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Tanvo_AppPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)

using namespace tanvo;

TEST(AlreadyRunning, TheWindowOffersToEndARunningTanvoThatDoesNotAnswer)
{
    struct Case {
        const char* name;
        std::optional<qint64> process;
        QStringList files;
        const char* button;
        bool ends;
        bool offersEnd;
    } cases[] = {
        {"ended at the user's word", 4242, {}, "alreadyRunningEnd", true, true},
        {"left running", 4242, {QStringLiteral("/tmp/a.meetingclip")}, "alreadyRunningOK", false, true},
        {"no process known", std::nullopt, {}, "alreadyRunningOK", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool endOffered = false;
        QString informative;
        test::pressWhenShown(QStringLiteral("alreadyRunning"), QString::fromLatin1(c.button), [&](QQuickWindow* window) {
            auto* end = window->findChild<QQuickItem*>(QStringLiteral("alreadyRunningEnd"));
            endOffered = end && end->isVisible();
            if (auto* text = window->findChild<QQuickItem*>(QStringLiteral("alreadyRunningInformative")))
                informative = text->property("text").toString();
            test::saveScreenshot(window, QStringLiteral("already-running-%1.png").arg(c.offersEnd ? QStringLiteral("end") : QStringLiteral("plain")));
        });
        EXPECT_EQ(AlreadyRunning::ask(c.files, c.process), c.ends);
        EXPECT_EQ(endOffered, c.offersEnd);
        EXPECT_TRUE(informative.contains(QStringLiteral("still closing after a quit"))) << informative.toStdString();
        EXPECT_EQ(informative.contains(QStringLiteral("you can end it and start Tanvo here; anything it has not saved is lost")),
                  c.offersEnd);
        EXPECT_EQ(informative.contains(QStringLiteral("The files were not opened.")), !c.files.isEmpty());
        EXPECT_FALSE(informative.contains(QStringLiteral("tray icon first")));
    }
    // Escape, with nothing clicked first, closes it as "OK" does: the running Tanvo is left.
    test::pressKeyWhenShown(QStringLiteral("alreadyRunning"), Qt::Key_Escape);
    // Should Escape leave it open, the window is closed after a generous while, and that is the
    // failure.
    bool leftOpen = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        for (QWindow* window : QGuiApplication::topLevelWindows())
            if (window->objectName() == QStringLiteral("alreadyRunning") && window->isVisible()) {
                leftOpen = true;
                window->close();
            }
    });
    guard.start(20000);
    EXPECT_FALSE(AlreadyRunning::ask({}, 4242));
    EXPECT_FALSE(leftOpen) << "Escape left the window open";
}
