#pragma once

// The analytics page's state: the chosen period and every figure of its sections for it. The
// meetings are read with only the fields the page needs (thousands of them by the worker, from
// the store file as saved) and the figures are worked out on a worker thread; the page keeps showing its previous figures until the new ones
// arrive. A change of any meeting, of the period or of the user's name computes them again.
// New figures reach the page's cards a part at a time, a frame apart, so that no turn makes
// every card's rows and charts again.

#include "platform/CancellationToken.h"
#include "views/analytics/AnalyticsFigures.h"

#include <QDateTime>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlPropertyMap>
#include <QTimer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace tanvo {

class DataContext;

class MacAnalyticsViewModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // The raw text of the chosen range: "Week", "Month" (the start), "Quarter", "Year", "All Time".
    Q_PROPERTY(QString selectedTimeRange READ selectedTimeRange WRITE setSelectedTimeRange NOTIFY selectedTimeRangeChanged)
    // The picker's segments: { id, label }.
    Q_PROPERTY(QVariantList timeRanges READ timeRanges CONSTANT)
    Q_PROPERTY(bool hasFigures READ hasFigures NOTIFY figuresChanged)
    Q_PROPERTY(bool hasMeetings READ hasMeetings NOTIFY figuresChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY figuresChanged)
    // "hero", "tiles", "velocity", "cadence", "clients", "projects", "collaborators",
    // "collaboratorsSubtitle", "topics", "durationMix", "durationTotal", "recurring".
    Q_PROPERTY(QVariantMap sections READ sections NOTIFY figuresChanged)
    // The sections as the cards show them, each key a property of its own: the latest figures'
    // hero and tiles come with `figuresChanged`, the other cards' parts on the frames after it,
    // top to bottom. A part not shown yet is absent at first and holds the previous figures later.
    Q_PROPERTY(QQmlPropertyMap* shownSections READ shownSections CONSTANT)
    Q_PROPERTY(bool isComputing READ isComputing NOTIFY isComputingChanged)

public:
    // Reads the shared data store's main context unless given another.
    explicit MacAnalyticsViewModel(QObject* parent = nullptr);
    ~MacAnalyticsViewModel() override;
    // Made by a view: the first read starts at once, on its worker, while the rest of the page is
    // built, instead of once the page is done.
    void classBegin() override;
    void componentComplete() override {}
    void setContext(DataContext* context);
    // A fixed present instant for tests; invalid means the clock.
    void setNowForTesting(const QDateTime& now);
    void setUserNameForTesting(const QString& name);

    QString selectedTimeRange() const { return rawText(m_range); }
    void setSelectedTimeRange(const QString& raw);
    QVariantList timeRanges() const;
    bool hasFigures() const { return m_hasFigures; }
    bool hasMeetings() const { return m_page.hasMeetings; }
    QString subtitle() const { return m_page.subtitle; }
    QVariantMap sections() const { return m_page.sections; }
    QQmlPropertyMap* shownSections() { return &m_shown; }
    // The keys of `shownSections` in the parts the cards are given them, first to last, and the
    // key of `sections` each shows.
    static const QList<QStringList>& sectionParts();
    static QString sectionShownAs(const QString& shownKey);
    bool isComputing() const { return m_isComputing; }

    // What a computation on the worker did, told on that worker as it ends: how many meetings it
    // had (read for it, or kept from the one before) and whether it worked out their figures.
    // Set before any view model starts one.
    using WorkDone = std::function<void(qsizetype meetingsRead, bool computedFigures)>;
    static void setWorkDoneForTesting(WorkDone observer);

    // The distance from the trends section's window to the page's range.
    Q_INVOKABLE static QString trendWindowFor(const QString& range);

signals:
    void selectedTimeRangeChanged();
    void figuresChanged();
    void isComputingChanged();

private:
    DataContext* context();
    void scheduleReload();
    void reload();
    void compute();
    void finished();
    // Puts the next part of the figures into `shownSections`.
    void showNextPart();

    struct Result;
    QPointer<DataContext> m_context;
    QMetaObject::Connection m_changes;
    AnalyticsTimeRange m_range = AnalyticsTimeRange::month;
    std::shared_ptr<const QList<AnalyticsMeeting>> m_meetings;
    // The meetings not decoded yet: from rows read already, or read and decoded by the worker
    // that calls it.
    using MeetingSource = std::function<QList<AnalyticsMeeting>()>;
    std::shared_ptr<const MeetingSource> m_rows;
    AnalyticsPage m_page;
    bool m_hasFigures = false;
    bool m_isComputing = false;
    bool m_reloadPending = false;
    bool m_hasRead = false;
    bool m_computeAgain = false;
    // Cancelled as the page goes: a read or computation still running on the worker ends at its
    // next row or step instead of taking the cores from the section opened next.
    CancellationToken m_left;
    QDateTime m_nowForTesting;
    std::optional<QString> m_userNameForTesting;
    QFutureWatcher<std::shared_ptr<Result>> m_watcher;
    QQmlPropertyMap m_shown;
    // The part of `m_page` to show next, and the timer that shows it.
    int m_nextPart = 0;
    QTimer m_parts;
};

}  // namespace tanvo
