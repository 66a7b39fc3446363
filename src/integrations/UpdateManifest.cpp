/*
 * Turns the update manifest from JSON into a struct and back, and holds the number rules by which
 * versions are compared. Decoding is all or nothing: the first field that fails throws, and decode
 * turns that into an empty result with a reason. For versions, components splits a text with the
 * help of parseInteger, and compare orders the resulting lists.
 */
#include "integrations/UpdateManifest.h"

#include "platform/Json.h"

#include <cmath>
#include <limits>

namespace tanvo {
namespace {

// The build number: a JSON integer, or a number with a fraction truncated toward zero.
qint64 decodeBuild(const Json::Value& value)
{
    // Tested first because is_number_integer is also true for unsigned values, and reading one
    // above the signed maximum as qint64 would change its value.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > std::uint64_t(std::numeric_limits<qint64>::max()))
            throw Json::DecodeError("\"build\" is outside the range of a 64-bit integer");
        return qint64(number);
    }
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number_float()) {
        const double number = std::trunc(value.get<double>());
        // 2^63 is exactly representable; every double below it and at or above -2^63 fits.
        constexpr double limit = 9223372036854775808.0;
        // The range is tested before the cast, because converting a NaN or an out-of-range double
        // to an integer is undefined behaviour.
        if (!std::isfinite(number) || number >= limit || number < -limit)
            throw Json::DecodeError("\"build\" is outside the range of a 64-bit integer");
        return qint64(number);
    }
    throw Json::DecodeError("\"build\" is not a number");
}

}  // namespace

// The struct is filled locally and returned only when every field was read, so a caller never sees
// half a manifest. `error` is written only on failure. The contents of the texts are not examined
// here; UpdateService judges the address and the digest.
std::optional<UpdateManifest> UpdateManifest::decode(const QByteArray& json, QString* error)
{
    const auto document = Json::parse(json);
    const auto failWith = [&](const QString& reason) -> std::optional<UpdateManifest> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    if (!document)
        return failWith(QStringLiteral("The data is not valid JSON."));
    if (!document->is_object())
        return failWith(QStringLiteral("The data is not a JSON object."));
    try {
        UpdateManifest manifest;
        manifest.version = Json::requireString(*document, "version");
        manifest.build = decodeBuild(Json::require(*document, "build"));
        manifest.dmgURL = Json::requireString(*document, "dmgURL");
        manifest.releaseNotes = Json::requireString(*document, "releaseNotes");
        manifest.minOSVersion = Json::requireString(*document, "minOSVersion");
        manifest.sha256 = Json::requireString(*document, "sha256");
        return manifest;
    } catch (const Json::DecodeError& decodeError) {
        return failWith(QString::fromUtf8(decodeError.what()));
    }
}

// The key names must stay the same as those in decode, or encoded data could not be read back.
QByteArray UpdateManifest::encode() const
{
    Json::Value object = Json::Value::object();
    Json::put(object, "version", version);
    Json::put(object, "build", build);
    Json::put(object, "dmgURL", dmgURL);
    Json::put(object, "releaseNotes", releaseNotes);
    Json::put(object, "minOSVersion", minOSVersion);
    Json::put(object, "sha256", sha256);
    return Json::dumpUtf8(object);
}

namespace UpdateVersion {

std::optional<qint64> parseInteger(QStringView text)
{
    qsizetype position = 0;
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        position = 1;
    }
    // Refuses an empty text and a sign with nothing after it.
    if (position == text.size())
        return std::nullopt;
    // Accumulate toward the negative side, which holds one more value than the positive.
    qint64 value = 0;
    constexpr qint64 minimum = std::numeric_limits<qint64>::min();
    for (; position < text.size(); ++position) {
        const char16_t character = text[position].unicode();
        if (character < u'0' || character > u'9')
            return std::nullopt;
        const int digit = character - u'0';
        // Tests before multiplying, so the next line cannot overflow. Division truncates toward
        // zero, which makes the bound exact: at -922337203685477580 a further 8 still fits and
        // gives the minimum, while a 9 is refused.
        if (value < (minimum + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // The minimum has no positive counterpart, so "9223372036854775808" fails without a minus
        // sign but is accepted with one.
        if (value == minimum)
            return std::nullopt;
        value = -value;
    }
    return value;
}

// A dropped piece leaves no gap, so later numbers move up: "1.x.3" gives [1, 3] and "v1.2" gives
// [2]. A text without any integer gives an empty list, which compare treats as all zeros.
QList<qint64> components(QStringView text)
{
    QList<qint64> result;
    for (const QStringView piece : text.split(u'.', Qt::SkipEmptyParts)) {
        if (const auto number = parseInteger(piece))
            result.append(*number);
    }
    return result;
}

// Compares numbers, not text: [1, 10] against [1, 9] differs at the second position and gives 1,
// although "1.10" sorts before "1.9" as text.
int compare(const QList<qint64>& left, const QList<qint64>& right)
{
    const qsizetype count = std::max(left.size(), right.size());
    for (qsizetype index = 0; index < count; ++index) {
        const qint64 a = index < left.size() ? left[index] : 0;
        const qint64 b = index < right.size() ? right[index] : 0;
        if (a != b)
            return a < b ? -1 : 1;
    }
    return 0;
}

}  // namespace UpdateVersion

}  // namespace tanvo
