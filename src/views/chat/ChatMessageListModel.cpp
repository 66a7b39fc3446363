/*
 * Shows the conversation's messages to QML as a flat list, one row for each message in order.
 * Every change to the list goes through append or setMessages, which wrap it in the model's begin
 * and end calls so that attached views stay in step. Messages are read through roles, with ids as
 * text and sources as lists of maps.
 */
#include "views/chat/ChatMessageListModel.h"

#include "platform/Ids.h"

#include <QVariantMap>

namespace tanvo {

int ChatMessageListModel::rowCount(const QModelIndex& parent) const
{
    // A message has no child rows, so only the invisible root has a count.
    return parent.isValid() ? 0 : count();
}

QHash<int, QByteArray> ChatMessageListModel::roleNames() const
{
    return {
        {messageIdRole, "messageId"},
        {roleRole, "role"},
        {contentRole, "content"},
        {thinkingContentRole, "thinkingContent"},
        {sourcesRole, "sources"},
    };
}

QVariantList ChatMessageListModel::sourcesVariant(const QList<RAGChatSource>& sources)
{
    QVariantList list;
    for (const RAGChatSource& source : sources) {
        list.append(QVariantMap{{QStringLiteral("id"), uuidText(source.id)},
                                {QStringLiteral("index"), source.index},
                                {QStringLiteral("meetingId"), uuidText(source.meetingId)},
                                {QStringLiteral("meetingTitle"), source.meetingTitle},
                                {QStringLiteral("date"), source.date},
                                {QStringLiteral("excerpt"), source.excerpt}});
    }
    return list;
}

QVariant ChatMessageListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const ChatMessage& message = m_messages.at(index.row());
    switch (role) {
    case messageIdRole: return uuidText(message.id);
    case roleRole: return message.role;
    case contentRole: return message.content;
    // Absent reasoning and absent sources reach QML as an empty string and an empty list, so a
    // delegate need not test for undefined.
    case thinkingContentRole: return message.thinkingContent.value_or(QString());
    case sourcesRole: return sourcesVariant(message.sources.value_or(QList<RAGChatSource>()));
    default: return {};
    }
}

void ChatMessageListModel::append(const ChatMessage& message)
{
    // Both row numbers are the count before the append, which is the index the new message will
    // take.
    beginInsertRows({}, count(), count());
    m_messages.append(message);
    endInsertRows();
    emit countChanged();
}

void ChatMessageListModel::setMessages(const QList<ChatMessage>& messages)
{
    // A reset makes views rebuild their rows, so an identical list is ignored. Ids take part in
    // the comparison: the same texts under new ids still reset.
    if (messages == m_messages)
        return;
    // Read before the list is replaced; exchanging three messages for three others resets the rows
    // without announcing a new count.
    const int before = count();
    beginResetModel();
    m_messages = messages;
    endResetModel();
    if (before != count())
        emit countChanged();
}

}  // namespace tanvo
