#pragma once

#include <string>
#include <vector>

namespace tanvo::test {

// Speech made at test time: `voice` is "festival:<voice>" (e.g. "festival:cmu_us_slt_arctic_hts",
// "festival:kal_diphone", "festival:ked_diphone") or "espeak:<variant>" (e.g. "espeak:en-us+m3").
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

}  // namespace tanvo::test
