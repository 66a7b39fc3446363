/*
 * Maps project status and health values to fixed display text through plain switches, with no
 * state between calls. Labels are passed on from the enclosing namespace, while symbols and
 * colours are set here.
 */
#include "views/projects/ProjectPresentation.h"

namespace tanvo::ProjectPresentation {

QString label(ProjectStatus status)
{
    // Without `tanvo::` the name would also match this very function, so the call could be
    // ambiguous or recurse.
    return tanvo::label(status);
}

QString symbol(ProjectStatus status)
{
    switch (status) {
    case ProjectStatus::planning: return QStringLiteral("sparkle");
    case ProjectStatus::active: return QStringLiteral("play.circle.fill");
    case ProjectStatus::onHold: return QStringLiteral("pause.circle.fill");
    case ProjectStatus::completed: return QStringLiteral("checkmark.circle.fill");
    case ProjectStatus::archived: return QStringLiteral("archivebox.fill");
    case ProjectStatus::cancelled: return QStringLiteral("xmark.circle.fill");
    }
    // Reached only by a value outside the enumerators above; the caller then gets empty text.
    return {};
}

QString colorHex(ProjectStatus status)
{
    switch (status) {
    case ProjectStatus::planning: return QStringLiteral("8B5CF6");
    case ProjectStatus::active: return QStringLiteral("10B981");
    case ProjectStatus::onHold: return QStringLiteral("F59E0B");
    case ProjectStatus::completed: return QStringLiteral("0EA5E9");
    case ProjectStatus::archived: return QStringLiteral("64748B");
    case ProjectStatus::cancelled: return QStringLiteral("EF4444");
    }
    return {};
}

QString label(ProjectHealth health)
{
    return tanvo::label(health);
}

QString colorHex(ProjectHealth health)
{
    switch (health) {
    // Green, amber and red repeat the colours of active, on hold and cancelled, so changing one
    // alone makes them differ.
    case ProjectHealth::green: return QStringLiteral("10B981");
    case ProjectHealth::amber: return QStringLiteral("F59E0B");
    case ProjectHealth::red: return QStringLiteral("EF4444");
    case ProjectHealth::unknown: return QStringLiteral("94A3B8");
    }
    return {};
}

}  // namespace tanvo::ProjectPresentation
