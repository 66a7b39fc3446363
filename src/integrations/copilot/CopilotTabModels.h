#pragma once

// The view models of the co-pilot window's five tabs. Each reads the shared co-pilot service
// and computes what its tab shows; `isCapturing` is the window's copy of the recording state,
// bound from the window. QML only binds and forwards actions.

#include "integrations/copilot/CopilotListModel.h"

#include <QObject>
#include <qqmlintegration.h>

namespace tanvo {

class MacCopilotService;
struct LiveFactCheckSource;

class CopilotTabModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isCapturing READ isCapturing WRITE setIsCapturing NOTIFY isCapturingChanged)

public:
    CopilotTabModel(MacCopilotService& service, QObject* parent);
    bool isCapturing() const { return m_isCapturing; }
    void setIsCapturing(bool value);

signals:
    void isCapturingChanged();

protected:
    // Opens a meeting in the main window (macNavigateToMeeting with its "meetingID").
    static void openMeeting(const QString& meetingID);

    MacCopilotService& m_service;
    bool m_isCapturing = false;
};

// Ask: the questions and answers, the send action and re-runs.
class CopilotAskTabModel : public CopilotTabModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(CopilotListModel* exchanges READ exchanges CONSTANT)
    Q_PROPERTY(bool isAnswering READ isAnswering NOTIFY isAnsweringChanged)
    Q_PROPERTY(QString sendSymbol READ sendSymbol NOTIFY isAnsweringChanged)
    Q_PROPERTY(QString sendShortcut READ sendShortcut CONSTANT)
    Q_PROPERTY(QString sendHelp READ sendHelp CONSTANT)

public:
    explicit CopilotAskTabModel(QObject* parent = nullptr);
    CopilotAskTabModel(MacCopilotService& service, QObject* parent);

    CopilotListModel* exchanges() const { return m_exchanges; }
    bool isAnswering() const;
    QString sendSymbol() const;
    static QString sendShortcut() { return QStringLiteral("Ctrl+Return"); }
    // "Send (Ctrl+Return)".
    static QString sendHelp();
    // The send button is enabled for this text.
    Q_INVOKABLE bool canSend(const QString& text) const;
    // Sends the trimmed text unless it is empty or an answer is being produced; true when sent
    // (the field is then emptied).
    Q_INVOKABLE bool send(const QString& text);
    Q_INVOKABLE void rerun(const QString& exchangeID);
    Q_INVOKABLE void openSource(const QString& meetingID);

signals:
    void isAnsweringChanged();
    // The newest exchange changed to another one; the list scrolls to it.
    void newestExchangeChanged(int row);

private:
    void update();
    CopilotListModel* m_exchanges = nullptr;
    QString m_newestID;
};

// Marks: the bookmarks of the running recording with their notes.
class CopilotMarksTabModel : public CopilotTabModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(CopilotListModel* marks READ marks CONSTANT)
    Q_PROPERTY(QString emptySubtitle READ emptySubtitle CONSTANT)

public:
    explicit CopilotMarksTabModel(QObject* parent = nullptr);
    CopilotMarksTabModel(MacCopilotService& service, QObject* parent);
    CopilotListModel* marks() const { return m_marks; }
    // Names the Mark shortcut as this desktop writes it.
    static QString emptySubtitle();
    Q_INVOKABLE void updateNote(const QString& markID, const QString& note);
    Q_INVOKABLE void deleteMark(const QString& markID);

private:
    void update();
    CopilotListModel* m_marks = nullptr;
};

// Suggestions: up to three questions to ask next.
class CopilotSuggestionsTabModel : public CopilotTabModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(CopilotListModel* suggestions READ suggestions CONSTANT)
    Q_PROPERTY(bool isRefreshing READ isRefreshing NOTIFY stateChanged)
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY stateChanged)
    Q_PROPERTY(bool refreshEnabled READ refreshEnabled NOTIFY stateChanged)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY stateChanged)
    Q_PROPERTY(QString emptySubtitle READ emptySubtitle NOTIFY stateChanged)

public:
    explicit CopilotSuggestionsTabModel(QObject* parent = nullptr);
    CopilotSuggestionsTabModel(MacCopilotService& service, QObject* parent);
    CopilotListModel* suggestions() const { return m_suggestions; }
    bool isRefreshing() const;
    QString statusLine() const;
    bool refreshEnabled() const;
    // "Listening…" only while recording, so it never stands under "Inactive".
    QString emptyTitle() const;
    QString emptySubtitle() const;
    Q_INVOKABLE void refresh();

signals:
    void stateChanged();

private:
    void update();
    CopilotListModel* m_suggestions = nullptr;
};

// Actions: live action items to keep or dismiss.
class CopilotActionsTabModel : public CopilotTabModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(CopilotListModel* items READ items CONSTANT)
    Q_PROPERTY(int pendingCount READ pendingCount NOTIFY stateChanged)
    Q_PROPERTY(QString keepAllLabel READ keepAllLabel NOTIFY stateChanged)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY stateChanged)
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY stateChanged)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY stateChanged)
    Q_PROPERTY(QString emptySubtitle READ emptySubtitle NOTIFY stateChanged)

public:
    explicit CopilotActionsTabModel(QObject* parent = nullptr);
    CopilotActionsTabModel(MacCopilotService& service, QObject* parent);
    CopilotListModel* items() const { return m_items; }
    int pendingCount() const { return m_pendingCount; }
    QString keepAllLabel() const;
    bool isEmpty() const { return m_items->count() == 0; }
    QString statusLine() const;
    QString emptyTitle() const;
    QString emptySubtitle() const;
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void confirm(const QString& itemID);
    Q_INVOKABLE void dismiss(const QString& itemID);
    Q_INVOKABLE void confirmAll();

signals:
    void stateChanged();

private:
    void update();
    CopilotListModel* m_items = nullptr;
    int m_pendingCount = 0;
};

// Watch: the live evidence check.
class CopilotWatchTabModel : public CopilotTabModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(CopilotListModel* checks READ checks CONSTANT)
    Q_PROPERTY(bool factCheckEnabled READ factCheckEnabled WRITE setFactCheckEnabled NOTIFY stateChanged)
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY stateChanged)
    Q_PROPERTY(QString bodyState READ bodyState NOTIFY stateChanged)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY stateChanged)
    Q_PROPERTY(QString emptySubtitle READ emptySubtitle NOTIFY stateChanged)
    Q_PROPERTY(QString offSubtitle READ offSubtitle NOTIFY stateChanged)
    Q_PROPERTY(bool refreshEnabled READ refreshEnabled NOTIFY stateChanged)
    Q_PROPERTY(bool showsProgress READ showsProgress NOTIFY stateChanged)

public:
    explicit CopilotWatchTabModel(QObject* parent = nullptr);
    CopilotWatchTabModel(MacCopilotService& service, QObject* parent);
    CopilotListModel* checks() const { return m_checks; }
    bool factCheckEnabled() const;
    void setFactCheckEnabled(bool enabled);
    QString statusLine() const;
    // "off", "empty" or "list".
    QString bodyState() const;
    QString emptyTitle() const;
    QString emptySubtitle() const;
    // What the switched-off explanation says about where the transcript goes.
    QString offSubtitle() const;
    bool refreshEnabled() const;
    bool showsProgress() const;
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void dismiss(const QString& checkID);
    // A meeting source opens the meeting; a document source opens the document.
    Q_INVOKABLE void openSource(const QString& checkID, const QString& sourceID);

signals:
    void stateChanged();

private:
    void update();
    CopilotListModel* m_checks = nullptr;
};

}  // namespace tanvo
