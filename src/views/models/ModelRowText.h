#pragma once

// The texts and flags the model rows and the cloud model views show, computed from a catalogue
// entry, a cloud model or the download state. Pure functions: the view models and the tests call
// them alike.

#include "ai/LMModel.h"
#include "ai/OpenRouterRecords.h"

#include <QString>

#include <optional>

namespace tanvo::ModelRowText {

// The completed fraction as a whole percentage, halves away from zero ("13%" for 0.125); "0%"
// for a fraction that is not a finite number.
QString percentText(double fraction);
// The detail line under a download's bar, whose units are bytes: "1235 / 2400 MB" above
// 1,000,000 bytes, "12 / 640 KB" from 1,000, "7 / 500 bytes" from 2, once some have come; else
// "Downloading…" or "Starting…" (also for a total of one unit, which a complete snapshot found on
// disk reports).
QString progressText(double fraction, qint64 completedUnits, qint64 totalUnits);
// The estimated size as a decimal file size ("2.5 GB").
QString sizeText(const LMModel& model);
// "vl" in the id (case-sensitive) or a vision-language type; the badge list plays no part.
bool showsVisionBadge(const LMModel& model);
bool showsRecommendedBadge(const LMModel& model);
QString deleteHelp(bool isLoaded);
QString deleteTitle(const LMModel& model);
QString deleteMessage(const LMModel& model);

// The device memory the settings speak of: bytes divided by 2^30.
double memoryGigabytes(qint64 physicalMemoryBytes);
// "16 GB RAM", "15.8 GB RAM".
QString physicalMemoryLabel(qint64 physicalMemoryBytes);
// The two largest catalogue models on a machine with less than 32 GB.
bool isNotRecommendedOnThisDevice(const LMModel& model, qint64 physicalMemoryBytes);
// "<name> is not recommended on this device (16 GB RAM). It requires 32 GB+ RAM and may cause
// major performance issues."; empty when the model is not flagged.
QString memoryWarning(const LMModel& model, qint64 physicalMemoryBytes);
// The machine's physical memory in bytes.
qint64 physicalMemoryBytes();

// A price text of the cloud service read as a number: the whole text in the C locale, no white
// space before it, nothing after it, finite; nothing otherwise.
std::optional<double> pricePerToken(const std::optional<QString>& text);
// The prompt price of one million tokens, when it can be read.
std::optional<double> promptPricePerMillion(const OpenRouterModel& model);
// "$3.00 in / $15.00 out", either part alone, or empty.
QString priceLabel(const OpenRouterModel& model);
// The browser row's price: "$3.00/M", or empty.
QString promptPriceText(const OpenRouterModel& model);
// "128K ctx", or empty without a context length.
QString contextShortText(const OpenRouterModel& model);

// The API keys of the cloud service begin with this text.
inline const QString cloudKeyPrefix = QStringLiteral("sk-or-");

}  // namespace tanvo::ModelRowText
