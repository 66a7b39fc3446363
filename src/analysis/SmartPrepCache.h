#pragma once

// The latest smart preparation brief of each meeting (summary and suggested agenda), kept in
// memory and in the user-defaults store so that it survives restarts. A brief counts for 24 hours:
// lookups ignore older entries, and a save drops them.

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace tanvo {

struct CachedSmartPrep {
    QUuid meetingId;
    QString summary;
    QStringList suggestedAgenda;
    QDateTime generatedAt;
    std::optional<QString> sourceFingerprint;  // of the meeting's inputs when the brief was made

    // The summary's first paragraph (before the first blank line) without "**", "_" and "#",
    // trimmed; longer than `maximumLength` characters, its first `maximumLength` characters
    // trimmed of spaces and tabs followed by "…".
    QString summaryPreview(qsizetype maximumLength) const;
    // The same preview, as notifications show it.
    QString notificationSnippet(qsizetype maximumLength) const { return summaryPreview(maximumLength); }

    bool operator==(const CachedSmartPrep&) const = default;
};
size_t qHash(const CachedSmartPrep& entry, size_t seed = 0);

// JSON form: an array of objects with the keys "meetingId" (UUID text), "summary",
// "suggestedAgenda", "generatedAt" (seconds since 2001-01-01 UTC) and "sourceFingerprint"
// (omitted when absent). Decoding gives nothing unless the whole array decodes; encoding gives
// nothing when a time cannot be written.
std::optional<QList<CachedSmartPrep>> decodeCachedSmartPreps(const QByteArray& utf8);
std::optional<QByteArray> encodeCachedSmartPreps(const QList<CachedSmartPrep>& entries);

class SmartPrepCache {
public:
    static inline const QString smartPrepCacheKey = QStringLiteral("meetingIntelligence.smartPrepCache.v1");
    static constexpr qint64 smartPrepCacheTTL = 86400;  // seconds

    // Reads the stored array from `UserDefaults::standard()`; missing or undecodable data leaves
    // the cache empty and the stored value untouched. Entries load whatever their age; of two
    // entries for one meeting the later one in the array wins.
    void load();
    // The fresh entry of a meeting (age at most the TTL; a future `generatedAt` counts as
    // fresh), or nothing. Never removes anything and ignores the fingerprint.
    std::optional<CachedSmartPrep> cachedSmartPrep(const QUuid& meetingId) const;
    // Drops expired entries from memory and writes the rest, replacing the stored value. When
    // encoding fails nothing is written.
    void save();

    // The in-memory entries by meeting; changes last only after `save`.
    QHash<QUuid, CachedSmartPrep>& entries() { return m_entries; }
    const QHash<QUuid, CachedSmartPrep>& entries() const { return m_entries; }

private:
    QHash<QUuid, CachedSmartPrep> m_entries;
};

}  // namespace tanvo
