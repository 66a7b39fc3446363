#pragma once

namespace tanvo::speech {

// Turns the recognition engine's log off for the whole process, once (every caller of the engine
// calls it first; see SpeechDecoder.cpp).
void silenceEngineLog();

}  // namespace tanvo::speech
