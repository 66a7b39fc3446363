#include "models/PersonText.h"

#include "platform/Text.h"

#include <array>
#include <utility>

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

namespace {

// The person palette and, beside each colour, its darker shade.
constexpr std::array<std::pair<const char*, const char*>, 9> palette{{
    {"EC4899", "DB2777"}, {"8B5CF6", "7C3AED"}, {"3B82F6", "2563EB"}, {"0EA5E9", "0284C7"}, {"10B981", "059669"},
    {"F59E0B", "D97706"}, {"EF4444", "DC2626"}, {"14B8A6", "0D9488"}, {"6366F1", "4F46E5"},
}};

std::size_t paletteIndex(qint64 index)
{
    // A stored index outside 0 to 8 is folded in like a positive one.
    return std::size_t(index < 0 ? -(index % 9) : index % 9);
}

}  // namespace

qint64 avatarColorIndex(const QString& name)
{
    // Qt's own string hash is seeded per process: a hash of our own keeps the colour of a name
    // the same from one run to the next.
    quint64 h = 0;
    for (const char32_t scalar : Text::lowercased(Text::trimmed(name)).toUcs4())
        h = h * 31u + scalar;
    return qint64(h % 9u);
}

QString avatarColorHex(qint64 index)
{
    return QString::fromLatin1(palette[paletteIndex(index)].first);
}

QString avatarShadeHex(qint64 index)
{
    return QString::fromLatin1(palette[paletteIndex(index)].second);
}

}  // namespace tanvo::PersonText
