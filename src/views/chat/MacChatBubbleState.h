#pragma once

// What one message bubble shows, from its inputs: the user's layout only for the exact role
// "user"; the reasoning box for a model message with reasoning that is not blank; the text
// bubble always, except for a model message still reasoning with no answer text yet; the
// sources for a model message that has some; the Copy action while the pointer is over a
// message that is not still being written.

#include <QObject>
#include <QQmlEngine>

#include <functional>

namespace tanvo {

class MacChatBubbleState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString role READ role WRITE setRole NOTIFY changed)
    Q_PROPERTY(QString content READ content WRITE setContent NOTIFY contentChanged)
    Q_PROPERTY(QString thinkingContent READ thinkingContent WRITE setThinkingContent NOTIFY changed)
    Q_PROPERTY(bool isStreaming READ isStreaming WRITE setStreaming NOTIFY changed)
    Q_PROPERTY(bool isActivelyThinking READ isActivelyThinking WRITE setActivelyThinking NOTIFY changed)
    Q_PROPERTY(int sourceCount READ sourceCount WRITE setSourceCount NOTIFY changed)
    Q_PROPERTY(bool isHovering READ isHovering WRITE setHovering NOTIFY changed)

    Q_PROPERTY(bool isUser READ isUser NOTIFY changed)
    Q_PROPERTY(bool showsThinking READ showsThinking NOTIFY changed)
    Q_PROPERTY(bool showsTextBubble READ showsTextBubble NOTIFY textBubbleChanged)
    Q_PROPERTY(bool showsSources READ showsSources NOTIFY changed)
    Q_PROPERTY(bool showsActions READ showsActions NOTIFY changed)

public:
    using QObject::QObject;

    QString role() const { return m_role; }
    void setRole(const QString& role);
    QString content() const { return m_content; }
    void setContent(const QString& content);
    QString thinkingContent() const { return m_thinkingContent; }
    void setThinkingContent(const QString& text);
    bool isStreaming() const { return m_isStreaming; }
    void setStreaming(bool streaming);
    bool isActivelyThinking() const { return m_isActivelyThinking; }
    void setActivelyThinking(bool thinking);
    int sourceCount() const { return m_sourceCount; }
    void setSourceCount(int count);
    bool isHovering() const { return m_isHovering; }
    void setHovering(bool hovering);

    bool isUser() const { return m_role == u"user"; }
    bool showsThinking() const;
    bool showsTextBubble() const;
    bool showsSources() const { return !isUser() && m_sourceCount > 0; }
    bool showsActions() const { return m_isHovering && !m_isStreaming; }

signals:
    void changed();
    void contentChanged();
    void textBubbleChanged();

private:
    void update(const std::function<void()>& change);

    QString m_role;
    QString m_content;
    QString m_thinkingContent;
    bool m_isStreaming = false;
    bool m_isActivelyThinking = false;
    int m_sourceCount = 0;
    bool m_isHovering = false;
    bool m_showsTextBubble = true;
};

}  // namespace tanvo
