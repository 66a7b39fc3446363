#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tanvo {

// The state of the reasoning box: the reasoning text, whether it is shown whole or as a faded
// preview of its end, and whether the reasoning block is still open. The parent owns the
// expanded flag; the header button flips it through `toggleExpanded`.
class MacThinkingDisclosureViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString thinkingContent READ thinkingContent WRITE setThinkingContent NOTIFY thinkingContentChanged)
    Q_PROPERTY(bool isExpanded READ isExpanded WRITE setExpanded NOTIFY isExpandedChanged)
    Q_PROPERTY(bool isActivelyThinking READ isActivelyThinking WRITE setActivelyThinking NOTIFY isActivelyThinkingChanged)
    // "Thinking…" while the reasoning streams, "Reasoning" once the block has closed.
    Q_PROPERTY(QString headerText READ headerText NOTIFY isActivelyThinkingChanged)
    Q_PROPERTY(bool showsProgressIndicator READ isActivelyThinking NOTIFY isActivelyThinkingChanged)
    Q_PROPERTY(double chevronRotation READ chevronRotation NOTIFY isExpandedChanged)
    Q_PROPERTY(bool isTextSelectable READ isTextSelectable NOTIFY isExpandedChanged)
    // What the box lays out of a reasoning that may run to megabytes: the end of it, with break
    // opportunities in runs too long to wrap. The whole text keeps its last `shownLength`
    // characters after a line that names the earlier part left out; the preview its last
    // `previewLength`.
    Q_PROPERTY(QString shownText READ shownText NOTIFY thinkingContentChanged)
    Q_PROPERTY(QString previewText READ previewText NOTIFY thinkingContentChanged)
    Q_PROPERTY(double previewMaximumHeight READ previewMaximumHeight CONSTANT)

public:
    // The collapsed preview shows at most this much of the end of the reasoning; a shorter
    // reasoning gets a preview as tall as its text.
    static constexpr double previewHeight = 92;
    static constexpr double expandedMaximumHeight = 170;
    static constexpr qsizetype shownLength = 40'000;
    static constexpr qsizetype previewLength = 2'000;

    explicit MacThinkingDisclosureViewModel(QObject* parent = nullptr);

    const QString& thinkingContent() const { return m_thinkingContent; }
    void setThinkingContent(const QString& text);
    bool isExpanded() const { return m_isExpanded; }
    void setExpanded(bool expanded);
    bool isActivelyThinking() const { return m_isActivelyThinking; }
    void setActivelyThinking(bool thinking);

    QString headerText() const { return m_isActivelyThinking ? QStringLiteral("Thinking…") : QStringLiteral("Reasoning"); }
    static double previewMaximumHeight() { return previewHeight; }
    // Degrees: the chevron points right when collapsed and down when expanded.
    double chevronRotation() const { return m_isExpanded ? 90 : 0; }

    // Only the whole text can be selected; the preview cannot.
    bool isTextSelectable() const { return m_isExpanded; }

    QString shownText() const;
    QString previewText() const;

    Q_INVOKABLE void toggleExpanded() { setExpanded(!m_isExpanded); }

signals:
    void thinkingContentChanged();
    void isExpandedChanged();
    void isActivelyThinkingChanged();

private:
    QString m_thinkingContent;
    bool m_isExpanded = false;
    bool m_isActivelyThinking = false;
};

}  // namespace tanvo
