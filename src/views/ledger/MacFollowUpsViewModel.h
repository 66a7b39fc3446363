#pragma once

// The state of the Follow-ups section over the process's one follow-up service: the summary
// line, the priority filter, the loading, empty and list states, the three priority sections of
// suggestions, and the page's actions (analyse on appearance while the service holds nothing,
// re-analyse, dismiss a suggestion, open its meeting). The suggestions, their dismissals and the
// analysing flag belong to the service and outlive the page. Main thread only.

#include "views/ledger/FollowUpRows.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>

#include <optional>

namespace tanvo {

class AppNotificationCenter;
class DataContext;
struct SavedRecords;

class MacFollowUpsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString summaryText READ summaryText NOTIFY suggestionsChanged)
    Q_PROPERTY(bool isAnalyzing READ isAnalyzing NOTIFY isAnalyzingChanged)
    Q_PROPERTY(QString reanalyzeTitle READ reanalyzeTitle NOTIFY isAnalyzingChanged)
    // "loading", "empty" or "list".
    Q_PROPERTY(QString contentState READ contentState NOTIFY contentStateChanged)
    Q_PROPERTY(QString priorityFilter READ priorityFilter WRITE setPriorityFilter NOTIFY priorityFilterChanged)
    // Each: "id" (the raw text), "label", "icon".
    Q_PROPERTY(QVariantList filterSegments READ filterSegments CONSTANT)
    Q_PROPERTY(QColor filterTint READ filterTint NOTIFY priorityFilterChanged)
    Q_PROPERTY(FollowUpRows* rows READ rows CONSTANT)

public:
    enum class PriorityFilter { all, high, medium, low };
    // "All", "High", "Medium", "Low".
    static QString rawValue(PriorityFilter filter);
    static std::optional<PriorityFilter> priorityFilterFromRaw(QStringView text);

    // Over the shared follow-up service, store and notification centre.
    explicit MacFollowUpsViewModel(QObject* parent = nullptr);
    MacFollowUpsViewModel(FollowUpService& service, DataContext& context, AppNotificationCenter& center,
                          QObject* parent = nullptr);

    QString summaryText() const;
    bool isAnalyzing() const;
    QString reanalyzeTitle() const;
    QString contentState() const;
    QString priorityFilter() const { return rawValue(m_filter); }
    // A text that names no filter changes nothing.
    void setPriorityFilter(const QString& raw);
    QVariantList filterSegments() const;
    QColor filterTint() const;
    FollowUpRows* rows() { return &m_rows; }

    // The page came on screen: hands the store to the service, then analyses when the service
    // holds no suggestion.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void reanalyze();
    Q_INVOKABLE void dismiss(const QString& suggestionID);
    // Posts `macNavigateToMeeting` for the suggestion's meeting.
    Q_INVOKABLE void open(const QString& suggestionID);

signals:
    void suggestionsChanged();
    void isAnalyzingChanged();
    void contentStateChanged();
    void priorityFilterChanged();

private:
    void refreshRows(FollowUpRows::UpdateKind kind);
    const FollowUpSuggestion* suggestion(const QString& suggestionID) const;

    FollowUpService& m_service;
    QPointer<DataContext> m_context;
    AppNotificationCenter& m_center;
    PriorityFilter m_filter = PriorityFilter::all;
    QString m_contentState;
    FollowUpRows m_rows;
};

}  // namespace tanvo
