#pragma once

// Making sure the model service can answer before a report is written on request: nothing to do
// when the cloud model answers or a local model is loaded; otherwise the selected catalogue
// model when it is downloaded, else the first downloaded catalogue model, is loaded (never
// downloaded here).

#include "ai/LMModel.h"
#include "platform/DomainError.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tanvo {

class MLXService;

// The catalogue entry named `selectedModelID` when it is downloaded, else the first downloaded
// entry in catalogue order; nothing when no entry is downloaded.
std::optional<LMModel> downloadedCatalogueModel(const MLXService& service, const QString& selectedModelID);

// Throws `noModel` when a model would have to be loaded and none is downloaded, or the load's
// own error.
QCoro::Task<void> ensureModelReady(MLXService& service, QString selectedModelID, DomainError noModel);

}  // namespace tanvo
