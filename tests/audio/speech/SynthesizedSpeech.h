#pragma once

#include <string>
#include <vector>

namespace tanvo::test {

// Speech made at test time: `voice` is "festival:<voice>" (e.g. "festival:cmu_us_slt_arctic_hts",
// "festival:kal_diphone", "festival:ked_diphone") or "espeak:<variant>" (e.g. "espeak:en-us+m3"),
// optionally followed by "/<pitch>/<words per minute>" ("espeak:en+f3/70/200"; Festival takes
// only the speed, "festival:kal_diphone//150").
// Returns 16 kHz mono samples in -1 ... 1; cached per process. Throws std::runtime_error when the
// synthesizer fails.
std::vector<float> synthesize(const std::string& voice, const std::string& text);

// `seconds` of silence at 16 kHz.
std::vector<float> silence(double seconds);

// Concatenation of clips.
std::vector<float> join(const std::vector<std::vector<float>>& clips);

// Word error rate of `hypothesis` against `reference` (word-level edit distance over the
// reference's word count; words compared lower-cased, letters, digits and apostrophes only).
double wordErrorRate(const std::string& reference, const std::string& hypothesis);

// Test voices.
inline const std::string sltVoice = "festival:cmu_us_slt_arctic_hts";
inline const std::string kalVoice = "festival:kal_diphone";
inline const std::string kedVoice = "festival:ked_diphone";

// The voices the speaker embedding's background is fitted on (scripts/calibrate-speaker-embedding)
// and the voices held out of that fit, which tests and the accuracy benchmark use as voices the
// embedding has never heard. A voice is one speaker: an espeak-ng variant at one pitch, or one
// Festival voice; the speeds it speaks at are variation within that speaker. The held-out Festival
// voices are Debian's non-English voices reading English text (scripts/deps lists the ones tests
// use). Keep the two lists apart: a voice moved into the fit is no longer unfamiliar.
std::vector<std::string> fittingVoices();
std::vector<std::string> heldOutVoices();
// The same voice at another speed (words per minute).
std::string atSpeed(const std::string& voice, int wordsPerMinute);

}  // namespace tanvo::test
