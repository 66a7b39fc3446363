#pragma once

// The state of the Meetings section: the list column (its title count, search text, client,
// date-range and sort filters, collapsed date sections and rows), the selected meeting shown in
// the detail column, the template picker's presentation, the calendar refresh with its feedback,
// and the actions on meetings (quick recording, duplicate, delete, favourite). It answers the app
// commands `macOpenMeetingByID`, `macPerformQuickRecording` and `macNewMeeting` while it exists
// and posts `macAutoStartCaptureForMeeting` for the meeting the detail view is to record.
//
// Record changes are saved at once; a failed save is dropped and the change stays in the data
// context. Main thread only.

#include "views/meetings/MacMeetingListRows.h"
#include "views/meetings/MeetingListDerivation.h"

#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace tanvo {

class AppNotificationCenter;
class CalendarService;
class Client;
class DataContext;
class MacAudioCaptureService;
class Meeting;
class MeetingListRecords;
class UserDefaults;

class MacMeetingListViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // Title row.
    Q_PROPERTY(int meetingCount READ meetingCount NOTIFY meetingsChanged)
    // "sections", "loading" (the meetings are being read), "empty" (no meeting stored at all) or
    // "noMatches".
    Q_PROPERTY(QString listState READ listState NOTIFY listStateChanged)
    Q_PROPERTY(MacMeetingListRows* rows READ rows CONSTANT)

    // Search and filters.
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(QString clientFilter READ clientFilterText WRITE setClientFilterText NOTIFY filtersChanged)
    // Each: "id", "name", "isSelected".
    Q_PROPERTY(QVariantList clientOptions READ clientOptions NOTIFY clientsChanged)
    Q_PROPERTY(bool hasClients READ hasClients NOTIFY clientsChanged)
    Q_PROPERTY(QString clientChipLabel READ clientChipLabel NOTIFY clientChipChanged)
    Q_PROPERTY(bool isClientFilterActive READ isClientFilterActive NOTIFY filtersChanged)
    Q_PROPERTY(bool isAllClientsSelected READ isAllClientsSelected NOTIFY filtersChanged)
    // Each: "raw", "symbol", "isSelected".
    Q_PROPERTY(QVariantList dateRangeOptions READ dateRangeOptions NOTIFY filtersChanged)
    Q_PROPERTY(QString dateRangeLabel READ dateRangeLabel NOTIFY dateRangeLabelChanged)
    Q_PROPERTY(QString dateRangeSymbol READ dateRangeSymbol NOTIFY filtersChanged)
    Q_PROPERTY(bool isDateRangeActive READ isDateRangeActive NOTIFY filtersChanged)
    Q_PROPERTY(QDateTime customRangeStart READ customRangeStart WRITE setCustomRangeStart NOTIFY customRangeChanged)
    Q_PROPERTY(QDateTime customRangeEnd READ customRangeEnd WRITE setCustomRangeEnd NOTIFY customRangeChanged)
    Q_PROPERTY(QString customRangeStartText READ customRangeStartText NOTIFY customRangeChanged)
    Q_PROPERTY(QString customRangeEndText READ customRangeEndText NOTIFY customRangeChanged)
    Q_PROPERTY(bool showCustomRangePopover READ showCustomRangePopover WRITE setShowCustomRangePopover NOTIFY showCustomRangePopoverChanged)
    Q_PROPERTY(QString sortOptionRaw READ sortOptionRaw WRITE setSortOptionRaw NOTIFY filtersChanged)
    // Each: "raw", "symbol", "isSelected".
    Q_PROPERTY(QVariantList sortOptions READ sortOptions NOTIFY filtersChanged)
    Q_PROPERTY(QString sortLabel READ sortLabel NOTIFY filtersChanged)
    Q_PROPERTY(QString sortSymbol READ sortSymbol NOTIFY filtersChanged)
    Q_PROPERTY(bool isSortActive READ isSortActive NOTIFY filtersChanged)
    // The tint of the sort chip ("6366F1"; the client and date chips use the theme's emerald and sky).
    Q_PROPERTY(QColor sortChipTint READ sortChipTint CONSTANT)
    Q_PROPERTY(bool hasActiveFilters READ hasActiveFilters NOTIFY filtersChanged)

    // Selection and the detail column.
    Q_PROPERTY(QString selectedMeetingID READ selectedMeetingID NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedMeetingTitle READ selectedMeetingTitle NOTIFY selectedMeetingTitleChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectionChanged)

    Q_PROPERTY(bool showTemplatePicker READ showTemplatePicker WRITE setShowTemplatePicker NOTIFY showTemplatePickerChanged)

    // Calendar refresh.
    Q_PROPERTY(bool isRefreshingCalendar READ isRefreshingCalendar NOTIFY isRefreshingCalendarChanged)
    Q_PROPERTY(bool hasRefreshFeedback READ hasRefreshFeedback NOTIFY refreshFeedbackChanged)
    Q_PROPERTY(QString refreshFeedbackText READ refreshFeedbackText NOTIFY refreshFeedbackChanged)
    Q_PROPERTY(QString refreshFeedbackSymbol READ refreshFeedbackSymbol NOTIFY refreshFeedbackChanged)
    // "#RRGGBB", or empty for the secondary label colour.
    Q_PROPERTY(QString refreshFeedbackColor READ refreshFeedbackColor NOTIFY refreshFeedbackChanged)

public:
    // The outcome of the last manual calendar refresh.
    struct CalendarRefreshFeedback {
        enum class Kind { synced, noChanges, unauthorized };
        Kind kind = Kind::noChanges;
        qint64 added = 0;
        qint64 updated = 0;
        qint64 removed = 0;
        bool operator==(const CalendarRefreshFeedback&) const = default;

        QString text() const;
        QString symbol() const;
        QString colorHex() const;  // empty: the secondary label colour
        // "2 added · 1 removed"; "Synced" when every count is below 1.
        static QString countsText(qint64 added, qint64 updated, qint64 removed);
    };

    // Over the shared store, settings, capture service and notification centre.
    explicit MacMeetingListViewModel(QObject* parent = nullptr);
    ~MacMeetingListViewModel() override;

    int meetingCount() const;
    QString listState() const { return m_listState; }
    MacMeetingListRows* rows() { return &m_rows; }
    const QList<MeetingListSection>& sections() const { return m_sections; }

    QString searchText() const { return m_query.searchText; }
    // Over a large store the transcripts and summaries are searched on a worker: the rows show
    // the previous search's result until it is in.
    void setSearchText(const QString& text);
    bool isSearching() const;
    QString clientFilterText() const;
    void setClientFilterText(const QString& id);
    void setClientFilter(const std::optional<QUuid>& id);
    QVariantList clientOptions() const;
    bool hasClients() const { return !m_clients.isEmpty(); }
    QString clientChipLabel() const;
    bool isClientFilterActive() const { return m_query.clientFilter.has_value(); }
    bool isAllClientsSelected() const { return !m_query.clientFilter.has_value(); }
    // The client whose id the filter holds; none when no client has it.
    std::shared_ptr<Client> selectedClient() const;

    DateRangeFilter dateRangeFilter() const { return m_query.dateRange; }
    void setDateRangeFilter(DateRangeFilter filter);
    // The menu's action: the filter becomes `raw`'s case, and "Custom…" opens the popover.
    Q_INVOKABLE void chooseDateRange(const QString& raw);
    QVariantList dateRangeOptions() const;
    QString dateRangeLabel() const;
    QString dateRangeSymbol() const { return symbolName(m_query.dateRange); }
    bool isDateRangeActive() const { return m_query.dateRange != DateRangeFilter::all; }
    QDateTime customRangeStart() const { return m_query.customRangeStart; }
    void setCustomRangeStart(const QDateTime& time);
    QDateTime customRangeEnd() const { return m_query.customRangeEnd; }
    // Never before the start.
    void setCustomRangeEnd(const QDateTime& time);
    // The two days in the short date style.
    QString customRangeStartText() const;
    QString customRangeEndText() const;
    // Day-picker helpers for the popover: a day keeps the time of day of the value it replaces.
    Q_INVOKABLE void setCustomRangeStartDay(const QDate& day);
    Q_INVOKABLE void setCustomRangeEndDay(const QDate& day);
    Q_INVOKABLE bool isSelectableEndDay(const QDate& day) const;
    bool showCustomRangePopover() const { return m_showCustomRangePopover; }
    void setShowCustomRangePopover(bool show);

    QString sortOptionRaw() const { return m_query.sortOptionRaw; }
    // Stores the text under "macMeetingListSortOption".
    void setSortOptionRaw(const QString& raw);
    MeetingSortOption sortOption() const { return MeetingList::sortOption(m_query.sortOptionRaw); }
    QVariantList sortOptions() const;
    QString sortLabel() const { return rawValue(sortOption()); }
    QString sortSymbol() const { return symbolName(sortOption()); }
    bool isSortActive() const { return sortOption() != MeetingSortOption::newestFirst; }
    static QColor sortChipTint();
    bool hasActiveFilters() const { return MeetingList::hasActiveFilters(m_query); }
    // Client, date range and sort back to their defaults; the search text stays.
    Q_INVOKABLE void clearFilters();

    // Collapses or expands a date section (by its title).
    Q_INVOKABLE void toggleSection(const QString& groupRaw);
    bool isSectionCollapsed(MeetingDateGroup group) const { return m_collapsedSections & (1u << unsigned(group)); }

    QString selectedMeetingID() const;
    QString selectedMeetingTitle() const { return m_selectedTitle; }
    bool hasSelection() const { return m_selectedID.has_value(); }
    Q_INVOKABLE void selectMeeting(const QString& meetingID);

    bool showTemplatePicker() const { return m_showTemplatePicker; }
    void setShowTemplatePicker(bool show);
    // The template picker made and saved a meeting: select it and close the picker.
    Q_INVOKABLE void templateMeetingCreated(const QString& meetingID);

    // A new meeting titled by the time, saved and selected; the detail view is then asked to
    // record it.
    Q_INVOKABLE void quickRecord();
    Q_INVOKABLE void duplicateMeeting(const QString& meetingID);
    // Deleting cannot be undone and takes the recording with the meeting, so the view asks first
    // with this message ("“Weekly Sync” and its recording will be deleted. …"); empty for a
    // meeting that is gone.
    Q_INVOKABLE QString deleteConfirmationMessage(const QString& meetingID) const;
    Q_INVOKABLE void deleteMeeting(const QString& meetingID);
    Q_INVOKABLE void toggleFavorite(const QString& meetingID);

    bool isRefreshingCalendar() const { return m_isRefreshingCalendar; }
    bool hasRefreshFeedback() const { return m_refreshFeedback.has_value(); }
    std::optional<CalendarRefreshFeedback> refreshFeedback() const { return m_refreshFeedback; }
    QString refreshFeedbackText() const;
    QString refreshFeedbackSymbol() const;
    QString refreshFeedbackColor() const;
    // Asks for calendar access when needed, then syncs the next 14 days; the outcome shows for
    // three seconds. Does nothing while a refresh runs.
    Q_INVOKABLE void startCalendarRefresh();
    QCoro::Task<void> refreshCalendar();
    void showRefreshFeedback(const CalendarRefreshFeedback& feedback);
    // How long a feedback stays (3 s); tests shorten it.
    void setFeedbackDurationForTesting(int milliseconds) { m_feedbackDurationMs = milliseconds; }

    // From this many meetings a new filter or sort is derived on a worker.
    static constexpr qsizetype minimumItemsDerivedOnWorker = 5000;

    // The title of a quick recording made at `time`: "Meeting — Tue, Jun 3 • 2:05 PM".
    static QString quickRecordingTitle(const QDateTime& time, const QString& locale = {});
    // The date-range chip's text for a filter and custom range.
    static QString dateRangeLabel(DateRangeFilter filter, const QDateTime& start, const QDateTime& end,
                                  const QString& locale = {});

signals:
    void meetingsChanged();
    void listStateChanged();
    void searchTextChanged();
    void filtersChanged();
    void clientsChanged();
    void clientChipChanged();
    void dateRangeLabelChanged();
    void customRangeChanged();
    void showCustomRangePopoverChanged();
    void selectionChanged();
    void selectedMeetingTitleChanged();
    void showTemplatePickerChanged();
    void isRefreshingCalendarChanged();
    void refreshFeedbackChanged();

private:
    void observeNotifications();
    void openMeetingByID(const QVariantMap& userInfo);
    // Where the sections are derived: here, or for a new query over thousands of meetings on a
    // worker (sorting tens of thousands of titles held the window alongside the rows' reset),
    // shown once it is in unless the rows were derived again meanwhile; until then the rows show
    // the last query's result. A search's result shows at once, with its end (`isSearching`).
    enum class Derivation { here, onWorkerWhenLarge };
    void refreshRows(MacMeetingListRows::UpdateKind kind, Derivation where = Derivation::here);
    void showSections(QList<MeetingListSection> sections, MacMeetingListRows::UpdateKind kind);
    void reloadClients();
    void readInboxMeetingID();
    void filtersDidChange();
    void select(const std::optional<QUuid>& id, const QString& title);
    std::shared_ptr<Meeting> fetchMeeting(const QUuid& id) const;
    std::shared_ptr<Meeting> fetchMeeting(const QString& meetingID) const;
    void saveIgnoringErrors();
    void postAutoStart(const QString& meetingID, int delayMs);
    void updateCaptureState();
    void setRefreshing(bool refreshing);

    QPointer<DataContext> m_context;
    UserDefaults& m_defaults;
    AppNotificationCenter& m_center;
    MacAudioCaptureService& m_capture;
    std::unique_ptr<MeetingListRecords> m_records;
    // A request to open a meeting that came while the records were still being read.
    std::optional<QVariantMap> m_pendingOpen;
    QList<std::shared_ptr<Client>> m_clients;
    MacMeetingListRows m_rows;
    QList<MeetingListSection> m_sections;
    // Counts the derivations begun: a worker's result is shown only while it is the latest.
    quint64 m_derivation = 0;
    QString m_listState = QStringLiteral("empty");

    MeetingListQuery m_query;
    // One bit per date group; "Upcoming" starts collapsed.
    unsigned m_collapsedSections = 1u << unsigned(MeetingDateGroup::upcoming);
    bool m_showCustomRangePopover = false;
    std::optional<QUuid> m_selectedID;
    QString m_selectedTitle;
    bool m_showTemplatePicker = false;
    bool m_isRefreshingCalendar = false;
    std::optional<CalendarRefreshFeedback> m_refreshFeedback;
    int m_feedbackDurationMs = 3000;
};

}  // namespace tanvo
