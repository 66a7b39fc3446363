#pragma once

// The "Story so far" card of a recurring series in the Continuity tab: the series' facts (count,
// cadence, recurring topics, items closed since the last instance and still open), the stored
// story while its fingerprint still matches those facts, and, on request, a new story written by
// the series narrative service and streamed while it is written.
//
// Facts and stored story are read again when the card is given a meeting and whenever the
// meeting's `updatedAt` changes. The stream is shown only while the service writes this card's
// series; a story being written for another series leaves the card idle. A generation runs on
// in the service when the card goes; the card shown again picks up the service's stream.
// Main thread only.

#include "analysis/reports/SeriesNarrativeRecords.h"
#include "views/meetingdetail/MeetingSubTabModel.h"

#include <QDateTime>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tanvo {

class MacSeriesNarrativeService;
class UserDefaults;

class MacSeriesStoryCardViewModel : public MeetingSubTabModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool hasSnapshot READ hasSnapshot NOTIFY factsChanged)
    Q_PROPERTY(QString statsLine READ statsLine NOTIFY factsChanged)
    // "Budget ×4", in the order of the recurring topics.
    Q_PROPERTY(QStringList topicChips READ topicChips NOTIFY factsChanged)
    Q_PROPERTY(bool showsClosedPill READ showsClosedPill NOTIFY factsChanged)
    Q_PROPERTY(bool showsOpenPill READ showsOpenPill NOTIFY factsChanged)
    Q_PROPERTY(QString closedPillText READ closedPillText NOTIFY factsChanged)
    Q_PROPERTY(QString openPillText READ openPillText NOTIFY factsChanged)
    Q_PROPERTY(bool hasNarrative READ hasNarrative NOTIFY narrativeChanged)
    Q_PROPERTY(QString narrativeMarkdown READ narrativeMarkdown NOTIFY narrativeChanged)
    Q_PROPERTY(QString generatedText READ generatedText NOTIFY narrativeChanged)
    Q_PROPERTY(bool isGeneratingThisSeries READ isGeneratingThisSeries NOTIFY streamingChanged)
    Q_PROPERTY(QString streamingMarkdown READ streamingMarkdown NOTIFY streamingChanged)
    Q_PROPERTY(QString streamingThinking READ streamingThinking NOTIFY streamingChanged)
    Q_PROPERTY(bool streamingIsThinking READ streamingIsThinking NOTIFY streamingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(bool thinkingExpanded READ thinkingExpanded WRITE setThinkingExpanded NOTIFY thinkingExpandedChanged)
    // "story", "streaming", "reading", "error" or "invitation".
    Q_PROPERTY(QString storyState READ storyState NOTIFY storyStateChanged)
    Q_PROPERTY(QString buttonLabel READ buttonLabel NOTIFY storyStateChanged)
    Q_PROPERTY(QString buttonSymbol READ buttonSymbol NOTIFY storyStateChanged)

public:
    explicit MacSeriesStoryCardViewModel(QObject* parent = nullptr);
    ~MacSeriesStoryCardViewModel() override;

    // The shared narrative service and settings unless given others (tests).
    void setServices(MacSeriesNarrativeService* narratives, UserDefaults* defaults);

    const std::optional<SeriesSnapshot>& snapshot() const { return m_snapshot; }
    const std::optional<SeriesNarrative>& narrative() const { return m_narrative; }
    bool hasSnapshot() const { return m_snapshot.has_value(); }
    QString statsLine() const;
    QStringList topicChips() const;
    bool showsClosedPill() const { return m_snapshot && m_snapshot->resolvedSinceLast >= 1; }
    bool showsOpenPill() const { return m_snapshot && !m_snapshot->openItemsOnCurrent.isEmpty(); }
    QString closedPillText() const;
    QString openPillText() const;
    bool hasNarrative() const { return m_narrative.has_value(); }
    QString narrativeMarkdown() const { return m_narrative ? m_narrative->markdown : QString(); }
    // "Generated yesterday", "Generated 3 hours ago".
    QString generatedText() const;
    QString generatedText(const QDateTime& now) const;
    bool isGeneratingThisSeries() const;
    QString streamingMarkdown() const;
    QString streamingThinking() const;
    bool streamingIsThinking() const;
    QString errorMessage() const { return m_errorMessage.value_or(QString()); }
    bool thinkingExpanded() const { return m_thinkingExpanded; }
    void setThinkingExpanded(bool expanded);
    QString storyState() const;
    QString buttonLabel() const { return hasNarrative() ? QStringLiteral("Refresh") : QStringLiteral("Generate"); }
    QString buttonSymbol() const { return hasNarrative() ? QStringLiteral("arrow.clockwise") : QStringLiteral("sparkles"); }

    // Reads the series' facts and its stored story anew.
    Q_INVOKABLE void refresh();
    // The Generate / Refresh button: starts `runGeneration` and returns at once.
    Q_INVOKABLE void generateStory();
    // What the button runs; awaitable for tests.
    QCoro::Task<void> runGeneration();

    // "5 instances · ~every 7 days · 3 recurring topics".
    static QString statsLine(const SeriesSnapshot& snapshot);

signals:
    void factsChanged();
    void narrativeChanged();
    void streamingChanged();
    void errorMessageChanged();
    void thinkingExpandedChanged();
    void storyStateChanged();

private:
    void meetingDidChange() override;
    MacSeriesNarrativeService& narratives();
    UserDefaults& defaults();
    void connectService();
    void setError(std::optional<QString> message);

    MacSeriesNarrativeService* m_narratives = nullptr;
    UserDefaults* m_defaults = nullptr;
    QList<QMetaObject::Connection> m_connections;
    std::optional<QUuid> m_loadedID;
    QDateTime m_loadedUpdatedAt;
    std::optional<SeriesSnapshot> m_snapshot;
    std::optional<SeriesNarrative> m_narrative;
    std::optional<QString> m_errorMessage;
    bool m_thinkingExpanded = false;
};

}  // namespace tanvo
