#include "store/StoredSpeakerNames.h"

#include "platform/Log.h"
#include "store/DataContext.h"
#include "store/StoreError.h"

namespace tanvo {

SpeakerNames storedSpeakerNames(DataContext& context)
{
    try {
        return SpeakerNames::fromStoredValues(context.fetchValues(Meeting::schema(), SpeakerNames::storedFields()));
    } catch (const StoreError& error) {
        Log::write(QStringLiteral("⚠️"), QStringLiteral("SpeakerNames"), error.description());
        return {};
    }
}

}  // namespace tanvo
