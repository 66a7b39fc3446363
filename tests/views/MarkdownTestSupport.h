#pragma once

// What the shared Markdown view lays out, for view tests: the headings it draws.

#include <QQuickItem>
#include <QString>
#include <QStringList>
#include <QTextDocumentFragment>

namespace tanvo::test {

// The headings the Markdown views under `root` draw, in order: "<level> <plain text>" each ("2 Where
// we stand"), so a test sees that "## Where we stand" is laid out as a heading, not as its text.
inline QStringList markdownHeadings(QQuickItem* root)
{
    QStringList headings;
    if (!root)
        return headings;
    QList<QQuickItem*> pending{root};
    while (!pending.isEmpty()) {
        QQuickItem* item = pending.takeFirst();
        if (item->objectName() == QStringLiteral("markdownBlock") && item->isVisible()
            && item->property("kind").toString() == QStringLiteral("heading"))
            headings.append(QString::number(item->property("headingLevel").toInt()) + u' '
                            + QTextDocumentFragment::fromHtml(item->property("richText").toString()).toPlainText());
        const QList<QQuickItem*> children = item->childItems();
        pending = children + pending;
    }
    return headings;
}

}  // namespace tanvo::test
