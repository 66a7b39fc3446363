#pragma once

// Analysis answers with one line of five million characters, for both readers of an answer:
// what each reads from them is the same as without the long line, but for that line itself.

#include <QList>
#include <QString>

namespace tanvo::test {

struct OversizedAnswer {
    const char* name;
    QString answer;
    qsizetype titleLength;
    QString summary;
    qsizetype actionItems;  // the last one is always "Check title", assigned to Bob
};

inline const QString& fiveMegabyteLine()
{
    static const QString line(5'000'000, u'x');
    return line;
}

// The answer's end: the action-items section under `actionsHeader`, then one decision.
inline QString oversizedAnswerTail(const QString& actionsHeader)
{
    return actionsHeader + QStringLiteral("\n- Check title | Bob\nDECISIONS:\n- Ship it");
}

// The long line as the title, as a summary line and as an action item.
inline QList<OversizedAnswer> oversizedAnswers(const QString& actionsHeader)
{
    const QString& huge = fiveMegabyteLine();
    const QString tail = oversizedAnswerTail(actionsHeader);
    return {
        {"a title", QStringLiteral("TITLE: ") + huge + QStringLiteral("\nSUMMARY: A meeting with a 5 MB title.\n") + tail,
         huge.size(), QStringLiteral("A meeting with a 5 MB title."), 1},
        {"a summary line", QStringLiteral("TITLE: Sync\nSUMMARY:\n") + huge + u'\n' + tail, 4, huge, 1},
        {"an action item", QStringLiteral("TITLE: Sync\nSUMMARY: Short.\n") + actionsHeader + QStringLiteral("\n- ") + huge + u'\n' + tail,
         4, QStringLiteral("Short."), 2},
    };
}

}  // namespace tanvo::test
