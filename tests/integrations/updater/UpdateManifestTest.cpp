// The manifest's decoding rules and the version arithmetic the check decides with. A new case
// is one more row in the matching table.

#include "integrations/UpdateManifest.h"
#include "integrations/UpdateService.h"

#include <gtest/gtest.h>

#include <limits>

namespace tanvo {
namespace {

// Inserts `build` as raw JSON, so a row can supply any kind of value: `42` becomes a number,
// `"42"` with its quotes a string. The other five keys are well formed, so a refusal can only come
// from the build.
QByteArray manifestWithBuild(const char* build)
{
    return QByteArray(R"({"version":"1.5.0","build":)") + build
           + R"(,"dmgURL":"https://example.test/a.tar.gz","releaseNotes":"Notes","minOSVersion":"12","sha256":"ab"})";
}

TEST(UpdateManifestDecoding, BuildNumberRules)
{
    struct Case {
        const char* build;
        // nullopt means that the whole manifest must be refused, not that it decodes without a
        // build.
        std::optional<qint64> expected;
    };
    // Fractions are cut off towards zero, so -3.7 gives -3 and not -4. Both ends of the 64-bit
    // range are accepted exactly, and a value past them is refused, not wrapped or clamped. Text,
    // null, true and arrays are not converted.
    const Case cases[] = {
        {"42", 42},
        {"42.9", 42},
        {"-3.7", -3},
        {"0", 0},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"9223372036854775808", std::nullopt},   // one past the range, read as unsigned
        {"1e19", std::nullopt},                  // a number with exponent outside the range
        {"18446744073709551616", std::nullopt},  // beyond unsigned, read as a double
        {"\"42\"", std::nullopt},
        {"null", std::nullopt},
        {"true", std::nullopt},
        {"[42]", std::nullopt},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.build);
        QString error;
        const auto manifest = UpdateManifest::decode(manifestWithBuild(row.build), &error);
        // Has to be an ASSERT: once both sides agree on having a value, `*row.expected` may be
        // read below. A refusal must also come with an error text.
        ASSERT_EQ(manifest.has_value(), row.expected.has_value()) << error.toStdString();
        if (manifest)
            EXPECT_EQ(manifest->build, *row.expected);
        else
            EXPECT_FALSE(error.isEmpty());
    }
}

TEST(UpdateManifestDecoding, DocumentRules)
{
    struct Case {
        const char* name;
        QByteArray json;
        bool decodes;
    };
    // An empty text counts as present, as the first row shows, but a missing key or a value of the
    // wrong type refuses the document. The last two rows are bodies a server might send in place
    // of a manifest.
    const Case cases[] = {
        {"extra keys are ignored",
         R"({"version":"1","build":1,"dmgURL":"u","releaseNotes":"","minOSVersion":"","sha256":"","channel":"beta"})", true},
        {"missing sha256", R"({"version":"1","build":1,"dmgURL":"u","releaseNotes":"","minOSVersion":""})", false},
        {"version not text", R"({"version":1.5,"build":1,"dmgURL":"u","releaseNotes":"","minOSVersion":"","sha256":""})", false},
        {"not an object", R"(["version"])", false},
        {"not JSON", "<html>Bad gateway</html>", false},
        {"empty body", "", false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(UpdateManifest::decode(row.json).has_value(), row.decodes);
    }
}

TEST(UpdateManifestDecoding, EncodesTheSixKeysInFieldOrderAndRoundTrips)
{
    // The quotes and the line break in the notes must be escaped by encode() and restored by
    // decode(), or the comparison at the end fails.
    const UpdateManifest manifest{QStringLiteral("1.4.2"), 142, QStringLiteral("https://example.test/Tanvo.tar.gz"),
                                  QStringLiteral("Faster \"summaries\"\nand fixes"), QStringLiteral("12.1"),
                                  QStringLiteral("ABCDEF")};
    const QByteArray json = manifest.encode();
    // Everything before the first comma must be the opening brace and the version, without spaces;
    // this pins the compact form as well as the first key.
    EXPECT_EQ(json.left(json.indexOf(',')), R"({"version":"1.4.2")");
    // indexOf() gives -1 for a missing key. For any key after the first, that breaks the strictly
    // rising order checked below; the first key is already covered by the check above.
    const qsizetype positions[] = {json.indexOf("\"version\""), json.indexOf("\"build\""), json.indexOf("\"dmgURL\""),
                                   json.indexOf("\"releaseNotes\""), json.indexOf("\"minOSVersion\""),
                                   json.indexOf("\"sha256\"")};
    for (size_t index = 1; index < std::size(positions); ++index)
        EXPECT_LT(positions[index - 1], positions[index]);
    EXPECT_EQ(UpdateManifest::decode(json), manifest);
}

TEST(UpdateVersionRules, IntegerParsing)
{
    struct Case {
        const char* text;
        std::optional<qint64> expected;
    };
    // The whole text must be one decimal number with an optional sign: "0042" is 42, while
    // surrounding spaces, a lone sign or a suffix refuse it. The non-ASCII digit shows that only 0
    // to 9 count.
    const Case cases[] = {
        {"0", 0}, {"+7", 7}, {"-7", -7}, {"0042", 42},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"9223372036854775808", std::nullopt}, {"", std::nullopt}, {"+", std::nullopt},
        {" 1", std::nullopt}, {"1 ", std::nullopt}, {"0-beta", std::nullopt}, {"١", std::nullopt}, {"1.0", std::nullopt},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(UpdateVersion::parseInteger(QString::fromUtf8(row.text)), row.expected);
    }
}

TEST(UpdateVersionRules, Components)
{
    // The text is split at the dots and pieces that are not integers are dropped: "2" stays,
    // "0-beta" goes, leaving {2}. Empty pieces from doubled or outer dots vanish in the same way.
    EXPECT_EQ(UpdateVersion::components(u"2.0-beta"), QList<qint64>{2});
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(UpdateVersion::components(u"1..3"), (QList<qint64>{1, 3}));
    EXPECT_EQ(UpdateVersion::components(u".1.2."), (QList<qint64>{1, 2}));
    EXPECT_TRUE(UpdateVersion::components(u"beta").isEmpty());
}

// The check's two tests on a manifest, against a running build and system given in the row.
TEST(UpdateVersionRules, NewerReleaseAndSystemRequirement)
{
    struct Case {
        const char* name;
        const char* localVersion;
        const char* localBuild;
        const char* remoteVersion;
        qint64 remoteBuild;
        bool newer;
    };
    // Versions are compared number by number, with missing places as 0, and the build counts only
    // when they are equal. So 1.2 equals 1.2.0 and 42 beats 41, 1.10 follows 1.9 because 10 is
    // above 9, and 1.2.9 stays older than 1.3 despite build 999. Unreadable builds count as 0, so
    // 1 beats "build-7".
    const Case cases[] = {
        {"equal versions, higher build", "1.2", "41", "1.2.0", 42, true},
        {"equal versions, equal build", "1.2", "42", "1.2.0", 42, false},
        {"1.10 after 1.9", "1.9", "100", "1.10", 1, true},
        {"2.0 equals 2.0.0", "2.0.0", "5", "2.0", 5, false},
        {"2.0-beta counts as 2", "2.0", "5", "2.0-beta", 5, false},
        {"older version, higher build", "1.3", "1", "1.2.9", 999, false},
        {"missing local version counts as 0.0", "", "0", "0.1", 0, true},
        {"non-numeric local build counts as 0", "1.0", "build-7", "1.0", 1, true},
        {"no numeric components: builds decide", "dev", "3", "nightly", 4, true},
        {"no numeric components, equal builds", "dev", "4", "nightly", 4, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // The running version and build are given at construction, so each row needs a service of
        // its own. Only the fields that the comparison needs are filled in.
        UpdateService::Configuration configuration;
        configuration.currentVersion = QString::fromUtf8(row.localVersion);
        configuration.currentBuild = QString::fromUtf8(row.localBuild);
        UpdateService service(configuration);
        UpdateManifest manifest;
        manifest.version = QString::fromUtf8(row.remoteVersion);
        manifest.build = row.remoteBuild;
        EXPECT_EQ(service.isNewerVersion(manifest), row.newer);
    }

    // `system` is the running version and `minimum` the manifest's requirement; `met` is true when
    // the first is equal or higher.
    struct SystemCase {
        const char* system;
        const char* minimum;
        bool met;
    };
    const SystemCase systems[] = {
        {"15.5.9", "15.6", false}, {"15.6.0", "15.6", true}, {"15.0.1", "15", true},
        {"12", "", true},          {"12", "latest", true},   {"12", "12.0.0.1", false},
        {"", "1", false},          {"13", "12.9", true},
    };
    for (const SystemCase& row : systems) {
        // The std::string makes the + join text; two plain char pointers cannot be added.
        SCOPED_TRACE(std::string(row.system) + " vs " + row.minimum);
        UpdateService::Configuration configuration;
        configuration.systemVersion = QString::fromUtf8(row.system);
        UpdateService service(configuration);
        UpdateManifest manifest;
        manifest.minOSVersion = QString::fromUtf8(row.minimum);
        EXPECT_EQ(service.meetsMinimumOS(manifest), row.met);
    }
}

}  // namespace
}  // namespace tanvo
