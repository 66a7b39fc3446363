#include "models/VectorDocument.h"

#include "platform/Dates.h"
#include "platform/Text.h"

#include <QLocale>

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/timezone.h>

#include <charconv>
#include <cmath>
#include <memory>

namespace tanvo {
namespace {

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

bool isJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The end of a JSON number starting at `at` (RFC 8259 grammar), or -1 when there is none.
qsizetype scanJsonNumber(const char* text, qsizetype n, qsizetype at)
{
    qsizetype i = at;
    if (i < n && text[i] == '-')
        ++i;
    if (i >= n || !isDigit(text[i]))
        return -1;
    if (text[i] == '0') {
        ++i;
    } else {
        while (i < n && isDigit(text[i]))
            ++i;
    }
    if (i < n && text[i] == '.') {
        ++i;
        if (i >= n || !isDigit(text[i]))
            return -1;
        while (i < n && isDigit(text[i]))
            ++i;
    }
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (i >= n || !isDigit(text[i]))
            return -1;
        while (i < n && isDigit(text[i]))
            ++i;
    }
    return i;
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
    if (const auto json = encodeEmbeddingJSON(embedding))
        setEmbeddingJSON(*json);
    setMagnitude(euclideanNorm(embedding));
    if (metadata) {
        QString object = QStringLiteral("{");
        bool first = true;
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

std::vector<double> VectorDocument::embeddingVector() const
{
    return decodeEmbeddingJSON(embeddingJSON()).value_or(std::vector<double>());
}

void VectorDocument::setEmbeddingVector(const std::vector<double>& vector)
{
    if (const auto json = encodeEmbeddingJSON(vector))
        setEmbeddingJSON(*json);
}

std::optional<QString> encodeEmbeddingJSON(const std::vector<double>& vector)
{
    std::string out;
    out.reserve(vector.size() * 22 + 2);
    out += '[';
    char buffer[32];
    for (size_t i = 0; i < vector.size(); ++i) {
        if (!std::isfinite(vector[i]))
            return std::nullopt;
        if (i)
            out += ',';
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, vector[i]);
        out.append(buffer, result.ptr);
    }
    out += ']';
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

std::optional<std::vector<double>> decodeEmbeddingJSON(QStringView json)
{
    // A valid array of numbers is ASCII; anything else turns into '?' here and fails below.
    const QByteArray bytes = json.toLatin1();
    const char* text = bytes.constData();
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    const auto skipSpace = [&] {
        while (i < n && isJsonSpace(text[i]))
            ++i;
    };
    skipSpace();
    if (i >= n || text[i] != '[')
        return std::nullopt;
    ++i;
    std::vector<double> values;
    values.reserve(512);
    skipSpace();
    if (i < n && text[i] == ']') {
        ++i;
        skipSpace();
        return i == n ? std::optional(std::move(values)) : std::nullopt;
    }
    while (true) {
        skipSpace();
        const qsizetype end = scanJsonNumber(text, n, i);
        if (end < 0)
            return std::nullopt;
        double value = 0;
        const auto parsed = std::from_chars(text + i, text + end, value);
        if (parsed.ec != std::errc() || parsed.ptr != text + end)
            return std::nullopt;
        values.push_back(value);
        i = end;
        skipSpace();
        if (i < n && text[i] == ',') {
            ++i;
            continue;
        }
        if (i < n && text[i] == ']') {
            ++i;
            break;
        }
        return std::nullopt;
    }
    skipSpace();
    if (i != n)
        return std::nullopt;
    return values;
}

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
    const QString name = localeName.isEmpty() ? QLocale().name() : localeName;
    const icu::Locale locale(name.toUtf8().constData());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(zone.release(), locale, status));
    if (U_FAILURE(status))
        return QString();
    calendar->setTime(UDate(now.toMSecsSinceEpoch()), status);
    const UDate target = UDate(time.toMSecsSinceEpoch());
    struct Unit {
        UCalendarDateFields field;
        URelativeDateTimeUnit unit;
    };
    static const Unit units[] = {
        {UCAL_YEAR, UDAT_REL_UNIT_YEAR},     {UCAL_MONTH, UDAT_REL_UNIT_MONTH},
        {UCAL_WEEK_OF_YEAR, UDAT_REL_UNIT_WEEK}, {UCAL_DATE, UDAT_REL_UNIT_DAY},
        {UCAL_HOUR_OF_DAY, UDAT_REL_UNIT_HOUR}, {UCAL_MINUTE, UDAT_REL_UNIT_MINUTE},
        {UCAL_SECOND, UDAT_REL_UNIT_SECOND},
    };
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
    icu::RelativeDateTimeFormatter formatter(locale, nullptr, UDAT_STYLE_LONG, UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_FAILURE(status))
        return QString();
    icu::UnicodeString text;
    formatter.formatNumeric(double(amount), chosen, text, status);
    if (U_FAILURE(status))
        return QString();
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

VectorDBError VectorDBError::documentNotFound(const QString& looked)
{
    return VectorDBError(DocumentNotFound,
                         QStringLiteral("Document not found: ") + Text::graphemePrefix(looked, 50) + QStringLiteral("..."),
                         looked);
}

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
