#pragma once

// Finds action items for meetings that have a transcript but none, one meeting after another,
// by running the focused action-item analysis on each. Remembers under
// "actionItemsExtractionAttempted_v1" which meetings it analysed, so an ordinary scan asks the
// model about a meeting once; a forced scan ignores that memory. Main thread.

#include "store/DataContext.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace tanvo {

class Meeting;
class MLXService;
class UserDefaults;

class ActionItemsBackgroundService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY isScanningChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusTextChanged)
    Q_PROPERTY(int lastRunExtractedCount READ lastRunExtractedCount NOTIFY lastRunExtractedCountChanged)

public:
    static inline const QString attemptedKey = QStringLiteral("actionItemsExtractionAttempted_v1");
    static inline const QString noModelText = QStringLiteral(
        "No AI model configured — download a local model or configure OpenRouter to enable Action Items extraction.");

    // The focused analysis of a meeting's action-items section; throws on failure.
    using ActionItemsAnalyzer = std::function<QCoro::Task<void>(std::shared_ptr<Meeting> meeting, DataContext* context)>;

    ActionItemsBackgroundService(MLXService& mlxService, UserDefaults& defaults, ActionItemsAnalyzer analyzer,
                                 QObject* parent = nullptr);

    static ActionItemsBackgroundService& shared();
    static void installShared(ActionItemsBackgroundService* service);

    DataContext* modelContext() const { return m_modelContext; }
    void setModelContext(DataContext* context);

    bool isScanning() const { return m_isScanning; }
    // A model can answer, so a scan would run.
    bool hasAvailableModel() const;
    const QString& statusText() const { return m_statusText; }
    int lastRunExtractedCount() const { return m_lastRunExtractedCount; }

    // Never throws; a second call while a scan runs returns at once.
    QCoro::Task<void> scanMeetings(bool force);

signals:
    void isScanningChanged();
    void statusTextChanged();
    void lastRunExtractedCountChanged();

private:
    void setScanning(bool value);
    void setStatusText(const QString& text);
    void setLastRunExtractedCount(int value);

    MLXService& m_mlx;
    UserDefaults& m_defaults;
    ActionItemsAnalyzer m_analyzer;
    QPointer<DataContext> m_modelContext;
    bool m_isScanning = false;
    QString m_statusText;
    int m_lastRunExtractedCount = 0;
};

}  // namespace tanvo
