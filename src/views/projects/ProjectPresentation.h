#pragma once

// How every project view presents a project's status and health: label, symbol and colour (as
// 6-digit hex text). Unknown raw text reads as active / green, as the record does.

#include "models/Project.h"

#include <QString>

namespace tanvo::ProjectPresentation {

// The accent of the project views: selected rows, open-item counts, New Project buttons.
inline constexpr auto accentHex = "5856D6";

QString label(ProjectStatus status);
QString symbol(ProjectStatus status);
QString colorHex(ProjectStatus status);
QString label(ProjectHealth health);
QString colorHex(ProjectHealth health);

}  // namespace tanvo::ProjectPresentation
