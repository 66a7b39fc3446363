#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace tanvo {

// Canonical upper-case text of a UUID: "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
QString uuidText(const QUuid& id);
// Parses the canonical text (either case, no braces); anything else gives no UUID.
std::optional<QUuid> uuidFromText(QStringView text);

}  // namespace tanvo
