#include "models/PersonText.h"

#include "platform/Text.h"

#include <QHashFunctions>

namespace tanvo::PersonText {

QString displayName(const QString& name, const QString& email, const QString& fallback)
{
    if (!name.isEmpty())
        return name;
    if (!email.isEmpty())
        return email;
    return fallback;
}

QString initials(const QString& name, const QString& email)
{
    const QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString letters;
    for (qsizetype i = 0; i < words.size() && i < 2; ++i)
        letters += Text::graphemePrefix(words[i], 1);
    if (letters.isEmpty()) {
        if (email.isEmpty())
            return QStringLiteral("?");
        letters = Text::graphemePrefix(email, 1);
    }
    return Text::upperCased(letters);
}

qint64 avatarColorIndex(const QString& name)
{
    return qint64(qHash(name) % 9);
}

}  // namespace tanvo::PersonText
