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

// What a view says when the user asks for work that needs a model and none can answer: the
// reason, and the title of the button that opens the model settings (posting
// macOpenModelSettings).
namespace ModelNeeded {
inline const QString title = QStringLiteral("No AI Model Available");
inline const QString message = QStringLiteral(
    "This needs a language model. Download a local model or set up a cloud model in the AI Models settings.");
inline const QString openSettingsTitle = QStringLiteral("Open AI Models Settings");
// Posts macOpenModelSettings on the application's command centre.
void openModelSettings();
}  // namespace ModelNeeded

// The catalogue entry named `selectedModelID` when it is downloaded, else the first downloaded
// entry in catalogue order; nothing when no entry is downloaded.
std::optional<LMModel> downloadedCatalogueModel(const MLXService& service, const QString& selectedModelID);

// Throws `noModel` when a model would have to be loaded and none is downloaded, or the load's
// own error.
QCoro::Task<void> ensureModelReady(MLXService& service, QString selectedModelID, DomainError noModel);

}  // namespace tanvo
