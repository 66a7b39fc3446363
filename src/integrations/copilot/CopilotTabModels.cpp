/*
 * Translates the state of the co-pilot service into rows and texts for the window's tabs. A change
 * signal from the service runs a tab's update(), which rebuilds the full list of maps and hands it
 * to CopilotListModel::setRows(), where it is reduced to the rows that differ. User actions travel
 * the other way: ids arrive as text, are parsed to QUuid and passed to the service, and the tab's
 * rows follow once the service signals a change. Status texts are computed on each read from the
 * service and the capture flag, so they depend on the notify signals being forwarded.
 */
#include "integrations/copilot/CopilotTabModels.h"

#include "integrations/copilot/MacCopilotService.h"
#include "platform/AppNotificationCenter.h"
#include "integrations/copilot/MacCopilotWindowModel.h"
#include "platform/Text.h"
#include "views/shared/KeyHints.h"

#include <QDesktopServices>
#include <QUrl>

namespace tanvo {

namespace {


// How a verdict is shown: symbol name, chip text and a hex color without a leading "#". The
// pointers refer to string literals, so the struct can be copied and returned freely.
struct VerdictLook {
    const char* symbol;
    const char* label;
    const char* color;
};

// The uncertain case leaves the switch and shares the final return, so a value outside the
// enumeration also shows as "Unclear". There is no default label, which lets a compiler point out
// an enumerator added later.
VerdictLook lookOf(LiveFactCheckVerdict verdict)
{
    switch (verdict) {
    case LiveFactCheckVerdict::supported:
        return {"checkmark.seal.fill", "Confirmed", "10B981"};
    case LiveFactCheckVerdict::contradicted:
        return {"exclamationmark.triangle.fill", "Conflicts", "EF4444"};
    case LiveFactCheckVerdict::uncertain:
        break;
    }
    return {"questionmark.diamond.fill", "Unclear", "F59E0B"};
}

}  // namespace

// The service is held by reference and not owned, so it has to outlive the tab model.
CopilotTabModel::CopilotTabModel(MacCopilotService& service, QObject* parent) : QObject(parent), m_service(service) {}

void CopilotTabModel::setIsCapturing(bool value)
{
    // Setting the same value again emits nothing, so a binding that writes an unchanged state does
    // not make the dependent texts be read again.
    if (m_isCapturing == value)
        return;
    m_isCapturing = value;
    emit isCapturingChanged();
}

void CopilotTabModel::openMeeting(const QString& meetingID)
{
    // The tab knows nothing of the main window: the request goes out as a notification that
    // carries the meeting id as text.
    AppNotificationCenter::shared().post(QString::fromLatin1(AppNotificationCenter::macNavigateToMeeting),
                                         {{QString::fromLatin1(AppNotificationCenter::meetingIDKey), meetingID}});
}

// --- Ask ---------------------------------------------------------------------------------------

CopilotAskTabModel::CopilotAskTabModel(QObject* parent) : CopilotAskTabModel(MacCopilotService::shared(), parent) {}

CopilotAskTabModel::CopilotAskTabModel(MacCopilotService& service, QObject* parent) : CopilotTabModel(service, parent)
{
    // The list has to exist before update() fills it, and being a child of this object it is
    // deleted with it. The role names must match the keys that update() writes, because a role
    // without a matching key reads as an invalid QVariant.
    m_exchanges = new CopilotListModel({"rowId", "question", "answer", "answerState", "isStreaming", "sources"}, this);
    connect(&m_service, &MacCopilotService::askHistoryChanged, this, &CopilotAskTabModel::update);
    connect(&m_service, &MacCopilotService::isAnsweringChanged, this, &CopilotAskTabModel::isAnsweringChanged);
    // This fills the list with the history that is already there. Nothing can be connected to this
    // object's own signals yet, so a newestExchangeChanged sent from here reaches no one.
    update();
    // The first display does not scroll.
    m_newestID = m_service.askHistory().isEmpty() ? QString() : uuidText(m_service.askHistory().last().id);
}

bool CopilotAskTabModel::isAnswering() const
{
    return m_service.isAnswering();
}

QString CopilotAskTabModel::sendSymbol() const
{
    // The same button shows stop while an answer is being produced. The property notifies through
    // isAnsweringChanged, since the symbol depends on nothing else.
    return isAnswering() ? QStringLiteral("stop.fill") : QStringLiteral("arrow.up.circle.fill");
}

QString CopilotAskTabModel::sendHelp()
{
    return QStringLiteral("Send (") + KeyHints::text(sendShortcut()) + QLatin1Char(')');
}

bool CopilotAskTabModel::canSend(const QString& text) const
{
    // Applies the same two conditions as send(), so the button's state and the outcome of sending
    // agree. Text made only of white space trims to nothing and cannot be sent.
    return !isAnswering() && !Text::trimmed(text).isEmpty();
}

bool CopilotAskTabModel::send(const QString& text)
{
    const QString question = Text::trimmed(text);
    // The conditions are tested here as well as in canSend(), because a call to send() need not
    // come from the enabled button. On false the service is not asked anything.
    if (question.isEmpty() || isAnswering())
        return false;
    m_service.ask(question);
    return true;
}

void CopilotAskTabModel::rerun(const QString& exchangeID)
{
    // Text that is not a valid UUID parses to a null QUuid, which is passed on as it is. The same
    // holds for the other actions here that take an id.
    m_service.rerunAsk(QUuid::fromString(exchangeID));
}

void CopilotAskTabModel::openSource(const QString& meetingID)
{
    // openMeeting() is a protected static helper that QML cannot call, so this makes it reachable
    // from the Ask tab.
    openMeeting(meetingID);
}

void CopilotAskTabModel::update()
{
    QList<QVariantMap> rows;
    for (const AskExchange& exchange : m_service.askHistory()) {
        QVariantList sources;
        for (const AskSource& source : exchange.sources)
            sources.append(QVariantMap{{QStringLiteral("index"), source.index},
                                       {QStringLiteral("label"), QStringLiteral("[%1]").arg(source.index)},
                                       {QStringLiteral("meetingID"), uuidText(source.meetingID)},
                                       {QStringLiteral("meetingTitle"), source.meetingTitle},
                                       {QStringLiteral("excerpt"), source.excerpt}});
        // The three states separate an answer still to come from one that ended without text.
        // Streaming with no text yet is "searching", finished with no text is "empty", and
        // anything with text is "answer", even while it still grows.
        const QString state = exchange.isStreaming && exchange.answer.isEmpty() ? QStringLiteral("searching")
                              : exchange.answer.isEmpty()                       ? QStringLiteral("empty")
                                                                                : QStringLiteral("answer");
        rows.append({{QStringLiteral("rowId"), uuidText(exchange.id)},
                     {QStringLiteral("question"), exchange.question},
                     {QStringLiteral("answer"), exchange.answer},
                     {QStringLiteral("answerState"), state},
                     {QStringLiteral("isStreaming"), exchange.isStreaming},
                     {QStringLiteral("sources"), sources}});
    }
    m_exchanges->setRows(rows);
    // The last row counts as the newest. While its answer streams, update() runs with the same id,
    // so the list is not told to scroll for every added piece of text.
    const QString newest = rows.isEmpty() ? QString() : rows.last().value(QStringLiteral("rowId")).toString();
    if (newest != m_newestID) {
        // The id is stored even when the history is now empty, so the next exchange counts as new;
        // only the signal is skipped, as there is no row to scroll to. If the last exchange is
        // removed, the one before it becomes the newest and is signaled. The emit comes after
        // setRows(), so the row number is already valid in the model.
        m_newestID = newest;
        if (!newest.isEmpty())
            emit newestExchangeChanged(int(rows.size() - 1));
    }
}

// --- Marks -------------------------------------------------------------------------------------

CopilotMarksTabModel::CopilotMarksTabModel(QObject* parent) : CopilotMarksTabModel(MacCopilotService::shared(), parent) {}

CopilotMarksTabModel::CopilotMarksTabModel(MacCopilotService& service, QObject* parent) : CopilotTabModel(service, parent)
{
    // "timeLabel" is ready-made text, so a mark at 125.9 seconds reaches the view as "2:05".
    m_marks = new CopilotListModel({"rowId", "timeLabel", "note"}, this);
    connect(&m_service, &MacCopilotService::marksChanged, this, &CopilotMarksTabModel::update);
    update();
}

QString CopilotMarksTabModel::emptySubtitle()
{
    // The asterisks are Markdown emphasis, so the view has to render this text as Markdown. The
    // shortcut comes from MacCopilotWindowModel, which keeps the hint in line with the key defined
    // there.
    return QStringLiteral("Tap **Mark** (or ") + KeyHints::text(MacCopilotWindowModel::markShortcut()) +
           QStringLiteral(") to bookmark the current moment. Marks become Highlights when the recording stops.");
}

void CopilotMarksTabModel::updateNote(const QString& markID, const QString& note)
{
    // The row is not edited here. When marksChanged arrives, update() runs and setRows() reports
    // changed data for the mark whose note differs, leaving its delegate in place.
    m_service.updateMarkNote(QUuid::fromString(markID), note);
}

void CopilotMarksTabModel::deleteMark(const QString& markID)
{
    const QUuid id = QUuid::fromString(markID);
    // This works on a copy and hands the whole list back, so the service sees the removal as one
    // change. An id that matches no mark leaves the list as it was, and that same list is still
    // set.
    QList<LiveMark> marks = m_service.marks();
    marks.removeIf([&](const LiveMark& mark) { return mark.id == id; });
    m_service.setMarks(marks);
}

void CopilotMarksTabModel::update()
{
    QList<QVariantMap> rows;
    for (const LiveMark& mark : m_service.marks())
        rows.append({{QStringLiteral("rowId"), uuidText(mark.id)},
                     {QStringLiteral("timeLabel"), mark.formattedTime()},
                     {QStringLiteral("note"), mark.note}});
    m_marks->setRows(rows);
}

// --- Suggestions -------------------------------------------------------------------------------

CopilotSuggestionsTabModel::CopilotSuggestionsTabModel(QObject* parent)
    : CopilotSuggestionsTabModel(MacCopilotService::shared(), parent)
{
}

CopilotSuggestionsTabModel::CopilotSuggestionsTabModel(MacCopilotService& service, QObject* parent)
    : CopilotTabModel(service, parent)
{
    m_suggestions = new CopilotListModel({"rowId", "text"}, this);
    connect(&m_service, &MacCopilotService::suggestionsChanged, this, &CopilotSuggestionsTabModel::update);
    // The tab's texts depend on two inputs, the service's refreshing flag and the window's capture
    // flag. Both are forwarded to the one stateChanged signal that the properties name as NOTIFY;
    // without these connections QML would keep showing old values.
    connect(&m_service, &MacCopilotService::isRefreshingSuggestionsChanged, this, &CopilotSuggestionsTabModel::stateChanged);
    connect(this, &CopilotTabModel::isCapturingChanged, this, &CopilotSuggestionsTabModel::stateChanged);
    update();
}

bool CopilotSuggestionsTabModel::isRefreshing() const
{
    return m_service.isRefreshingSuggestions();
}

QString CopilotSuggestionsTabModel::statusLine() const
{
    // Capture is tested first, so a refresh still running after the recording stopped shows
    // "Inactive" and not "Reading transcript…".
    if (!m_isCapturing)
        return QStringLiteral("Inactive");
    if (isRefreshing())
        return QStringLiteral("Reading transcript…");
    return QStringLiteral("Auto-refreshes every 45 s");
}

bool CopilotSuggestionsTabModel::refreshEnabled() const
{
    // A refresh already under way disables the next one, and without a recording it is disabled
    // altogether.
    return m_isCapturing && !isRefreshing();
}

QString CopilotSuggestionsTabModel::emptyTitle() const
{
    return m_isCapturing ? QStringLiteral("Listening…") : QStringLiteral("No suggestions yet");
}

QString CopilotSuggestionsTabModel::emptySubtitle() const
{
    return m_isCapturing ? QStringLiteral("Suggestions appear as the conversation develops.")
                         : QStringLiteral("Start recording to enable live suggestions.");
}

void CopilotSuggestionsTabModel::refresh()
{
    // refreshEnabled() is not consulted here, so a caller that wants to respect it has to read it
    // first.
    m_service.refreshSuggestions(true);
}

void CopilotSuggestionsTabModel::update()
{
    QList<QVariantMap> rows;
    for (const SuggestedQuestion& question : m_service.suggestions())
        rows.append({{QStringLiteral("rowId"), uuidText(question.id)}, {QStringLiteral("text"), question.text}});
    // An empty list from the service clears the tab, because setRows() removes rows that are not
    // in the new list.
    m_suggestions->setRows(rows);
    emit stateChanged();
}

// --- Actions -----------------------------------------------------------------------------------

CopilotActionsTabModel::CopilotActionsTabModel(QObject* parent) : CopilotActionsTabModel(MacCopilotService::shared(), parent) {}

CopilotActionsTabModel::CopilotActionsTabModel(MacCopilotService& service, QObject* parent)
    : CopilotTabModel(service, parent)
{
    m_items = new CopilotListModel({"rowId", "text", "assigneeLine", "confirmed", "checkSymbol", "checkTooltip"}, this);
    connect(&m_service, &MacCopilotService::liveActionItemsChanged, this, &CopilotActionsTabModel::update);
    // The status and empty texts change with the capture flag alone, without any change to the
    // items, so that signal has to be forwarded separately.
    connect(this, &CopilotTabModel::isCapturingChanged, this, &CopilotActionsTabModel::stateChanged);
    update();
}

QString CopilotActionsTabModel::keepAllLabel() const
{
    // The number is the one the last update() counted, not a fresh count over the service's items.
    return QStringLiteral("Keep all (%1)").arg(m_pendingCount);
}

QString CopilotActionsTabModel::statusLine() const
{
    return m_isCapturing ? QStringLiteral("Auto-detected · tap ✓ to keep") : QStringLiteral("Inactive");
}

QString CopilotActionsTabModel::emptyTitle() const
{
    return m_isCapturing ? QStringLiteral("Listening for commitments…") : QStringLiteral("Nothing here yet");
}

QString CopilotActionsTabModel::emptySubtitle() const
{
    return m_isCapturing
               ? QStringLiteral("Action items the model detects in the transcript appear here. Confirm to add them to the meeting.")
               : QStringLiteral("Start recording to enable live action item capture.");
}

void CopilotActionsTabModel::refresh()
{
    m_service.refreshLiveActions(true);
}

void CopilotActionsTabModel::confirm(const QString& itemID)
{
    // The check symbol does not change here; it changes when liveActionItemsChanged brings
    // update() back with the item's confirmed flag set.
    m_service.confirmLiveAction(QUuid::fromString(itemID));
}

void CopilotActionsTabModel::dismiss(const QString& itemID)
{
    m_service.dismissLiveAction(QUuid::fromString(itemID));
}

void CopilotActionsTabModel::confirmAll()
{
    m_service.confirmAllLiveActions();
}

void CopilotActionsTabModel::update()
{
    QList<QVariantMap> rows;
    int pending = 0;
    for (const LiveActionItem& item : m_service.liveActionItems()) {
        // Dismissed items stay in the service's list but get no row and do not count as pending,
        // even if they are also confirmed. With four items, one dismissed and one confirmed, the
        // tab has three rows, pendingCount is 2 and the button reads "Keep all (2)".
        if (item.dismissed)
            continue;
        if (!item.confirmed)
            ++pending;
        rows.append({{QStringLiteral("rowId"), uuidText(item.id)},
                     {QStringLiteral("text"), item.text},
                     {QStringLiteral("assigneeLine"), item.assignee.isEmpty() ? QString() : QStringLiteral("@") + item.assignee},
                     {QStringLiteral("confirmed"), item.confirmed},
                     {QStringLiteral("checkSymbol"), item.confirmed ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle")},
                     {QStringLiteral("checkTooltip"), item.confirmed ? QStringLiteral("Confirmed and added to meeting")
                                                                     : QStringLiteral("Confirm and add to meeting")}});
    }
    // Both the rows and the count have to be in place before stateChanged, because isEmpty,
    // pendingCount and keepAllLabel are read again on that signal.
    m_items->setRows(rows);
    m_pendingCount = pending;
    emit stateChanged();
}

// --- Watch -------------------------------------------------------------------------------------

CopilotWatchTabModel::CopilotWatchTabModel(QObject* parent) : CopilotWatchTabModel(MacCopilotService::shared(), parent) {}

CopilotWatchTabModel::CopilotWatchTabModel(MacCopilotService& service, QObject* parent) : CopilotTabModel(service, parent)
{
    m_checks = new CopilotListModel({"rowId", "assertion", "rationale", "symbol", "chipLabel", "verdictHex", "sources"}, this);
    connect(&m_service, &MacCopilotService::factChecksChanged, this, &CopilotWatchTabModel::update);
    // These three signals leave the rows alone and only refresh the computed properties; the rows
    // are rebuilt on factChecksChanged alone.
    connect(&m_service, &MacCopilotService::factCheckEnabledChanged, this, &CopilotWatchTabModel::stateChanged);
    connect(&m_service, &MacCopilotService::isCheckingFactsChanged, this, &CopilotWatchTabModel::stateChanged);
    connect(this, &CopilotTabModel::isCapturingChanged, this, &CopilotWatchTabModel::stateChanged);
    update();
}

bool CopilotWatchTabModel::factCheckEnabled() const
{
    return m_service.factCheckEnabled();
}

void CopilotWatchTabModel::setFactCheckEnabled(bool enabled)
{
    // No signal is sent from here. The switch and the texts follow when the service emits
    // factCheckEnabledChanged, which is forwarded to stateChanged.
    m_service.setFactCheckEnabled(enabled);
}

QString CopilotWatchTabModel::statusLine() const
{
    // The switch outranks the capture flag: with the check turned off the line reads "Disabled"
    // even during a recording.
    if (!factCheckEnabled())
        return QStringLiteral("Disabled");
    if (m_isCapturing)
        return QStringLiteral("Retrieving evidence from past meetings");
    return QStringLiteral("Inactive");
}

QString CopilotWatchTabModel::bodyState() const
{
    // "off" wins even when earlier checks exist. Their rows remain in the model, so switching the
    // check on again can show the list at once.
    if (!factCheckEnabled())
        return QStringLiteral("off");
    return m_service.factChecks().isEmpty() ? QStringLiteral("empty") : QStringLiteral("list");
}

QString CopilotWatchTabModel::emptyTitle() const
{
    return m_isCapturing ? QStringLiteral("Listening for claims…") : QStringLiteral("Nothing to check yet");
}

QString CopilotWatchTabModel::emptySubtitle() const
{
    return m_isCapturing ? QStringLiteral("When someone states a fact, Co-pilot will retrieve related evidence and only "
                                          "confirm it when the evidence directly supports the claim.")
                         : QStringLiteral("Start recording to enable live evidence check.");
}

QString CopilotWatchTabModel::offSubtitle() const
{
    const QString lead = QStringLiteral("Turn this on to have Co-pilot quietly retrieve related evidence and verify claims "
                                        "against your past meetings while you talk. ");
    // Only the local model keeps the transcript on this computer.
    if (m_service.isGenerationInCloud())
        return lead + QStringLiteral("Uses your cloud model — the live transcript is sent to the cloud service.");
    return lead + QStringLiteral("Uses your local model — nothing leaves your computer.");
}

bool CopilotWatchTabModel::refreshEnabled() const
{
    return m_isCapturing && factCheckEnabled();
}

bool CopilotWatchTabModel::showsProgress() const
{
    // Progress is shown only above existing results. With the check off, or before the first
    // result, this is false even while the service is checking.
    return bodyState() == QLatin1String("list") && m_service.isCheckingFacts();
}

void CopilotWatchTabModel::refresh()
{
    m_service.runFactCheck(true);
}

void CopilotWatchTabModel::dismiss(const QString& checkID)
{
    m_service.dismissFactCheck(QUuid::fromString(checkID));
}

void CopilotWatchTabModel::openSource(const QString& checkID, const QString& sourceID)
{
    const QUuid check = QUuid::fromString(checkID);
    const QUuid sourceId = QUuid::fromString(sourceID);
    // The row given to QML holds neither the meeting id nor the document address, so both are
    // looked up here by check and source id. If the check has gone in the meantime, no source
    // matches and nothing opens.
    for (const LiveFactCheck& fact : m_service.factChecks()) {
        if (fact.id != check)
            continue;
        for (const LiveFactCheckSource& source : fact.sources) {
            if (source.id != sourceId)
                continue;
            // This has to be decided first, because a document source has a null meetingID and
            // could not be opened as a meeting.
            if (source.isDocument()) {
                // Only a file or a web page: a stored link never starts another kind of handler.
                const QUrl url(source.documentURL);
                // An empty address or a bare path such as "/docs/a.pdf" has no scheme, so it
                // matches none of the three and nothing is opened.
                const QString scheme = url.scheme().toLower();
                if (url.isValid() && (scheme == QLatin1String("file") || scheme == QLatin1String("https") || scheme == QLatin1String("http")))
                    QDesktopServices::openUrl(url);
            } else {
                openMeeting(uuidText(source.meetingID));
            }
            return;
        }
    }
}

void CopilotWatchTabModel::update()
{
    QList<QVariantMap> rows;
    for (const LiveFactCheck& check : m_service.factChecks()) {
        // The verdict is resolved to its look here, so QML needs no knowledge of the enumeration.
        // A contradicted claim gets the chip "CONFLICTS" in EF4444.
        const VerdictLook look = lookOf(check.verdict);
        QVariantList sources;
        for (const LiveFactCheckSource& source : check.sources)
            sources.append(QVariantMap{{QStringLiteral("id"), uuidText(source.id)},
                                       {QStringLiteral("title"), source.meetingTitle},
                                       {QStringLiteral("snippet"), source.snippet},
                                       {QStringLiteral("isDocument"), source.isDocument()}});
        rows.append({{QStringLiteral("rowId"), uuidText(check.id)},
                     {QStringLiteral("assertion"), check.assertion},
                     {QStringLiteral("rationale"), check.rationale},
                     {QStringLiteral("symbol"), QString::fromLatin1(look.symbol)},
                     {QStringLiteral("chipLabel"), QString::fromLatin1(look.label).toUpper()},
                     {QStringLiteral("verdictHex"), QString::fromLatin1(look.color)},
                     {QStringLiteral("sources"), sources}});
    }
    // The rows are set before stateChanged, so when bodyState turns from "empty" to "list" the
    // model already holds what the list shows.
    m_checks->setRows(rows);
    emit stateChanged();
}

}  // namespace tanvo
