#include "models/JsonListGuard.h"

#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/Text.h"

namespace tanvo {

bool mayReplaceListText(QStringView storedText, bool storedTextDecodes)
{
    if (storedTextDecodes || Text::isBlank(storedText))
        return true;
    const auto parsed = Json::parse(storedText);
    return parsed && parsed->is_null();
}

void logRefusedListWrite(QStringView recordName, QStringView fieldName)
{
    Log::write(u"⚠️", recordName,
               QStringLiteral("Kept %1 unchanged: its stored text could not be read, and writing the edited list would lose its items")
                   .arg(fieldName));
}

}  // namespace tanvo
