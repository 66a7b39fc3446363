#pragma once

// The messages of one conversation as list rows, oldest first; answers are only ever appended
// (one row inserted), a new or restored conversation replaces the rows.

#include "views/chat/ChatMessage.h"

#include <QAbstractListModel>
#include <QQmlEngine>

namespace tanvo {

class ChatMessageListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A conversation owns its messages.")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        messageIdRole = Qt::UserRole + 1,
        roleRole,
        contentRole,
        // Empty when the message has no reasoning.
        thinkingContentRole,
        // Each source: "id", "index", "meetingId", "meetingTitle", "date", "excerpt".
        sourcesRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_messages.size()); }
    const QList<ChatMessage>& messages() const { return m_messages; }
    void append(const ChatMessage& message);
    void setMessages(const QList<ChatMessage>& messages);

    static QVariantList sourcesVariant(const QList<RAGChatSource>& sources);

signals:
    void countChanged();

private:
    QList<ChatMessage> m_messages;
};

}  // namespace tanvo
