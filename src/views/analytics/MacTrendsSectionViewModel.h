#pragma once

// The trends section of the analytics page: the workspace's trend report for the page's window
// (week, month, or 90 days for quarter, year and all time), reused from today's cache while its
// statistics are unchanged, its four chart cards as rows of plain values, and its narrative,
// written on demand by the trend service, streamed while it is written.

#include "analysis/reports/TrendReportRecords.h"
#include "platform/CancellationToken.h"

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QUuid>
#include <QQmlEngine>
#include <QVariantList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace tanvo {

class DataContext;
class MLXService;
class MacTrendIntelligenceService;
class Meeting;
class UserDefaults;

class MacTrendsSectionViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The analytics page's range raw text ("Week", "Month", "Quarter", "Year", "All Time").
    Q_PROPERTY(QString analyticsTimeRange READ analyticsTimeRange WRITE setAnalyticsTimeRange NOTIFY windowChanged)
    Q_PROPERTY(QString trendWindow READ trendWindowRaw NOTIFY windowChanged)
    Q_PROPERTY(bool hasReport READ hasReport NOTIFY reportChanged)
    Q_PROPERTY(bool hasEnoughSignal READ hasEnoughSignal NOTIFY reportChanged)
    Q_PROPERTY(QString subtitleText READ subtitleText NOTIFY reportChanged)
    // Card contents, each a map or list of maps of display values.
    Q_PROPERTY(QVariantList topicRows READ topicRows NOTIFY reportChanged)
    Q_PROPERTY(QVariantList clientRows READ clientRows NOTIFY reportChanged)
    Q_PROPERTY(QVariantMap sentiment READ sentiment NOTIFY reportChanged)
    Q_PROPERTY(QVariantList decisionRows READ decisionRows NOTIFY reportChanged)
    Q_PROPERTY(QVariantMap taskRow READ taskRow NOTIFY reportChanged)
    Q_PROPERTY(QString narrative READ narrative NOTIFY reportChanged)
    Q_PROPERTY(bool hasNarrative READ hasNarrative NOTIFY reportChanged)
    Q_PROPERTY(bool isStreamingHere READ isStreamingHere NOTIFY streamingChanged)
    Q_PROPERTY(QString streamingMarkdown READ streamingMarkdown NOTIFY streamingChanged)
    Q_PROPERTY(QString streamingThinking READ streamingThinking NOTIFY streamingChanged)
    Q_PROPERTY(bool streamingIsThinking READ streamingIsThinking NOTIFY streamingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    // The last request's failure is shown while nothing streams here: in place of the placeholder
    // ("error"), or under a narrative that a failed refresh left on show.
    Q_PROPERTY(bool showsError READ showsError NOTIFY narrativeStateChanged)
    Q_PROPERTY(bool thinkingExpanded READ thinkingExpanded WRITE setThinkingExpanded NOTIFY thinkingExpandedChanged)
    // "narrative", "streaming", "crunching", "error" or "placeholder".
    Q_PROPERTY(QString narrativeState READ narrativeState NOTIFY narrativeStateChanged)
    Q_PROPERTY(QString buttonLabel READ buttonLabel NOTIFY narrativeStateChanged)
    Q_PROPERTY(QString buttonIcon READ buttonIcon NOTIFY narrativeStateChanged)
    Q_PROPERTY(bool buttonEnabled READ buttonEnabled NOTIFY narrativeStateChanged)
    Q_PROPERTY(double buttonOpacity READ buttonOpacity NOTIFY narrativeStateChanged)

public:
    explicit MacTrendsSectionViewModel(QObject* parent = nullptr);
    ~MacTrendsSectionViewModel() override;
    // The shared instances unless given others (tests).
    void setServices(DataContext* context, MacTrendIntelligenceService* trends, MLXService* models,
                     UserDefaults* defaults);

    QString analyticsTimeRange() const { return m_analyticsTimeRange; }
    void setAnalyticsTimeRange(const QString& range);
    TrendWindow trendWindow() const { return m_window; }
    QString trendWindowRaw() const { return rawValue(m_window); }
    bool hasReport() const { return m_report.has_value(); }
    const std::optional<TrendReport>& report() const { return m_report; }
    bool hasEnoughSignal() const;
    qint64 signalCount() const;
    QString subtitleText() const;
    QVariantList topicRows() const;
    QVariantList clientRows() const;
    QVariantMap sentiment() const;
    QVariantList decisionRows() const;
    QVariantMap taskRow() const;
    QString narrative() const { return m_report && m_report->narrative ? *m_report->narrative : QString(); }
    bool hasNarrative() const { return m_report && m_report->narrative.has_value(); }
    bool isStreamingHere() const;
    QString streamingMarkdown() const;
    QString streamingThinking() const;
    bool streamingIsThinking() const;
    QString errorMessage() const { return m_errorMessage.value_or(QString()); }
    bool showsError() const { return m_errorMessage.has_value() && !isStreamingHere(); }
    bool thinkingExpanded() const { return m_thinkingExpanded; }
    void setThinkingExpanded(bool expanded);
    QString narrativeState() const;
    QString buttonLabel() const { return hasNarrative() ? QStringLiteral("Refresh") : QStringLiteral("Generate narrative"); }
    QString buttonIcon() const { return hasNarrative() ? QStringLiteral("arrow.clockwise") : QStringLiteral("sparkles"); }
    bool buttonEnabled() const { return !isStreamingHere() && hasReport() && hasEnoughSignal(); }
    double buttonOpacity() const { return hasReport() && hasEnoughSignal() ? 1.0 : 0.5; }

    // "id:updatedAt" of every meeting but the inbox meeting, in the section's order, joined by "|".
    QString meetingsFingerprint() const;
    // Builds the report from the context's meetings, on the calling thread.
    void loadReport();

    // What a worker read for the report: the fingerprint of the meetings, and the report when the
    // fingerprint is not the one already shown (none either when the section was left first).
    struct BackgroundReport {
        TrendWindow window = TrendWindow::month;
        QString fingerprint;
        std::optional<TrendReport> report;
    };
    Q_INVOKABLE void requestNarrative();
    // What `requestNarrative` runs; awaitable for tests.
    QCoro::Task<void> runNarrativeRequest();
    // Makes sure the model service can answer: cloud routing, a loaded model, or the selected
    // (else the first) downloaded catalogue model loaded without downloading.
    QCoro::Task<void> ensureModelReady();

signals:
    void windowChanged();
    void reportChanged();
    void streamingChanged();
    void errorMessageChanged();
    void thinkingExpandedChanged();
    void narrativeStateChanged();

private:
    DataContext* context();
    MacTrendIntelligenceService& trends();
    MLXService& models();
    UserDefaults& defaults();
    QList<std::shared_ptr<Meeting>> allMeetings();
    void connectServices();
    // Reads the meetings again (a worker does, over thousands of them) and shows the report
    // unless the meetings and the window are unchanged.
    void meetingsChanged();
    void backgroundReportRead();
    // The report, or today's cached one while its statistics are the same.
    void showReport(TrendReport fresh);
    QUuid inboxMeetingID();
    void setReport(std::optional<TrendReport> report);
    void setError(std::optional<QString> message);

    QPointer<DataContext> m_context;
    MacTrendIntelligenceService* m_trends = nullptr;
    MLXService* m_models = nullptr;
    UserDefaults* m_defaults = nullptr;
    QList<QMetaObject::Connection> m_connections;
    QString m_analyticsTimeRange = QStringLiteral("Month");
    TrendWindow m_window = TrendWindow::month;
    QString m_loadKey;
    std::optional<TrendReport> m_report;
    std::optional<QString> m_errorMessage;
    bool m_thinkingExpanded = false;
    bool m_reloadPending = false;
    QFutureWatcher<BackgroundReport> m_reading;
    bool m_readAgain = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    // Cancelled as the section goes: a read still running on the worker ends at its next row.
    CancellationToken m_left;
};

}  // namespace tanvo
