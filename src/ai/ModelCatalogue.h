#pragma once

#include "ai/LMModel.h"

#include <QList>

namespace tanvo {

// The built-in catalogue of on-device models, in its fixed order. Built once, on first use from
// any thread; immutable afterwards.
const QList<LMModel>& builtInModelCatalogue();
// The first entry with exactly this id.
const LMModel* catalogueModel(const QString& id);

}  // namespace tanvo
