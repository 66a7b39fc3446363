#pragma once

// Acting as the user on a window that the code under test opens and then waits on (an event
// loop of its own): the test arranges the press first, then calls the code.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace tanvo::test {

// Once a top-level window named `windowName` shows, `inspect` (when given) looks at it, then its
// item `button` is clicked; the window is closed instead when that item is missing or hidden.
inline void pressWhenShown(const QString& windowName, const QString& button, std::function<void(QQuickWindow*)> inspect = {})
{
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, windowName, button, inspect] {
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            auto* quick = qobject_cast<QQuickWindow*>(window);
            if (!quick || window->objectName() != windowName || !window->isExposed())
                continue;
            poll->deleteLater();
            if (inspect)
                inspect(quick);
            auto* pressed = quick->findChild<QQuickItem*>(button);
            if (pressed && pressed->isVisible())
                QMetaObject::invokeMethod(pressed, "clicked");
            else
                window->close();
            return;
        }
    });
    poll->start();
}

// Once a top-level window named `windowName` shows, `key` is pressed on it, as the user presses
// it with nothing in the window clicked first.
inline void pressKeyWhenShown(const QString& windowName, Qt::Key key)
{
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, windowName, key] {
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (window->objectName() != windowName || !window->isExposed())
                continue;
            poll->deleteLater();
            QTest::keyClick(window, key);
            return;
        }
    });
    poll->start();
}

// The window's picture in the build's screenshots folder, for review.
inline void saveScreenshot(QQuickWindow* window, const QString& name)
{
    const QString folder = qEnvironmentVariable("TANVO_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    const QImage image = window->grabWindow();
    EXPECT_FALSE(image.isNull());
    image.save(folder + u'/' + name);
}

}  // namespace tanvo::test
