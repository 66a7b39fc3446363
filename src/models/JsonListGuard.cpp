/*
 * Answers whether overwriting a list field's stored text is harmless and words the log entry for a
 * refusal. Neither function touches the record, so the caller must ask first and skip the write
 * itself.
 */
#include "models/JsonListGuard.h"

#include "platform/Ids.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/Text.h"

namespace tanvo {

bool mayReplaceListText(QStringView storedText, bool storedTextDecodes)
{
    if (storedTextDecodes || Text::isBlank(storedText))
        return true;
    // Reached only for non-blank text that did not decode as its list: `null` may be replaced,
    // while `{"a":1}` or text that does not parse is refused.
    const auto parsed = Json::parse(storedText);
    return parsed && parsed->is_null();
}

void logRefusedListWrite(QStringView recordName, QStringView fieldName, const QUuid& recordId)
{
    Log::write(u"⚠️", recordName,
               QStringLiteral("Kept %1 of %2 unchanged: its stored text cannot be decoded, and writing the edited "
                              "list would drop every item it holds")
                   .arg(fieldName, uuidText(recordId)));
}

}  // namespace tanvo
