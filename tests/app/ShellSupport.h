#pragma once

// Shared pieces of the shell's tests: a settings store, an update service that talks to
// nothing, a capture state the tests drive, and a recorder of posted commands with their times.
#include "analysis/reports/MacWeeklyDigestService.h"
#include "app/CaptureControl.h"
#include "integrations/UpdateService.h"
#include "platform/AppNotificationCenter.h"
#include "platform/Dates.h"
#include "platform/UserDefaults.h"
#include "support/TestEnvironment.h"

#include <QElapsedTimer>
#include <QQuickItem>
#include <QSet>
#include <QQuickWindow>
#include <QTimer>
#include <QTest>

#include <memory>

namespace tanvo::test {

struct Posted {
    QString name;
    QVariantMap userInfo;
    qint64 atMs;
};

class PostRecorder {
public:
    explicit PostRecorder(AppNotificationCenter& center)
    {
        m_clock.start();
        QObject::connect(&center, &AppNotificationCenter::posted, &m_context,
                         [this](const QString& name, const QVariantMap& info) { posts.append({name, info, m_clock.elapsed()}); });
    }
    void restartClock() { m_clock.restart(); }
    QStringList names() const
    {
        QStringList list;
        for (const auto& post : posts)
            list << post.name;
        return list;
    }
    QList<Posted> posts;

private:
    QObject m_context;
    QElapsedTimer m_clock;
};

// The capture service's side as the shell sees it, with a record of what was asked of it.
class RecordingCapture : public MacCaptureControl {
public:
    QStringList calls;
    bool resumeFails = false;
    void pauseCapture() override
    {
        calls << QStringLiteral("pause");
        auto next = state();
        next.isPaused = true;
        setState(next);
    }
    bool resumeCapture(QString* error) override
    {
        calls << QStringLiteral("resume");
        if (resumeFails) {
            *error = QStringLiteral("device gone");
            return false;
        }
        auto next = state();
        next.isPaused = false;
        setState(next);
        return true;
    }
    void stopKeepingRecording(std::function<void()> done) override
    {
        calls << QStringLiteral("stopKeepingRecording");
        // Saving takes a moment; the shell must wait for it.
        QTimer::singleShot(50, this, [this, done] {
            calls << QStringLiteral("saved");
            setState({});
            done();
        });
    }
    void record(const QString& meetingID, double duration = 65.9, bool paused = false)
    {
        State next;
        next.isCapturing = true;
        next.isPaused = paused;
        next.duration = duration;
        next.activeMeetingID = meetingID;
        setState(next);
    }
};

// This week's digest with `markdown` as its text, cached by `digests` as the Today card keeps
// it (a week without meetings).
inline void cacheThisWeeksDigest(MacWeeklyDigestService& digests, const QString& markdown)
{
    WeeklyDigest digest;
    digest.stats = digests.stats(Dates::now(), {});
    digest.weekStart = digest.stats.weekStart;
    digest.weekEnd = digest.stats.weekEnd;
    digest.generatedAt = Dates::now();
    digest.fingerprint = MacWeeklyDigestService::fingerprint({});
    digest.markdown = markdown;
    digests.save(digest);
}

// Searches the object tree and the item tree (items a view creates have no object parent).
namespace detail {
inline QObject* findObject(QObject* root, const QString& name, QSet<QObject*>& visited)
{
    if (!root || visited.contains(root))
        return nullptr;
    visited.insert(root);
    if (root->objectName() == name)
        return root;
    for (QObject* child : root->children()) {
        if (QObject* found = findObject(child, name, visited))
            return found;
    }
    if (auto* item = qobject_cast<QQuickItem*>(root)) {
        for (QQuickItem* child : item->childItems()) {
            if (QObject* found = findObject(child, name, visited))
                return found;
        }
    }
    if (auto* window = qobject_cast<QQuickWindow*>(root))
        return findObject(window->contentItem(), name, visited);
    return nullptr;
}
}  // namespace detail

// The first object of that name below `root`, through object children and visual children.
// Each object is looked at once: most items are both, and a search that followed both ways at
// every level took twice as long for each level of nesting.
inline QObject* findObject(QObject* root, const QString& name)
{
    QSet<QObject*> visited;
    return detail::findObject(root, name, visited);
}

inline std::unique_ptr<UserDefaults> makeDefaults(const QString& name)
{
    return std::make_unique<UserDefaults>(makeTemporaryFolder(name) + QStringLiteral("/defaults.sqlite"));
}

inline std::unique_ptr<UpdateService> makeUpdateService(UserDefaults& defaults, const QString& manifestURL = {})
{
    UpdateService::Configuration configuration;
    configuration.settings = &defaults;
    configuration.downloadFolder = makeTemporaryFolder(QStringLiteral("updates"));
    configuration.currentVersion = QStringLiteral("1.0");
    configuration.currentBuild = QStringLiteral("1");
    configuration.systemVersion = QStringLiteral("12");
    configuration.allowInsecureLoopbackForTesting = true;
    configuration.manifestTimeoutMs = 10'000;
    if (!manifestURL.isEmpty())
        defaults.setValue(QString::fromLatin1(UpdateService::manifestAddressKey), manifestURL);
    else
        defaults.setValue(QString::fromLatin1(UpdateService::manifestAddressKey), QStringLiteral("http://127.0.0.1:9/none.json"));
    return std::make_unique<UpdateService>(configuration);
}

}  // namespace tanvo::test
