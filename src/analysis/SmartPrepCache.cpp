/*
 * Keeps one brief per meeting in a hash and mirrors it as a JSON array in the user defaults.
 * `load` fills the hash from the store, lookups filter by age without changing it, and `save`
 * prunes it and writes it back. The clock is read through `Dates::now()`, and the 24-hour test is
 * shared by lookup and save, so the two agree on what has expired.
 */
#include "analysis/SmartPrepCache.h"

#include "models/HorizontalSpace.h"
#include "platform/Dates.h"
#include "platform/Json.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"

#include <QHashFunctions>

namespace tanvo {

namespace {

bool isFresh(const CachedSmartPrep& entry, const QDateTime& now)
{
    // Fractional seconds count: 86400.5 s is past the limit.
    const qint64 ageMilliseconds = entry.generatedAt.msecsTo(now);
    // The limit is 86,400,000 ms, inclusive. An entry dated in the future has a negative age and
    // passes.
    return ageMilliseconds <= SmartPrepCache::smartPrepCacheTTL * 1000;
}

}  // namespace

QString CachedSmartPrep::summaryPreview(qsizetype maximumLength) const
{
    QString paragraph = summary;
    const qsizetype blankLine = paragraph.indexOf(QStringLiteral("\n\n"));
    if (blankLine >= 0)
        paragraph.truncate(blankLine);
    // Markers go before trimming and counting, so "## **Plan**" is measured as the 4 characters of
    // "Plan". Underscores inside words go too: "a_b" becomes "ab".
    paragraph.remove(QStringLiteral("**"));
    paragraph.remove(u'_');
    paragraph.remove(u'#');
    paragraph = Text::trimmed(paragraph);
    if (Text::graphemeCount(paragraph) <= maximumLength)
        return paragraph;
    // The cut falls between graphemes, so a combined emoji stays whole. The ellipsis comes on top
    // of the limit: a result can hold `maximumLength` + 1 characters.
    return trimmedOfHorizontalSpace(Text::graphemePrefix(paragraph, maximumLength)) + QChar(0x2026);
}

size_t qHash(const CachedSmartPrep& entry, size_t seed)
{
    // Whether a fingerprint exists is hashed apart from its text, so an absent one and an empty
    // one feed different values, as equality also tells them apart.
    return qHashMulti(seed, entry.meetingId, entry.summary, entry.suggestedAgenda,
                      entry.generatedAt.toMSecsSinceEpoch(), entry.sourceFingerprint.has_value(),
                      entry.sourceFingerprint.value_or(QString()));
}

std::optional<QList<CachedSmartPrep>> decodeCachedSmartPreps(const QByteArray& utf8)
{
    const std::optional<Json::Value> array = Json::parse(utf8);
    if (!array || !array->is_array())
        return std::nullopt;
    QList<CachedSmartPrep> entries;
    try {
        for (const Json::Value& object : *array) {
            if (!object.is_object())
                return std::nullopt;
            CachedSmartPrep entry;
            entry.meetingId = Json::requireUuid(object, "meetingId");
            entry.summary = Json::requireString(object, "summary");
            entry.suggestedAgenda = Json::requireStringList(object, "suggestedAgenda");
            entry.generatedAt = Json::requireDate(object, "generatedAt");
            entry.sourceFingerprint = Json::optionalString(object, "sourceFingerprint");
            entries.append(std::move(entry));
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return entries;
}

std::optional<QByteArray> encodeCachedSmartPreps(const QList<CachedSmartPrep>& entries)
{
    Json::Value array = Json::Value::array();
    try {
        for (const CachedSmartPrep& entry : entries) {
            if (!entry.generatedAt.isValid())
                return std::nullopt;
            Json::Value object = Json::Value::object();
            Json::put(object, "meetingId", entry.meetingId);
            Json::put(object, "summary", entry.summary);
            Json::put(object, "suggestedAgenda", entry.suggestedAgenda);
            Json::putDate(object, "generatedAt", entry.generatedAt);
            Json::put(object, "sourceFingerprint", entry.sourceFingerprint);
            array.push_back(std::move(object));
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return Json::dumpUtf8(array);
}

void SmartPrepCache::load()
{
    const QByteArray stored = UserDefaults::standard().dataValue(smartPrepCacheKey);
    if (stored.isEmpty())
        return;
    const auto decoded = decodeCachedSmartPreps(stored);
    if (!decoded)
        return;
    // Reached only after a full decode, so a failed load leaves the entries already in memory as
    // they were.
    m_entries.clear();
    for (const CachedSmartPrep& entry : *decoded)
        m_entries.insert(entry.meetingId, entry);
}

std::optional<CachedSmartPrep> SmartPrepCache::cachedSmartPrep(const QUuid& meetingId) const
{
    const auto found = m_entries.constFind(meetingId);
    if (found == m_entries.constEnd() || !isFresh(*found, Dates::now()))
        return std::nullopt;
    return *found;
}

void SmartPrepCache::save()
{
    // One reading of the clock serves the whole pass, so all entries are held to the same cutoff.
    const QDateTime now = Dates::now();
    QHash<QUuid, CachedSmartPrep> kept;
    for (const CachedSmartPrep& entry : std::as_const(m_entries)) {
        // The key is taken from the entry itself, so one that was put under another key through
        // `entries()` moves to its own meeting id.
        if (isFresh(entry, now))
            kept.insert(entry.meetingId, entry);
    }
    // Memory is pruned before encoding: expired entries are gone from it even when nothing gets
    // written.
    m_entries = std::move(kept);
    const auto encoded = encodeCachedSmartPreps(m_entries.values());
    if (!encoded)
        return;
    UserDefaults::standard().setValue(smartPrepCacheKey, *encoded);
}

}  // namespace tanvo
