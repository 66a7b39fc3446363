// What call detection knows of conferencing applications: names and keys of programs, window
// owners and audio clients, the title and meeting-window tests and the prompt keys. Each table
// row is one case; add a row to add a case.

#include "integrations/detection/ConferencingApps.h"

#include <gtest/gtest.h>

using namespace tanvo;
using namespace tanvo::ConferencingApps;

TEST(ConferencingApps, TitleTestPerServiceFamily)
{
    // The key may be a full program identifier or a short family name, and both lead to the rules
    // of that family. A title that merely ends in the service name, such as \"Weekly sync |
    // Microsoft Teams\", is no call, while \"Lobby - Microsoft Teams meeting\" is. Unknown keys
    // still get a general test, where a \"settings\" ending outweighs the word \"meeting\".
    const struct {
        const char* title;
        const char* key;
        bool isCall;
    } cases[] = {
        {"Zoom Meeting", "us.zoom.xos", true},
        {"Zoom Workplace", "us.zoom.xos", false},
        {"Zoom Settings", "zoom", false},  // generic non-call title at the end
        {"Zoom webinar", "zoom", true},
        {"Weekly sync | Microsoft Teams", "com.microsoft.teams2", false},
        {"Design review meeting", "teams", true},
        {"Calls", "teams", false},
        {"Lobby - Microsoft Teams meeting", "teams", true},
        {"Huddle in design-team", "slack", true},
        {"general (Channel) - Slack", "slack", false},
        {"Voice connected", "discord", false},
        {"General voice channel", "discord", true},
        {"Quarterly review meeting", "some.other.app", true},
        {"Home", "some.other.app", false},
        {"", "zoom", false},
        {"Meeting settings", "some.other.app", false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.title) + " / " + row.key);
        EXPECT_EQ(titleIndicatesCall(QString::fromUtf8(row.title), QString::fromUtf8(row.key)), row.isCall);
    }
}

TEST(ConferencingApps, MeetingWindowNeedsOwnerSizeAndTitle)
{
    // An untitled Zoom window counts from 520 by 320 upwards, and one unit less in either
    // direction fails. Teams is judged by its title: 10 by 10 passes with \"Standup call\", 800 by
    // 600 fails with \"Chat\". The owner must belong to the key, so a browser window does not
    // count as Zoom, and a Slack huddle window is refused even at full size.
    const struct {
        const char* owner;
        const char* title;
        double width;
        double height;
        const char* key;
        bool isMeeting;
    } cases[] = {
        {"zoom", "", 520, 320, "zoom", true},
        {"zoom", "", 519, 320, "zoom", false},
        {"zoom", "", 520, 319, "zoom", false},
        {"zoom.us", "Zoom", 800, 600, "us.zoom.xos", true},
        {"zoom", "Settings", 800, 600, "zoom", false},
        {"zoom", "Team Chat", 800, 600, "zoom", false},
        {"zoom", "Notes", 800, 600, "zoom", false},
        {"Google-chrome", "", 800, 600, "zoom", false},
        {"teams-for-linux", "Standup call", 10, 10, "teams", true},
        {"teams-for-linux", "Chat", 800, 600, "teams", false},
        {"Slack", "Huddle", 800, 600, "slack", false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.owner) + " / " + row.title);
        const WindowCandidate candidate{QString::fromUtf8(row.owner), QString::fromUtf8(row.title), QRectF(0, 0, row.width, row.height)};
        EXPECT_EQ(isMeetingWindow(candidate, QString::fromUtf8(row.key)), row.isMeeting);
    }
}

TEST(ConferencingApps, NamesAndKeysOfProgramsAndOwners)
{
    // A known identifier stays the key as it is, for example \"us.zoom.xos\". When only the name
    // is telling, as for \"sleep\" with \"zoom.us\", the key is the short family name. A browser
    // gives neither name nor key, and neither does a process without both texts.
    const struct {
        std::optional<QString> bundle;
        std::optional<QString> name;
        std::optional<QString> expectedName;
        std::optional<QString> expectedKey;
    } programs[] = {
        {QStringLiteral("us.zoom.xos"), QStringLiteral("zoom.us"), QStringLiteral("Zoom"), QStringLiteral("us.zoom.xos")},
        {QStringLiteral("zoom"), QStringLiteral("zoom"), QStringLiteral("Zoom"), QStringLiteral("zoom")},
        {QStringLiteral("sleep"), QStringLiteral("zoom.us"), QStringLiteral("Zoom"), QStringLiteral("zoom")},
        {QStringLiteral("teams-for-linux"), QStringLiteral("teams-for-linux"), QStringLiteral("Microsoft Teams"), QStringLiteral("teams")},
        {QStringLiteral("com.microsoft.teams2"), std::nullopt, QStringLiteral("Microsoft Teams"), QStringLiteral("com.microsoft.teams2")},
        {QStringLiteral("firefox-esr"), QStringLiteral("firefox-esr"), std::nullopt, std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& row : programs) {
        SCOPED_TRACE(row.bundle.value_or(QStringLiteral("-")).toStdString());
        // The process id is the same in every row, so the results depend on the identifier and the
        // name alone.
        const RunningApplication application{42, row.bundle, row.name};
        EXPECT_EQ(conferencingAppName(application), row.expectedName);
        EXPECT_EQ(conferencingAppKey(application), row.expectedKey);
    }
    // Owner texts: an exact known identifier keeps itself as key; otherwise the name fallback.
    EXPECT_EQ(conferencingAppKey(QStringLiteral("us.zoom.caphost")), QStringLiteral("us.zoom.caphost"));
    // The exact comparison minds upper and lower case, but the fallback does not, so this spelling
    // ends at the short key.
    EXPECT_EQ(conferencingAppKey(QStringLiteral("US.ZOOM.CAPHOST")), QStringLiteral("zoom"));
    // A window title within the owner text is enough to recognise Teams in a browser. The Meet
    // title on the next line is not recognised and gives no key.
    EXPECT_EQ(conferencingAppName(QStringLiteral("Google-chrome Weekly | Microsoft Teams")), QStringLiteral("Microsoft Teams"));
    EXPECT_EQ(conferencingAppKey(QStringLiteral("Google-chrome Meet - abc")), std::nullopt);
}

TEST(ConferencingApps, AudioMatchesAndPromptKeys)
{
    // The match has a direction: the audio process comes first, the application second. Audio from
    // Zoom's helper belongs to the main program, but audio from the main program does not belong
    // to the helper. Equal identifiers match whatever their case, and a missing value on either
    // side matches nothing.
    EXPECT_TRUE(audioProcessMatches(QStringLiteral("us.zoom.caphost"), QStringLiteral("us.zoom.xos")));
    EXPECT_FALSE(audioProcessMatches(QStringLiteral("us.zoom.xos"), QStringLiteral("us.zoom.caphost")));
    EXPECT_TRUE(audioProcessMatches(QStringLiteral("US.ZOOM.CAPHOST"), QStringLiteral("us.zoom.caphost")));
    EXPECT_TRUE(audioProcessMatches(QStringLiteral("teams-for-linux"), QStringLiteral("teams")));
    EXPECT_TRUE(audioProcessMatches(QStringLiteral("com.tinyspeck.slackmacgap"), QStringLiteral("slack")));
    EXPECT_FALSE(audioProcessMatches(std::nullopt, QStringLiteral("zoom")));
    EXPECT_FALSE(audioProcessMatches(QStringLiteral("zoom"), std::nullopt));

    // The prompt key folds the variants of a service into one word, so they are treated as the
    // same call. A service outside the known families gets its identifier in lower case.
    EXPECT_EQ(promptKey(QStringLiteral("Microsoft Teams"), QStringLiteral("com.microsoft.teams2")), QStringLiteral("teams"));
    EXPECT_EQ(promptKey(QStringLiteral("Zoom"), QStringLiteral("us.zoom.CptHost")), QStringLiteral("zoom"));
    EXPECT_EQ(promptKey(QStringLiteral("Other"), QStringLiteral("Com.Example.App")), QStringLiteral("com.example.app"));

    EXPECT_TRUE(isSlackOrTeams(QStringLiteral("com.microsoft.teams")));
    EXPECT_FALSE(isSlackOrTeams(QStringLiteral("discord")));
    EXPECT_FALSE(isNeitherSlackDiscordNorTeams(QStringLiteral("com.hnc.Discord")));
    EXPECT_TRUE(isNeitherSlackDiscordNorTeams(QStringLiteral("us.zoom.xos")));

    // A process is running audio by its id, its identifier or a match by key.
    const RunningApplication zoom{100, QStringLiteral("zoom"), QStringLiteral("zoom")};
    // The first list matches by process id with no identifier given. In the second the id is 7,
    // not 100, so only the helper's name can match. In the third neither does.
    EXPECT_TRUE(appHasActiveAudio(zoom, {{1, 100, std::nullopt}}));
    EXPECT_TRUE(appHasActiveAudio(zoom, {{1, 7, QStringLiteral("ZoomWebviewHost")}}));
    EXPECT_FALSE(appHasActiveAudio(zoom, {{1, 7, QStringLiteral("firefox")}}));
}

TEST(ConferencingApps, WindowTitlesAndCandidatesKeepOrdinaryWindows)
{
    // Each row drops or keeps a window for one reason: the second number must be 0, so \"Dock\"
    // goes, and a candidate needs an owner, so \"Other\" goes. A blank or missing title does not
    // remove a candidate.
    const std::vector<WindowInfo> windows = {
        {100, 0, QStringLiteral("  Zoom Meeting \n"), QStringLiteral("zoom"), QRectF(0, 0, 800, 600)},
        {100, 1, QStringLiteral("Dock"), QStringLiteral("zoom"), {}},
        {100, 0, QStringLiteral("   "), QStringLiteral("zoom"), {}},
        {200, 0, QStringLiteral("Other"), std::nullopt, {}},
        {200, 0, std::nullopt, QStringLiteral("teams-for-linux"), {}},
    };
    // Only windows of process 100 count here. The title is trimmed, and unlike in the candidate
    // list a blank title is left out.
    EXPECT_EQ(windowTitles({100, QStringLiteral("zoom"), QStringLiteral("zoom")}, windows), QStringList{QStringLiteral("Zoom Meeting")});
    const std::vector<WindowCandidate> candidates = windowCandidates(windows);
    // Five windows leave three candidates, in their original order. The blank title becomes an
    // empty string, so the size rule for untitled windows can apply to it.
    ASSERT_EQ(candidates.size(), 3u);
    EXPECT_EQ(candidates[0].title, QStringLiteral("Zoom Meeting"));
    EXPECT_EQ(candidates[1].title, QString());
    EXPECT_EQ(candidates[2].ownerName, QStringLiteral("teams-for-linux"));
    EXPECT_EQ(ConferencingSignal::activeAudio().description(), QStringLiteral("active audio"));
}
