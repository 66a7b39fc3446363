#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace tanvo {

class AppNotificationCenter;
class MacCaptureControl;
class UpdateService;

// The main view: the selected section, the search text and what the detail column shows, the
// update banner, the palette flag, and the routing of the app commands into section switches
// and their follow-up commands.
class MacMainViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The selected section's index in sidebar order; -1 for none. Starts at Today.
    Q_PROPERTY(int selectedSidebar READ selectedSidebar WRITE setSelectedSidebar NOTIFY selectedSidebarChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    // The search text without white space and line breaks at either end.
    Q_PROPERTY(QString searchQuery READ searchQuery NOTIFY searchQueryChanged)
    Q_PROPERTY(DetailKind detailKind READ detailKind NOTIFY detailChanged)
    // The selected section's title (also while the search results are shown); empty for none.
    Q_PROPERTY(QString detailTitle READ detailTitle NOTIFY detailChanged)
    Q_PROPERTY(bool showSemanticPalette READ showSemanticPalette WRITE setShowSemanticPalette NOTIFY showSemanticPaletteChanged)
    Q_PROPERTY(bool isUpdateBannerVisible READ isUpdateBannerVisible NOTIFY updateBannerChanged)
    Q_PROPERTY(QString updateBannerText READ updateBannerText NOTIFY updateBannerChanged)
    // The recording notice (a recording cut off or stopped by a full disk); empty for none.
    Q_PROPERTY(QString recordingNotice READ recordingNotice NOTIFY recordingNoticeChanged)
    // The indexed document whose chat should open (set by a document destination); empty for none.
    Q_PROPERTY(QString pendingPDFChat READ pendingPDFChat WRITE setPendingPDFChat NOTIFY pendingPDFChatChanged)

public:
    enum class DetailKind { SearchResults, Section, Placeholder };
    Q_ENUM(DetailKind)

    // Delays of the follow-up commands, in milliseconds.
    static constexpr int quickActionDelayMs = 150;
    static constexpr int openMeetingDelayMs = 50;
    static constexpr int stopCaptureDelayMs = 150;

    // What the application starts each time a main view is shown (services get the data
    // context, the selected model loads); the flag belongs to the view, so the model load is
    // tried once per view. Unset in tests of the view alone.
    using StartupTasks = std::function<void(bool& hasAttemptedModelLoad)>;
    static void setStartupTasks(StartupTasks tasks);

    explicit MacMainViewModel(QObject* parent = nullptr);
    MacMainViewModel(AppNotificationCenter& center, MacCaptureControl& capture, UpdateService& updates,
                     QObject* parent = nullptr);

    int selectedSidebar() const { return m_selectedSidebar; }
    void setSelectedSidebar(int section);
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    QString searchQuery() const;
    DetailKind detailKind() const;
    QString detailTitle() const;
    bool showSemanticPalette() const { return m_showSemanticPalette; }
    void setShowSemanticPalette(bool show);
    bool isUpdateBannerVisible() const;
    QString pendingPDFChat() const { return m_pendingPDFChat; }
    void setPendingPDFChat(const QString& documentId);
    QString updateBannerText() const;
    QString recordingNotice() const;

    // Subscribes to the app commands (once) and releases commands queued while the window opened.
    Q_INVOKABLE void start();
    Q_INVOKABLE void togglePalette() { setShowSemanticPalette(!m_showSemanticPalette); }
    Q_INVOKABLE void closeUpdateBanner();
    Q_INVOKABLE void restartToUpdate();
    Q_INVOKABLE void dismissRecordingNotice();

    // Navigation to a search hit. `kind` is one of "meeting", "actionItem", "decision",
    // "project", "note", "contact", "client", "commitment", "pdf"; `identifier` the meeting's
    // UUID text for the first three (empty for a decision without a meeting).
    Q_INVOKABLE void navigate(const QString& kind, const QString& identifier);
    // A palette pick: closes the palette, then navigates when a kind is given.
    Q_INVOKABLE void handlePalettePick(const QString& kind, const QString& identifier);
    // A chosen global search result: clears the search text, then navigates.
    Q_INVOKABLE void selectSearchResult(const QString& kind, const QString& identifier);

signals:
    void selectedSidebarChanged();
    void searchTextChanged();
    void searchQueryChanged();
    void detailChanged();
    void showSemanticPaletteChanged();
    void updateBannerChanged();
    void recordingNoticeChanged();
    void pendingPDFChatChanged();
    // The co-pilot window should come to the front, or be opened.
    void openCopilotWindowRequested();

private:
    void subscribe(const char* name, std::function<void(const QVariantMap&)> handler);
    void selectSection(int section);
    void postLater(int delayMs, const QString& name, const QVariantMap& userInfo = {});
    void postOpenMeetingByID(int delayMs, const QString& meetingID, bool autoStartRecording);
    void handleNavigateToMeeting(const QVariantMap& userInfo);
    void handleStopActiveMeetingRecording();
    void handleCalendarEventNotification(const QVariantMap& userInfo, bool autoStart);
    QCoro::Task<void> openCalendarEventMeeting(QString eventID, bool autoStart);

    AppNotificationCenter& m_center;
    MacCaptureControl& m_capture;
    UpdateService& m_updates;
    int m_selectedSidebar = 0;
    QString m_searchText;
    bool m_showSemanticPalette = false;
    bool m_showUpdateBanner = true;
    bool m_started = false;
    bool m_hasAttemptedModelLoad = false;
    QString m_pendingPDFChat;
};

}  // namespace tanvo
