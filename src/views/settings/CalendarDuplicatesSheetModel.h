#pragma once

#include "integrations/CalendarService.h"

#include <QObject>
#include <QQmlEngine>
#include <QVariantList>

#include <qcoro/qcorotask.h>

namespace tanvo {

class DataContext;
class Meeting;

// The calendar duplicates sheet: scans the store for clusters of one calendar event imported
// more than once, shows which copy a merge keeps and what every copy holds, and merges one
// cluster or all of them. It opens scanning.
class CalendarDuplicatesSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY stateChanged)
    Q_PROPERTY(bool isMergingAll READ isMergingAll NOTIFY stateChanged)
    Q_PROPERTY(bool didFinishAll READ didFinishAll NOTIFY stateChanged)
    Q_PROPERTY(int totalRemoved READ totalRemoved NOTIFY stateChanged)
    Q_PROPERTY(int duplicateCopyCount READ duplicateCopyCount NOTIFY stateChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY stateChanged)
    Q_PROPERTY(QVariantList groups READ groupRows NOTIFY stateChanged)
    Q_PROPERTY(QString mergeAllText READ mergeAllText NOTIFY stateChanged)
    // Why the last merge asked for left copies as they were (a save failed, such as on a full
    // disk); empty when it merged, until the next merge is asked for.
    Q_PROPERTY(QString mergeError READ mergeError NOTIFY stateChanged)

public:
    explicit CalendarDuplicatesSheetModel(QObject* parent = nullptr);
    CalendarDuplicatesSheetModel(CalendarService& calendar, DataContext& context, QObject* parent = nullptr);

    bool isScanning() const { return m_isScanning; }
    bool isMergingAll() const { return m_isMergingAll; }
    bool didFinishAll() const { return m_didFinishAll; }
    int totalRemoved() const { return m_totalRemoved; }
    int duplicateCopyCount() const;
    QString subtitle() const;
    // Per cluster {"id", "title", "dateText", "countText", "copies": [{"id", "isKeeper",
    // "mark", "summary", "syncKey"}]}.
    QVariantList groupRows() const;
    QString mergeAllText() const;
    QString mergeError() const { return m_mergeError; }
    const QList<CalendarService::DuplicateGroup>& groups() const { return m_groups; }

    QCoro::Task<void> scan();
    QCoro::Task<void> mergeAll();
    Q_INVOKABLE void startScan();
    Q_INVOKABLE void startMergeAll();
    // Merges the cluster with this id (as listed now), then scans again.
    Q_INVOKABLE void mergeGroup(const QString& groupID);

    // "recording · transcript · 1 action item · 2 decisions · favourite", or "no recorded data".
    static QString copySummary(const Meeting& meeting);

signals:
    void stateChanged();

private:
    // "Couldn't merge this cluster: the disk is full. Its copies are as they were."
    static QString failedMergeText(int clusters, const QString& reason);

    CalendarService& m_calendar;
    DataContext& m_context;
    QList<CalendarService::DuplicateGroup> m_groups;
    bool m_isScanning = true;
    bool m_isMergingAll = false;
    int m_totalRemoved = 0;
    bool m_didFinishAll = false;
    QString m_mergeError;
};

}  // namespace tanvo
