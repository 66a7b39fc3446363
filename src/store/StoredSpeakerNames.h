#pragma once

#include "models/SpeakerNames.h"

namespace tanvo {

class DataContext;

// The names the user gave the speakers of every meeting in `context` (pending changes counted),
// read from two fields of each meeting without making the records. A store that cannot be read
// gives no names (and a log line): the people then show as stored.
SpeakerNames storedSpeakerNames(DataContext& context);

}  // namespace tanvo
