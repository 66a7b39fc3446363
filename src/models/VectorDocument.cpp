/*
 * Builds the stored passages and words their ages and the store's errors for display. Both
 * constructors attach the same static schema; the longer one then fills in the fields and derives
 * the embedding text, its norm and the metadata object. Reading an embedding decodes the stored
 * text again on each call. A search result's age goes through the relative-time functions, which
 * let ICU pick the unit and phrase it, and give an empty string when ICU reports an error.
 */
#include "models/VectorDocument.h"

#include "platform/Dates.h"
#include "platform/Text.h"

#include <QLocale>

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/timezone.h>

#include <cmath>
#include <memory>

namespace tanvo {
namespace {

// The fields stand in the order of VectorDocument::Field, which the accessors use to address them,
// so both lists must change together. The type is built once, on first use. Its factory must not
// run during that build, because constructing a VectorDocument comes back into this function.
const RecordType& vectorDocumentType()
{
    static const RecordType type{
        QStringLiteral("VectorDocument"),
        {uuidField(QStringLiteral("id")), textField(QStringLiteral("text")),
         textField(QStringLiteral("embeddingJSON"), QStringLiteral("[]")), doubleField(QStringLiteral("magnitude"), 0.0),
         indexedTextField(QStringLiteral("category")), dateField(QStringLiteral("createdAt")),
         textField(QStringLiteral("metadataJSON"))},
        {},
        [] { return std::make_shared<VectorDocument>(); }};
    return type;
}

QString jsonString(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'"': out += QStringLiteral("\\\""); break;
        case u'\\': out += QStringLiteral("\\\\"); break;
        case u'\n': out += QStringLiteral("\\n"); break;
        case u'\r': out += QStringLiteral("\\r"); break;
        case u'\t': out += QStringLiteral("\\t"); break;
        case u'\b': out += QStringLiteral("\\b"); break;
        case u'\f': out += QStringLiteral("\\f"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += u'"';
    return out;
}

}  // namespace

VectorDocument::VectorDocument() : Record(vectorDocumentType()) {}

VectorDocument::VectorDocument(const QUuid& id, const QString& text, const std::vector<double>& embedding,
                               const QString& category, const std::optional<QMap<QString, QString>>& metadata)
    : Record(vectorDocumentType())
{
    setId(id);
    setText(text);
    setCategory(category);
    setCreatedAt(Dates::now());
    // If encoding yields nothing, the field keeps its initial "[]". The magnitude below comes from
    // the vector itself, not from this text.
    if (const auto json = encodeEmbeddingJSON(embedding))
        setEmbeddingJSON(*json);
    setMagnitude(euclideanNorm(embedding));
    if (metadata) {
        QString object = QStringLiteral("{");
        bool first = true;
        // QMap iterates in key order, so equal maps give identical text: b=2 and a=1 become
        // {"a":"1","b":"2"}.
        for (auto it = metadata->cbegin(); it != metadata->cend(); ++it) {
            if (!first)
                object += u',';
            first = false;
            object += jsonString(it.key()) + u':' + jsonString(it.value());
        }
        object += u'}';
        setMetadataJSON(object);
    }
}

const RecordType& VectorDocument::schema()
{
    return vectorDocumentType();
}

// Unreadable text and a stored "[]" both come back as an empty vector, so the result alone cannot
// tell them apart.
std::vector<double> VectorDocument::embeddingVector() const
{
    return decodeEmbeddingJSON(embeddingJSON()).value_or(std::vector<double>());
}

// When encoding yields nothing, the old embedding stays. A caller that wants the norm to match
// must also call setMagnitude(euclideanNorm(vector)).
void VectorDocument::setEmbeddingVector(const std::vector<double>& vector)
{
    if (const auto json = encodeEmbeddingJSON(vector))
        setEmbeddingJSON(*json);
}

// For {3, 4} the sum is 25 and the result 5. Squares are summed unscaled, so values beyond about
// 1e154 give infinity.
double euclideanNorm(const std::vector<double>& vector)
{
    double sum = 0;
    for (const double value : vector)
        sum += value * value;
    return std::sqrt(sum);
}

QString VectorSearchResult::relativeDateText() const
{
    if (!createdAt)
        return QString();
    return relativeDateTimeText(*createdAt, Dates::now());
}

QString relativeDateTimeText(const QDateTime& time, const QDateTime& now, const QString& localeName)
{
    return relativeDateTimeText(time, now, RelativeDateTimeStyle{}, localeName);
}

QString relativeDateTimeText(const QDateTime& time, const QDateTime& now, RelativeDateTimeStyle style, const QString& localeName)
{
    // ICU reads the C locale as a language of its own, with no singular ("in 1 weeks").
    const QString name = !localeName.isEmpty()              ? localeName
                         : QLocale().language() == QLocale::C ? QStringLiteral("en_US")
                                                               : QLocale().name();
    const icu::Locale locale(name.toUtf8().constData());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    // The calendar takes ownership of the zone, hence release(); deleting it here as well would
    // free it twice.
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(zone.release(), locale, status));
    if (U_FAILURE(status))
        return QString();
    // Counting starts at `now`, so future times give positive amounts and past ones negative. An
    // error here stays in `status` and is caught in the loop.
    calendar->setTime(UDate(now.toMSecsSinceEpoch()), status);
    const UDate target = UDate(time.toMSecsSinceEpoch());
    struct Unit {
        UCalendarDateFields field;
        URelativeDateTimeUnit unit;
    };
    // Ordered from largest to smallest, because the first unit with a whole difference wins and
    // the rest is dropped: 2 days and 3 hours ahead gives 2 days, and 8 days gives 1 week.
    static const Unit units[] = {
        {UCAL_YEAR, UDAT_REL_UNIT_YEAR},     {UCAL_MONTH, UDAT_REL_UNIT_MONTH},
        {UCAL_WEEK_OF_YEAR, UDAT_REL_UNIT_WEEK}, {UCAL_DATE, UDAT_REL_UNIT_DAY},
        {UCAL_HOUR_OF_DAY, UDAT_REL_UNIT_HOUR}, {UCAL_MINUTE, UDAT_REL_UNIT_MINUTE},
        {UCAL_SECOND, UDAT_REL_UNIT_SECOND},
    };
    // These values stand when no unit differs, that is, for times less than a second apart:
    // numeric wording then says "in 0 seconds".
    int32_t amount = 0;
    URelativeDateTimeUnit chosen = UDAT_REL_UNIT_SECOND;
    for (const Unit& unit : units) {
        const int32_t difference = calendar->fieldDifference(target, unit.field, status);
        if (U_FAILURE(status))
            return QString();
        if (difference != 0) {
            amount = difference;
            chosen = unit.unit;
            break;
        }
    }
    const UDateRelativeDateTimeFormatterStyle width =
        style.units == RelativeDateTimeStyle::Units::full ? UDAT_STYLE_LONG : UDAT_STYLE_SHORT;
    icu::RelativeDateTimeFormatter formatter(locale, nullptr, width, UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_FAILURE(status))
        return QString();
    icu::UnicodeString text;
    // For -1 day, format() may say "yesterday" where formatNumeric() keeps to "1 day ago".
    if (style.presentation == RelativeDateTimeStyle::Presentation::named)
        formatter.format(double(amount), chosen, text, status);
    else
        formatter.formatNumeric(double(amount), chosen, text, status);
    if (U_FAILURE(status))
        return QString();
    // ICU and Qt both hold UTF-16, so the buffer can be read as QChar; QString copies it before
    // `text` goes away.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// Only the message is shortened; the payload keeps the full text that was looked for. The dots are
// added whatever its length.
VectorDBError VectorDBError::documentNotFound(const QString& looked)
{
    return VectorDBError(DocumentNotFound,
                         QStringLiteral("Document not found: ") + Text::graphemePrefix(looked, 50) + QStringLiteral("..."),
                         looked);
}

// The prefix is for display only; payload() returns the bare message.
VectorDBError VectorDBError::databaseError(const QString& message)
{
    return VectorDBError(DatabaseError, QStringLiteral("Database error: ") + message, message);
}

VectorDBError VectorDBError::failedToCalculateEmbedding()
{
    return VectorDBError(FailedToCalculateEmbedding, QStringLiteral("Failed to calculate text embedding"), QString());
}

VectorDBError VectorDBError::embeddingNotAvailable()
{
    return VectorDBError(EmbeddingNotAvailable, QStringLiteral("Sentence embedding model not available for this language"),
                         QString());
}

}  // namespace tanvo
