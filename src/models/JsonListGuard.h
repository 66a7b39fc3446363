#pragma once

// Guards the JSON list fields of a record against silent loss. A list field whose stored text
// cannot be decoded reads as the empty list; writing a list back through the typed property
// would then replace items the reader never saw. Such a write is refused and logged, and the
// stored text stays as it was, so the items can still be recovered.

#include <QString>
#include <QUuid>
#include <QStringView>

namespace tanvo {

// Whether replacing `storedText` loses nothing: it decodes (`storedTextDecodes`), or it holds
// no items at all (blank text or a JSON null).
bool mayReplaceListText(QStringView storedText, bool storedTextDecodes);

// Logs the refusal of a write to `fieldName` of the `recordName` record `recordId`.
void logRefusedListWrite(QStringView recordName, QStringView fieldName, const QUuid& recordId);

}  // namespace tanvo
