/*
 * Converts a message role to its exchange text and back; the reverse lookup compares against
 * roleText itself, so the switch holds the only copy of the three texts.
 */
#include "ai/LMMessage.h"

namespace tanvo {

QString LMMessage::roleText(Role role)
{
    switch (role) {
    case Role::user:
        return QStringLiteral("user");
    case Role::assistant:
        return QStringLiteral("assistant");
    case Role::system:
        return QStringLiteral("system");
    }
    return QStringLiteral("user");
}

std::optional<LMMessage::Role> LMMessage::roleFromText(const QString& text)
{
    for (Role role : {Role::user, Role::assistant, Role::system}) {
        if (text == roleText(role))
            return role;
    }
    return std::nullopt;
}

}  // namespace tanvo
