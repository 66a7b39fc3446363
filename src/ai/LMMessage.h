#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace tanvo {

// One message of a conversation handed to a model, local or cloud. A plain value.
struct LMMessage {
    enum class Role { user, assistant, system };

    Role role = Role::user;
    QString content;
    // Whole encoded image files (PNG, JPEG, ...) attached to the message; empty for text only.
    QList<QByteArray> images;

    LMMessage() = default;
    LMMessage(Role role, QString content, QList<QByteArray> images = {})
        : role(role), content(std::move(content)), images(std::move(images))
    {
    }

    // "user", "assistant", "system": the names chat templates and the cloud wire format expect.
    static QString roleText(Role role);
    // Exactly one of the three texts (case-sensitive, untrimmed); nothing for anything else.
    static std::optional<Role> roleFromText(const QString& text);
};

inline size_t qHash(LMMessage::Role role, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(role), seed);
}

}  // namespace tanvo
