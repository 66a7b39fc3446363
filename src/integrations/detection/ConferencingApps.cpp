#include "integrations/detection/ConferencingApps.h"

#include "platform/Text.h"

#include <QSet>

#include <initializer_list>

namespace tanvo {

QString ConferencingSignal::description() const
{
    return kind == Kind::activeAudio ? QStringLiteral("active audio") : text;
}

namespace ConferencingApps {

namespace {

using Words = std::initializer_list<const char16_t*>;

const Words genericNonCallTitles = {u"settings", u"preferences", u"downloads", u"release notes", u"update",
                                    u"sign in",  u"login",       u"home",      u"calendar",      u"contacts"};
const Words genericCallCues = {u"meeting",      u"webinar",     u"call",          u"huddle",       u"voice call",
                               u"voice channel", u"screen share", u"screenshare",  u"share screen", u"sharing screen",
                               u"participants",  u"waiting room", u"breakout room", u"watch stream", u"go live"};
const Words teamsNonCallTitles = {u"microsoft teams", u"activity", u"chat", u"calendar",
                                  u"calls",           u"teams",    u"files", u"apps"};
const Words zoomNonCallTitles = {u"zoom workplace", u"meetings", u"team chat", u"mail", u"clips", u"whiteboards", u"scheduler"};
const Words zoomNonMeetingWindows = {u"zoom workplace", u"meetings",  u"team chat", u"mail",       u"clips",
                                     u"whiteboards",    u"scheduler", u"settings",  u"preferences"};
const Words zoomCallCues = {u"zoom meeting",  u"webinar",     u"waiting room", u"participants",  u"breakout room",
                            u"screen share",  u"screenshare", u"share screen", u"sharing screen"};
const Words teamsCallCues = {u"meeting",     u"call",         u"participants",   u"lobby",     u"screen share",
                             u"screenshare", u"share screen", u"sharing screen", u"presenting"};
const Words slackCallCues = {u"huddle", u"slack call", u"screen share", u"screenshare", u"share screen", u"sharing screen"};
const Words discordCallCues = {u"voice", u"call", u"stream", u"go live", u"screen share", u"screenshare"};

const Words zoomFamily = {u"zoom", u"us.zoom.xos", u"us.zoom.ZoomClips", u"us.zoom.caphost", u"us.zoom.CptHost"};
const Words narrowZoomFamily = {u"zoom", u"us.zoom.xos", u"us.zoom.ZoomClips"};
const Words teamsFamily = {u"teams", u"com.microsoft.teams", u"com.microsoft.teams2"};
const Words slackFamily = {u"slack", u"com.tinyspeck.slackmacgap"};
const Words discordFamily = {u"discord", u"com.hnc.Discord"};
const Words webexFamily = {u"webex", u"Cisco-Systems.Spark", u"com.cisco.webexmeetingsapp"};

bool inFamily(const QString& key, Words family)
{
    for (const char16_t* entry : family)
        if (key == QStringView(entry))
            return true;
    return false;
}

// Equal to an entry, or ending with one space and the entry; `lower` is already lower-cased.
bool excludedBy(const QString& lower, Words list)
{
    for (const char16_t* entry : list) {
        const QStringView word(entry);
        if (lower == word)
            return true;
        if (lower.size() > word.size() && lower.endsWith(word) && lower.at(lower.size() - word.size() - 1) == u' ')
            return true;
    }
    return false;
}

bool hasCue(const QString& lower, Words list)
{
    for (const char16_t* entry : list)
        if (lower.contains(QStringView(entry)))
            return true;
    return false;
}

struct Fallback {
    const char16_t* needle;
    const char16_t* name;
    const char16_t* key;
};
const Fallback nameFallback[] = {
    {u"zoom", u"Zoom", u"zoom"},
    {u"microsoft teams", u"Microsoft Teams", u"teams"},
    {u"teams", u"Microsoft Teams", u"teams"},
};

const Fallback* fallbackFor(const QString& name)
{
    const QString lower = Text::lowercased(name);
    for (const Fallback& row : nameFallback)
        if (lower.contains(QStringView(row.needle)))
            return &row;
    return nullptr;
}

}  // namespace

const QHash<QString, QString>& knownConferencingApps()
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("us.zoom.xos"), QStringLiteral("Zoom")},
        {QStringLiteral("us.zoom.ZoomClips"), QStringLiteral("Zoom")},
        {QStringLiteral("us.zoom.caphost"), QStringLiteral("Zoom")},
        {QStringLiteral("us.zoom.CptHost"), QStringLiteral("Zoom")},
        {QStringLiteral("com.microsoft.teams2"), QStringLiteral("Microsoft Teams")},
        {QStringLiteral("com.microsoft.teams"), QStringLiteral("Microsoft Teams")},
    };
    return table;
}

std::optional<QString> conferencingAppName(const RunningApplication& application)
{
    if (application.bundleIdentifier) {
        const auto found = knownConferencingApps().constFind(*application.bundleIdentifier);
        if (found != knownConferencingApps().cend())
            return *found;
    }
    if (const Fallback* row = fallbackFor(application.localizedName.value_or(QString())))
        return QString::fromUtf16(row->name);
    return std::nullopt;
}

std::optional<QString> conferencingAppKey(const RunningApplication& application)
{
    if (application.bundleIdentifier && knownConferencingApps().contains(*application.bundleIdentifier))
        return *application.bundleIdentifier;
    if (const Fallback* row = fallbackFor(application.localizedName.value_or(QString())))
        return QString::fromUtf16(row->key);
    return std::nullopt;
}

std::optional<QString> conferencingAppName(const QString& owner)
{
    const auto found = knownConferencingApps().constFind(owner);
    if (found != knownConferencingApps().cend())
        return *found;
    if (const Fallback* row = fallbackFor(owner))
        return QString::fromUtf16(row->name);
    return std::nullopt;
}

std::optional<QString> conferencingAppKey(const QString& owner)
{
    if (knownConferencingApps().contains(owner))
        return owner;
    if (const Fallback* row = fallbackFor(owner))
        return QString::fromUtf16(row->key);
    return std::nullopt;
}

QStringList windowTitles(const RunningApplication& application, const std::vector<WindowInfo>& windows)
{
    QStringList titles;
    for (const WindowInfo& window : windows) {
        if (window.ownerPID != application.processIdentifier || window.layer != 0 || !window.name)
            continue;
        const QString title = Text::trimmed(*window.name);
        if (!title.isEmpty())
            titles.append(title);
    }
    return titles;
}

std::vector<WindowCandidate> windowCandidates(const std::vector<WindowInfo>& windows)
{
    std::vector<WindowCandidate> candidates;
    for (const WindowInfo& window : windows) {
        if (window.layer != 0 || !window.ownerName)
            continue;
        candidates.push_back({*window.ownerName, window.name ? Text::trimmed(*window.name) : QString(), window.bounds});
    }
    return candidates;
}

bool titleIndicatesCall(const QString& title, const QString& appKey)
{
    const QString lower = Text::lowercased(title);
    if (excludedBy(lower, genericNonCallTitles))
        return false;
    if (inFamily(appKey, zoomFamily))
        return !excludedBy(lower, zoomNonCallTitles) && hasCue(lower, zoomCallCues);
    if (inFamily(appKey, teamsFamily))
        return !excludedBy(lower, teamsNonCallTitles) && hasCue(lower, teamsCallCues);
    if (!hasCue(lower, genericCallCues))
        return false;
    if (inFamily(appKey, slackFamily))
        return hasCue(lower, slackCallCues);
    if (inFamily(appKey, discordFamily))
        return hasCue(lower, discordCallCues);
    return true;
}

bool isMeetingWindow(const WindowCandidate& candidate, const QString& appKey)
{
    const QString title = Text::lowercased(candidate.title);
    const QString owner = Text::lowercased(candidate.ownerName);
    if (inFamily(appKey, zoomFamily)) {
        if (!hasCue(owner, {u"zoom", u"caphost", u"cpthost", u"zoom.us"}))
            return false;
        if (excludedBy(title, zoomNonMeetingWindows))
            return false;
        if (candidate.bounds.width() < 520 || candidate.bounds.height() < 320)
            return false;
        return title.isEmpty() || title.contains(u"zoom") || title.contains(u"meeting");
    }
    if (inFamily(appKey, teamsFamily)) {
        if (!owner.contains(u"teams"))
            return false;
        return title.contains(u"meeting") || title.contains(u"call");
    }
    return false;
}

bool audioProcessMatches(const std::optional<QString>& bundleID, const std::optional<QString>& appKey)
{
    if (!bundleID || !appKey)
        return false;
    const QString lower = Text::lowercased(*bundleID);
    if (inFamily(*appKey, narrowZoomFamily))
        return lower.contains(u"zoom");
    if (inFamily(*appKey, teamsFamily))
        return lower.contains(u"teams");
    if (inFamily(*appKey, webexFamily))
        return lower.contains(u"webex") || lower.contains(u"cisco");
    if (inFamily(*appKey, slackFamily))
        return lower.contains(u"slack") || lower.contains(u"tinyspeck");
    if (inFamily(*appKey, discordFamily))
        return lower.contains(u"discord");
    return lower == Text::lowercased(*appKey);
}

bool appHasActiveAudio(const RunningApplication& application, const std::vector<AudioProcess>& audioProcesses)
{
    const std::optional<QString> key = conferencingAppKey(application);
    for (const AudioProcess& process : audioProcesses) {
        if (process.pid == application.processIdentifier)
            return true;
        if (process.bundleID && application.bundleIdentifier && *process.bundleID == *application.bundleIdentifier)
            return true;
        if (audioProcessMatches(process.bundleID, key))
            return true;
    }
    return false;
}

QString promptKey(const QString& appName, const QString& appKey)
{
    const QString joined = Text::lowercased(QString(appName + u' ' + appKey));
    if (hasCue(joined, {u"zoom", u"caphost", u"cpthost"}))
        return QStringLiteral("zoom");
    if (joined.contains(u"teams"))
        return QStringLiteral("teams");
    if (hasCue(joined, {u"slack", u"tinyspeck"}))
        return QStringLiteral("slack");
    if (joined.contains(u"discord"))
        return QStringLiteral("discord");
    if (hasCue(joined, {u"webex", u"cisco"}))
        return QStringLiteral("webex");
    return Text::lowercased(appKey);
}

bool isSlackOrTeams(const QString& appKey)
{
    return inFamily(appKey, slackFamily) || inFamily(appKey, teamsFamily);
}

bool isNeitherSlackDiscordNorTeams(const QString& appKey)
{
    return !inFamily(appKey, slackFamily) && !inFamily(appKey, discordFamily) && !inFamily(appKey, teamsFamily);
}

}  // namespace ConferencingApps

}  // namespace tanvo
