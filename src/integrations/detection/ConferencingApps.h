#pragma once

// What call detection knows of conferencing applications: which running program, window owner
// or audio client belongs to which service, its display name and short key, and whether a window
// title, a window or the program's audio shows a call in progress. Pure functions of their
// arguments; the lists of processes, windows and audio clients are read by the callers.

#include "audio/MacAudioProcessDiscovery.h"

#include <QHash>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace tanvo {

// One running program as the process list sees it.
struct RunningApplication {
    int32_t processIdentifier = 0;
    // The program's identifier: its executable's file name ("zoom", "teams-for-linux").
    std::optional<QString> bundleIdentifier;
    // The name it runs under (the command's first word without its folder, else the kernel's
    // process name).
    std::optional<QString> localizedName;
};

// One top-level window as the window list reports it.
struct WindowInfo {
    int32_t ownerPID = 0;                 // 0 when the window names no process
    int layer = 0;                        // 0 for ordinary application windows
    std::optional<QString> name;          // the window title, untrimmed
    std::optional<QString> ownerName;     // the owning program's name (its window class)
    QRectF bounds;                        // in screen points
};

// One on-screen window as call detection sees it.
struct WindowCandidate {
    QString ownerName;  // as reported, not trimmed
    QString title;      // trimmed; empty when the window has no title
    QRectF bounds;
    bool operator==(const WindowCandidate&) const = default;
};

// Why a call is believed to be running.
struct ConferencingSignal {
    enum class Kind { windowTitle, meetingWindow, activeAudio };
    Kind kind = Kind::activeAudio;
    QString text;  // the window title or the owner name; empty for active audio

    static ConferencingSignal windowTitle(const QString& title) { return {Kind::windowTitle, title}; }
    static ConferencingSignal meetingWindow(const QString& owner) { return {Kind::meetingWindow, owner}; }
    static ConferencingSignal activeAudio() { return {Kind::activeAudio, {}}; }
    // The carried text, or "active audio".
    QString description() const;
    bool operator==(const ConferencingSignal&) const = default;
};

namespace ConferencingApps {

// Bundle identifier → display name of the six known applications.
const QHash<QString, QString>& knownConferencingApps();

std::optional<QString> conferencingAppName(const RunningApplication& application);
std::optional<QString> conferencingAppKey(const RunningApplication& application);
// On a text: an owner name, or an owner name and a window title joined by one space.
std::optional<QString> conferencingAppName(const QString& owner);
std::optional<QString> conferencingAppKey(const QString& owner);

// The trimmed, non-empty titles of the ordinary windows of one process, in list order.
QStringList windowTitles(const RunningApplication& application, const std::vector<WindowInfo>& windows);
// A candidate for every ordinary window with an owner name, in list order.
std::vector<WindowCandidate> windowCandidates(const std::vector<WindowInfo>& windows);

bool titleIndicatesCall(const QString& title, const QString& appKey);
bool isMeetingWindow(const WindowCandidate& candidate, const QString& appKey);
bool audioProcessMatches(const std::optional<QString>& bundleID, const std::optional<QString>& appKey);
// Whether one of the audio clients (those running audio) belongs to the application: the same
// process, the same identifier, or a match by key.
bool appHasActiveAudio(const RunningApplication& application, const std::vector<AudioProcess>& audioProcesses);

// One key per service ("zoom", "teams", "slack", "discord", "webex"), else the lower-cased key.
QString promptKey(const QString& appName, const QString& appKey);
bool isSlackOrTeams(const QString& appKey);
bool isNeitherSlackDiscordNorTeams(const QString& appKey);

}  // namespace ConferencingApps

}  // namespace tanvo
