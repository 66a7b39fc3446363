/*
 * Converts UUIDs to upper-case text and back, accepting 36-character text alone.
 */
#include "platform/Ids.h"

namespace tanvo {

QString uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> uuidFromText(QStringView text)
{
    if (text.size() != 36)
        return std::nullopt;
    const QUuid id = QUuid::fromString(text);
    // A null result means failure unless the text spells the null UUID itself.
    if (id.isNull() && text != u"00000000-0000-0000-0000-000000000000")
        return std::nullopt;
    return id;
}

}  // namespace tanvo
