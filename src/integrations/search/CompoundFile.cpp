#include "integrations/search/CompoundFile.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <vector>

namespace tanvo::CompoundFile {

namespace {

constexpr QByteArrayView signature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
constexpr qsizetype headerBytes = 512;
constexpr qsizetype directoryEntryBytes = 128;
constexpr int headerAllocationSectors = 109;  // allocation-table sectors listed in the header itself
// Sector numbers above this one are markers (end of chain, free, table sectors).
constexpr quint32 lastRegularSector = 0xFFFFFFFA;

quint32 readUInt32(const QByteArray& bytes, qsizetype offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

quint16 readUInt16(const QByteArray& bytes, qsizetype offset)
{
    return qFromLittleEndian<quint16>(bytes.constData() + offset);
}

class SectorReader {
public:
    SectorReader(QIODevice& device, int sectorShift) : m_device(device), m_sectorBytes(qsizetype(1) << sectorShift)
    {
        // The header fills sector -1; a last sector cut short still counts.
        const qint64 payload = std::max<qint64>(0, device.size() - m_sectorBytes);
        m_sectorCount = quint32(std::min<qint64>(lastRegularSector, (payload + m_sectorBytes - 1) / m_sectorBytes));
    }

    qsizetype sectorBytes() const { return m_sectorBytes; }
    quint32 sectorCount() const { return m_sectorCount; }

    // The whole sector, or nothing when it lies outside the file.
    std::optional<QByteArray> read(quint32 sector)
    {
        if (sector >= m_sectorCount || !m_device.seek((qint64(sector) + 1) * m_sectorBytes))
            return std::nullopt;
        QByteArray bytes = m_device.read(m_sectorBytes);
        if (bytes.size() != m_sectorBytes)
            return std::nullopt;
        return bytes;
    }

private:
    QIODevice& m_device;
    qsizetype m_sectorBytes;
    quint32 m_sectorCount = 0;
};

}  // namespace

bool hasSignature(QByteArrayView head)
{
    return head.startsWith(signature);
}

std::optional<QStringList> entryNames(QIODevice& device)
{
    if (!device.seek(0))
        return std::nullopt;
    const QByteArray header = device.read(headerBytes);
    if (header.size() != headerBytes || !hasSignature(header) || readUInt16(header, 0x1C) != 0xFFFE)
        return std::nullopt;
    const int sectorShift = readUInt16(header, 0x1E);
    if (sectorShift != 9 && sectorShift != 12)
        return std::nullopt;
    SectorReader sectors(device, sectorShift);
    const quint32 allocationSectorCount = readUInt32(header, 0x2C);
    const quint32 firstDirectorySector = readUInt32(header, 0x30);
    quint32 extensionSector = readUInt32(header, 0x44);
    const quint32 extensionSectorCount = readUInt32(header, 0x48);
    const qsizetype entriesPerSector = sectors.sectorBytes() / 4;
    // The table needs one entry per sector of the file: a header claiming far more is damaged
    // (and would have the table fill memory).
    if (allocationSectorCount > sectors.sectorCount() / entriesPerSector + 8 || extensionSectorCount > allocationSectorCount)
        return std::nullopt;

    // Where the allocation table lies: the header's list, continued in extension sectors.
    std::vector<quint32> allocationSectors;
    for (int i = 0; i < headerAllocationSectors && allocationSectors.size() < allocationSectorCount; ++i)
        allocationSectors.push_back(readUInt32(header, 0x4C + 4 * i));
    for (quint32 visited = 0; allocationSectors.size() < allocationSectorCount && visited < extensionSectorCount; ++visited) {
        const std::optional<QByteArray> extension = sectors.read(extensionSector);
        if (!extension)
            return std::nullopt;
        for (qsizetype i = 0; i + 1 < entriesPerSector && allocationSectors.size() < allocationSectorCount; ++i)
            allocationSectors.push_back(readUInt32(*extension, 4 * i));
        extensionSector = readUInt32(*extension, 4 * (entriesPerSector - 1));
    }
    if (allocationSectors.size() < allocationSectorCount)
        return std::nullopt;

    std::vector<quint32> next;  // the allocation table: each sector's successor in its chain
    next.reserve(size_t(allocationSectorCount) * size_t(entriesPerSector));
    for (const quint32 sector : allocationSectors) {
        const std::optional<QByteArray> table = sectors.read(sector);
        if (!table)
            return std::nullopt;
        for (qsizetype i = 0; i < entriesPerSector; ++i)
            next.push_back(readUInt32(*table, 4 * i));
    }

    // The directory's chain of sectors, each of 128-byte entries: the name (UTF-16, with its
    // length in bytes including the terminating zero) and the type (1 storage, 2 stream, 5 root).
    QStringList names;
    quint32 sector = firstDirectorySector;
    for (quint32 visited = 0; sector <= lastRegularSector; ++visited) {
        if (visited >= sectors.sectorCount())
            return std::nullopt;  // a chain that loops
        const std::optional<QByteArray> directory = sectors.read(sector);
        if (!directory)
            return std::nullopt;
        for (qsizetype entry = 0; entry + directoryEntryBytes <= directory->size(); entry += directoryEntryBytes) {
            const quint16 nameBytes = readUInt16(*directory, entry + 0x40);
            const auto type = static_cast<unsigned char>((*directory)[entry + 0x42]);
            if ((type != 1 && type != 2 && type != 5) || nameBytes < 2 || nameBytes > 64 || nameBytes % 2 != 0)
                continue;
            QString name;
            for (qsizetype unit = 0; unit + 1 < nameBytes / 2; ++unit)
                name += QChar(readUInt16(*directory, entry + 2 * unit));
            names.append(name);
        }
        if (sector >= next.size())
            return std::nullopt;
        sector = next[sector];
    }
    return names;
}

}  // namespace tanvo::CompoundFile
