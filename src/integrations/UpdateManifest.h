#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace tanvo {

// The update manifest ("update.json"): the newest published release. The JSON keys are the
// field names, in this order; all six are required and other keys are ignored.
struct UpdateManifest {
    QString version;       // marketing version, integers separated by "." ("1.4.2")
    qint64 build = 0;      // build number; decides between equal versions
    QString dmgURL;        // absolute address of the release archive
    QString releaseNotes;
    QString minOSVersion;  // lowest system version the release runs on ("12", "12.4")
    QString sha256;        // SHA-256 of the release archive as hexadecimal text

    // Decodes one JSON object. `build` accepts a JSON integer, or a number with a fraction that
    // is truncated toward zero (12.9 gives 12); anything outside the 64-bit signed range, a text
    // or another type fails. On failure gives nothing and, when `error` is given, the reason.
    static std::optional<UpdateManifest> decode(const QByteArray& json, QString* error = nullptr);
    // The six keys in field order.
    QByteArray encode() const;

    bool operator==(const UpdateManifest&) const = default;
};

// The number rules of version texts, shared by the check and by the system-version test.
namespace UpdateVersion {

// An optional leading "+" or "-" then one or more ASCII digits and nothing else, within the
// 64-bit signed range.
std::optional<qint64> parseInteger(QStringView text);
// Splits at every ".", drops empty pieces and pieces that are not integers ("2.0-beta" gives
// [2], "1..3" gives [1, 3]).
QList<qint64> components(QStringView text);
// Compares position by position, a missing component counting as 0: negative when `left` is
// older, 0 when equal ("1.2" equals "1.2.0"), positive when newer.
int compare(const QList<qint64>& left, const QList<qint64>& right);

}  // namespace UpdateVersion

}  // namespace tanvo
