/*
 * Exercises a notification hub keyed by name: observers register under a string, optionally tied
 * to a context object, and a post runs the matching ones with a variant map before it returns. A
 * subscription ends through its token or with its context. The later tests cover the queue: after
 * awaitMainWindow, posts of main-window names are held until mainWindowListening hands them to the
 * observers registered by then, or until the wait is cancelled.
 */
#include "platform/AppNotificationCenter.h"

#include <QObject>

#include <gtest/gtest.h>

#include <memory>

using tanvo::AppNotificationCenter;

TEST(AppNotificationCenter, ObserversRunInOrderWithTheUserInfoAndEndWithTheirContext)
{
    AppNotificationCenter center;
    QStringList calls;
    auto context = std::make_unique<QObject>();
    center.addObserver(QStringLiteral("macNewMeeting"), context.get(), [&](const QVariantMap& info) {
        calls << QStringLiteral("first:") + info.value(QStringLiteral("meetingID")).toString();
    });
    // With no context, nothing but the token can end this observer before the centre itself goes.
    const int token = center.addObserver(QStringLiteral("macNewMeeting"), nullptr, [&](const QVariantMap&) { calls << QStringLiteral("second"); });
    center.addObserver(QStringLiteral("macNewNote"), nullptr, [&](const QVariantMap&) { calls << QStringLiteral("note"); });

    center.post(QStringLiteral("macNewMeeting"), {{QStringLiteral("meetingID"), QStringLiteral("A")}});
    EXPECT_EQ(calls, (QStringList{"first:A", "second"}));

    calls.clear();
    // Each observer is ended its own way, the first by its context and the second by its token. No
    // event loop runs before the next post, so both must take effect at once.
    context.reset();
    center.removeObserver(token);
    center.post(QStringLiteral("macNewMeeting"));
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(center.observerCount(QStringLiteral("macNewMeeting")), 0);
}

TEST(AppNotificationCenter, AContextOwnedByTheCentreEndsWithItWithoutReachingItsSubscriptions)
{
    // The centre's children go after its own members: their end must not touch the
    // subscriptions any more (the sanitizer build sees the call into the destroyed centre).
    auto* center = new AppNotificationCenter;
    auto* context = new QObject(center);
    QObject::connect(context, &QObject::destroyed, [] {});
    center->addObserver(QStringLiteral("macNewMeeting"), context, [](const QVariantMap&) {});
    center->addObserver(QStringLiteral("macNewNote"), context, [](const QVariantMap&) {});
    // The centre as its own context, with one subscription already ended.
    center->addObserver(QStringLiteral("macNewChat"), center, [](const QVariantMap&) {});
    // The inner call registers a second subscription and its token goes straight to the removal,
    // so the count goes from 2 back to 1.
    center->removeObserver(center->addObserver(QStringLiteral("macNewChat"), center, [](const QVariantMap&) {}));
    EXPECT_EQ(center->observerCount(QStringLiteral("macNewChat")), 1);
    delete center;
}

TEST(AppNotificationCenter, AnObserverMayUnsubscribeAnotherWhileRunning)
{
    AppNotificationCenter center;
    int secondRuns = 0;
    // Captured by reference, because the first observer is registered before this token exists; by
    // the time of the post it holds the real value.
    int secondToken = 0;
    center.addObserver(QStringLiteral("x"), nullptr, [&](const QVariantMap&) { center.removeObserver(secondToken); });
    secondToken = center.addObserver(QStringLiteral("x"), nullptr, [&](const QVariantMap&) { ++secondRuns; });
    // The first observer runs first and removes the second within the same post, so a subscription
    // must still be live when its turn comes.
    center.post(QStringLiteral("x"));
    EXPECT_EQ(secondRuns, 0);
}

TEST(AppNotificationCenter, WithoutAnObserverAPostIsLost)
{
    AppNotificationCenter center;
    center.post(QStringLiteral("macNewChat"));
    int runs = 0;
    center.addObserver(QStringLiteral("macNewChat"), nullptr, [&](const QVariantMap&) { ++runs; });
    // No wait was begun, so nothing was kept for the late observer.
    center.mainWindowListening();
    EXPECT_EQ(runs, 0);
}

TEST(AppNotificationCenter, CommandsPostedWhileTheMainWindowOpensReachItOnceItListens)
{
    AppNotificationCenter center;
    center.awaitMainWindow();
    center.post(QStringLiteral("macStartQuickRecording"));
    center.post(QStringLiteral("macNavigateToMeeting"), {{QStringLiteral("meetingID"), QStringLiteral("M1")}});
    // Not a main-window command: lost as usual.
    center.post(QStringLiteral("macOpenMeetingByID"));
    EXPECT_EQ(center.queuedCount(), 2);

    QStringList received;
    for (const char* name : {"macStartQuickRecording", "macNavigateToMeeting", "macOpenMeetingByID"}) {
        // The name is captured by value, as the loop variable changes with each pass; the literal
        // it points to outlives the loop.
        center.addObserver(QString::fromLatin1(name), nullptr, [&received, name](const QVariantMap& info) {
            received << QString::fromLatin1(name) + info.value(QStringLiteral("meetingID")).toString();
        });
    }
    center.mainWindowListening();
    // Replay keeps the posting order and the user info: the first post has no meetingID and adds
    // nothing, the second adds "M1".
    EXPECT_EQ(received, (QStringList{"macStartQuickRecording", "macNavigateToMeetingM1"}));
    EXPECT_FALSE(center.isAwaitingMainWindow());
    EXPECT_EQ(center.queuedCount(), 0);
}

TEST(AppNotificationCenter, CancellingTheWaitDropsTheQueue)
{
    AppNotificationCenter center;
    center.awaitMainWindow();
    center.post(QStringLiteral("macNewNote"));
    center.cancelAwaitingMainWindow();
    int runs = 0;
    center.addObserver(QStringLiteral("macNewNote"), nullptr, [&](const QVariantMap&) { ++runs; });
    // The observer is registered before this call, so a command still queued would reach it and
    // raise the count.
    center.mainWindowListening();
    EXPECT_EQ(runs, 0);
}

TEST(AppNotificationCenter, TheMainWindowObservesTwelveNames)
{
    EXPECT_EQ(AppNotificationCenter::mainWindowNames().size(), 12);
    EXPECT_FALSE(AppNotificationCenter::mainWindowNames().contains(QStringLiteral("macOpenMeetingByID")));
}
