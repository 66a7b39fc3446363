#pragma once

// Typing into a window as a person does, for the view tests.

#include <QString>
#include <QTest>
#include <QWindow>

namespace tanvo::test {

// Types `text` (Latin-1 characters) into the window's focused item, one key press and release
// a character. (Qt 6.4's QTest types whole texts into widgets only.)
inline void typeText(QWindow& window, const QString& text)
{
    for (const QChar c : text)
        QTest::keyClick(&window, c.toLatin1());
}

}  // namespace tanvo::test
