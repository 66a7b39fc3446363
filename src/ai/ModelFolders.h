#pragma once

#include <QString>

#include <optional>

namespace tanvo::ModelFolders {

// A folder that holds a usable model: "config.json" and weights ("model.safetensors",
// "weights.npz", "model.safetensors.index.json" or shards named like "model-*.safetensors").
// Logs why an existing folder does not qualify.
bool isCompleteModelDirectory(const QString& folder);

// Below `folder`, the folder named after `repository` ("org/name", or "org--name") that holds
// a config, tokenizer or weights file.
std::optional<QString> findModelDirectory(const QString& folder, const QString& repository);

// The complete folder of `repository` under the models folder `modelsFolder`: its own path
// "models/<org>/<name>", a search below "models", or the hub's cache layout "models--org--name".
std::optional<QString> locateModel(const QString& modelsFolder, const QString& repository);

}  // namespace tanvo::ModelFolders
