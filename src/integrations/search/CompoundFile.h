#pragma once

// The directory of a compound file (Microsoft's "structured storage" container, [MS-CFB]): the
// format of Word 97–2003 documents and of password-encrypted Office Open XML packages, which
// hold an "EncryptedPackage" stream instead of a ZIP archive. Only the names of the storages and
// streams are read, which is what tells one kind of file from the other.

#include <QByteArrayView>
#include <QStringList>

#include <optional>

class QIODevice;

namespace tanvo::CompoundFile {

// Whether `head`, a file's first bytes, begins with the compound file signature.
bool hasSignature(QByteArrayView head);

// The names of every storage and stream in the compound file on `device` (random access), in
// directory order; nothing when it is no compound file or its header, allocation table or
// directory is damaged. Reads no more than the header, the allocation table and the directory,
// and follows no chain longer than the file has sectors.
std::optional<QStringList> entryNames(QIODevice& device);

}  // namespace tanvo::CompoundFile
