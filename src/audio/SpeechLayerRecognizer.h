#pragma once

#include "audio/SpeechRecognition.h"

namespace tanvo {

// The system speech recognizer of the capture fallback, on the speech layer's streaming
// end-of-utterance recognizer (the installed English model). Partial results are the current
// utterance's text; each utterance ends with a final result. One decoder serves every task the
// factory's recognizers start, so a restart after each utterance costs nothing.
SystemSpeechRecognizerFactory speechLayerRecognizerFactory();

}  // namespace tanvo
