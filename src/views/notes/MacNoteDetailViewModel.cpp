/*
 * Carries one note between the view and the store: setters change the shared record held in
 * `m_note`, emit their signals and start a single-shot timer whose end calls `save`. Link changes
 * skip the timer and go through `saveAndReindex`. Signals from the context and the enhancer come
 * back the other way and are turned into this object's own change signals, so the view reads the
 * record again. The context is held weakly and the note may be null, so code that needs either
 * tests it first. Code that replaces or drops `m_note` must call `saveNow` before it, because
 * `save` writes nothing without a note.
 */
#include "views/notes/MacNoteDetailViewModel.h"

#include "ai/MLXService.h"
#include "integrations/ExportSupport.h"
#include "integrations/NoteExporter.h"
#include "models/Client.h"
#include "models/MosswickNote.h"
#include "models/Project.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "store/NoteService.h"
#include "store/StoreError.h"
#include "views/notes/NoteEnhancer.h"
#include "views/notes/NotePresentation.h"
#include "views/notes/NoteQueries.h"

#include <QCoreApplication>

namespace tanvo {

namespace {

// The number comes from the view, so a value outside 0 to 2 gives nothing instead of being cast to
// a format. With 3, for example, `exportFileExtension` returns an empty text,
// `proposedExportLocation` an empty URL, and `exportToLocation` does nothing.
std::optional<MacNoteExportService::Format> exportFormat(int format)
{
    switch (format) {
    case 0: return MacNoteExportService::Format::markdown;
    case 1: return MacNoteExportService::Format::plainText;
    case 2: return MacNoteExportService::Format::pdf;
    default: return std::nullopt;
    }
}

}  // namespace

MacNoteDetailViewModel::MacNoteDetailViewModel(QObject* parent)
    : MacNoteDetailViewModel(DataController::shared().mainContext(), MLXService::shared(), NoteService::shared(),
                             NoteEnhancer::shared(), parent)
{
}

MacNoteDetailViewModel::MacNoteDetailViewModel(DataContext& context, MLXService& model, NoteService& notes,
                                               NoteEnhancer& enhancer, QObject* parent)
    : QObject(parent), m_context(&context), m_model(model), m_noteService(notes), m_enhancer(enhancer)
{
    // Single shot together with the restart in `markEdited` makes one save out of a burst of
    // typing. Keys at 0, 300 and 600 ms each push the end back by 400 ms, so the save runs at
    // about 1000 ms.
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(saveDelayMs);
    connect(&m_saveTimer, &QTimer::timeout, this, &MacNoteDetailViewModel::save);
    // Quitting while typing: the last edits are written before the store closes, waited for
    // here (nothing runs after the quit to take a write's end in).
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
        // The pending background save is dropped because the direct save below takes its place.
        m_saveTimer.stop();
        if (!m_context)
            return;
        try {
            // The failure is caught here because an exception must not leave a slot that Qt's
            // event loop has called.
            m_context->save();
        } catch (const StoreError&) {
            // Logged by the store's close, which tries once more.
        }
    });
    // The signal reports saves of every record type, so other types are dropped by schema name
    // before the list of changed records is searched.
    connect(&context, &DataContext::recordsSaved, this, [this](const QString& typeName, const SavedRecords& records) {
        if (!m_note || typeName != MosswickNote::schema().name)
            return;
        for (const auto& record : records.changed) {
            // Compared by object, not by id: a different object carrying the same id would not
            // refresh this editor.
            if (record.get() == m_note.get()) {
                // Changed elsewhere (the enhancement, another window): show what the record holds.
                emit titleChanged();
                // Also refreshes the word count, which has no signal of its own.
                emit contentChanged();
                emit lastChangedChanged();
                emit linksChanged();
                emit enhancementChanged();
                return;
            }
        }
    });
    // Whether this note's edits wait for room is looked at again after every failed save (also
    // one that fails for the reason the last gave, whose error text does not change), every
    // undone edit and every change of the store's error.
    connect(&context, &DataContext::saveErrorChanged, this, &MacNoteDetailViewModel::saveErrorChanged);
    // `saveErrorText` also depends on whether this note has unsaved changes, so the error's own
    // change signal is not enough to keep it current.
    connect(&context, &DataContext::saveFailed, this, &MacNoteDetailViewModel::saveErrorChanged);
    connect(&context, &DataContext::editUndone, this, &MacNoteDetailViewModel::saveErrorChanged);
    // The menus are cached lists, so a client or project that is added, renamed or removed shows
    // only after this reload.
    connect(&context, &DataContext::recordsChanged, this, [this](const QString& typeName) {
        if (typeName == Client::schema().name || typeName == Project::schema().name)
            reloadMenus();
    });
    // The enhancer reports on any note; runs for notes other than the one shown are ignored here.
    connect(&m_enhancer, &NoteEnhancer::stateChanged, this, [this](const QUuid& noteID) {
        if (m_note && m_note->id() == noteID)
            emit enhancementChanged();
    });
    // Fills the menus before any note is chosen; `setNoteID` does not load them, it only has the
    // selection marks read again.
    reloadMenus();
}

MacNoteDetailViewModel::~MacNoteDetailViewModel()
{
    // Leaving the note (another note chosen, the section left) keeps what was typed.
    saveNow();
}

// --- The note ------------------------------------------------------------------------------

QString MacNoteDetailViewModel::noteID() const
{
    return m_note ? uuidText(m_note->id()) : QString();
}

// The comparison is with the note really held, not with the last text passed in. An id that was
// not found leaves `noteID()` empty, so passing it again runs the lookup again.
void MacNoteDetailViewModel::setNoteID(const QString& noteID)
{
    if (noteID == this->noteID())
        return;
    // Must come before the reset: `save` works on `m_note`, so edits still waiting for the timer
    // would otherwise get no save of their own, nor would an emptied body leave the index.
    saveNow();
    m_note.reset();
    if (const auto id = uuidFromText(noteID); id && m_context) {
        try {
            const auto found = m_context->fetch<MosswickNote>(FetchDescriptor().whereEqual(QStringLiteral("id"), *id));
            // `value(0)` gives a null pointer for an empty result, which is the same state as no
            // note chosen.
            m_note = found.value(0);
        } catch (const StoreError&) {
            // An unreadable store leaves the editor empty.
        }
    }
    // Emitted whether or not a note was found, so the view also clears what the previous note
    // showed.
    emit noteIDChanged();
    emit titleChanged();
    emit contentChanged();
    emit lastChangedChanged();
    emit linksChanged();
    emit enhancementChanged();
    emit saveErrorChanged();
}

QString MacNoteDetailViewModel::title() const
{
    return m_note ? m_note->title() : QString();
}

// An equal text returns early. This keeps a two-way binding that writes the value back from
// renewing the change time and scheduling a save for no edit.
void MacNoteDetailViewModel::setTitle(const QString& title)
{
    if (!m_note || title == m_note->title())
        return;
    m_note->setTitle(title);
    emit titleChanged();
    markEdited();
}

QString MacNoteDetailViewModel::content() const
{
    return m_note ? m_note->content() : QString();
}

void MacNoteDetailViewModel::setContent(const QString& content)
{
    if (!m_note || content == m_note->content())
        return;
    m_note->setContent(content);
    emit contentChanged();
    // `canEnhance` depends on the body being non-empty, so typing the first character or deleting
    // the last one switches it.
    emit enhancementChanged();
    markEdited();
}

QString MacNoteDetailViewModel::lastChangedText() const
{
    return m_note ? NotePresentation::lastChangedText(m_note->updatedAt()) : QString();
}

QString MacNoteDetailViewModel::wordCountText() const
{
    return NotePresentation::wordCountText(content());
}

bool MacNoteDetailViewModel::hasVoiceNote() const
{
    return m_note && !m_note->allAudioRecordings().isEmpty();
}

// --- Saving --------------------------------------------------------------------------------

void MacNoteDetailViewModel::markEdited()
{
    // Callers have already checked `m_note`; there is no test here.
    m_note->setUpdatedAt(Dates::now());
    // Typing saves do not index the new text, so the flag stays false until something indexes the
    // note.
    m_note->setIsIndexed(false);
    emit lastChangedChanged();
    // Starting a running timer begins its interval again, which is what makes it wait for a pause.
    m_saveTimer.start();
}

void MacNoteDetailViewModel::save()
{
    // Stopped first because a link change also gets here while typing waits: its save takes the
    // typed text along, and `hasPendingSave` turns false at once.
    m_saveTimer.stop();
    if (!m_context || !m_note)
        return;
    // Written on the store's writer thread: a full-sync commit of a long note waited for the
    // disk inside the keystroke's pause or the click that left the note. After a failure the
    // edits stay in the record; the store names it (`saveErrorText`) and tries again.
    m_context->saveInBackground({});
    // An emptied body must not stay findable by what it used to say.
    if (m_note->content().isEmpty() && !m_context->isDeleted(*m_note))
        m_noteService.removeFromIndex(*m_note);
}

QString MacNoteDetailViewModel::saveErrorText() const
{
    // This note's edits, not another's: a note never edited here has nothing waiting.
    if (!m_context || !m_note || m_context->saveError().isEmpty() || !m_context->hasChanges(*m_note))
        return QString();
    return QStringLiteral("Your latest changes could not be saved: %1. They stay here, and Tanvo saves them as soon as "
                          "it can.")
        .arg(m_context->saveError());
}

// Acts only while the timer runs. After a save that failed the timer is already stopped, so this
// does not retry it; that is left to the store.
void MacNoteDetailViewModel::saveNow()
{
    if (m_saveTimer.isActive())
        save();
}

// A link change is a single click with no pause to wait for. Needs a note; the callers return
// early without one.
void MacNoteDetailViewModel::saveAndReindex()
{
    save();
    m_noteService.indexNote(m_note);
}

// --- Links ---------------------------------------------------------------------------------

void MacNoteDetailViewModel::reloadMenus()
{
    // Both lists are replaced before the one signal, so the view never reads new clients beside
    // old projects. The select methods search these same lists, so only what the menus offer can
    // be chosen.
    m_clients = NoteQueries::clientsByName(m_context);
    m_projects = NoteQueries::projectsByName(m_context);
    emit linksChanged();
}

// The label uses the name the note gives, not a lookup in `m_clients`, so it does not depend on
// the client being in the menu.
QString MacNoteDetailViewModel::clientMenuLabel() const
{
    const QString name = m_note ? m_note->clientName() : QString();
    return name.isEmpty() ? QStringLiteral("Link Client") : name;
}

QString MacNoteDetailViewModel::projectMenuLabel() const
{
    const QString name = m_note ? m_note->projectName() : QString();
    return name.isEmpty() ? QStringLiteral("Link Project") : name;
}

QVariantList MacNoteDetailViewModel::clientOptions() const
{
    QVariantList options;
    for (const auto& client : m_clients) {
        // Without a note, or with no client link, no entry is marked: an unset id equals no
        // client's id.
        const bool isSelected = m_note && m_note->clientId() == client->id();
        options.append(QVariantMap{{QStringLiteral("id"), uuidText(client->id())},
                                   {QStringLiteral("name"), client->displayName()},
                                   {QStringLiteral("symbol"), isSelected ? QStringLiteral("checkmark") : QStringLiteral("briefcase")},
                                   {QStringLiteral("isSelected"), isSelected}});
    }
    return options;
}

QVariantList MacNoteDetailViewModel::projectOptions() const
{
    QVariantList options;
    for (const auto& project : m_projects) {
        const bool isSelected = m_note && m_note->projectId() == project->id();
        options.append(QVariantMap{{QStringLiteral("id"), uuidText(project->id())},
                                   {QStringLiteral("name"), NoteQueries::projectMenuName(*project)},
                                   {QStringLiteral("symbol"), isSelected ? QStringLiteral("checkmark") : QStringLiteral("folder")},
                                   {QStringLiteral("isSelected"), isSelected}});
    }
    return options;
}

bool MacNoteDetailViewModel::hasLinks() const
{
    // Either link is enough, as a note can have a client without a project.
    return m_note && (m_note->projectId() || m_note->clientId());
}

// Both links change only after the client is found, so an unknown or empty id leaves the note as
// it was. The empty text does not clear the link here, unlike in `selectProject`; `clearLinks`
// does that.
void MacNoteDetailViewModel::selectClient(const QString& clientID)
{
    if (!m_note)
        return;
    const auto id = uuidFromText(clientID);
    for (const auto& client : m_clients) {
        if (id && client->id() == *id) {
            // The project goes first, so the note cannot end up with a project beside a client
            // chosen separately.
            m_note->setProjectId(std::nullopt);
            m_note->setProjectName(QString());
            m_note->assignClient(client.get());
            emit linksChanged();
            emit lastChangedChanged();
            saveAndReindex();
            return;
        }
    }
}

// Three cases: an id in `m_projects` links that project, a valid id that is not there changes
// nothing, and a text that is no id, such as the empty one, passes null and so removes the project
// link.
void MacNoteDetailViewModel::selectProject(const QString& projectID)
{
    if (!m_note)
        return;
    std::shared_ptr<Project> chosen;
    if (const auto id = uuidFromText(projectID)) {
        for (const auto& project : m_projects) {
            if (project->id() == *id)
                chosen = project;
        }
        if (!chosen)
            return;
    }
    m_note->assignProject(chosen.get());
    emit linksChanged();
    emit lastChangedChanged();
    saveAndReindex();
}

void MacNoteDetailViewModel::clearLinks()
{
    if (!m_note)
        return;
    m_note->setProjectId(std::nullopt);
    m_note->setProjectName(QString());
    m_note->assignClient(nullptr);
    emit linksChanged();
    emit lastChangedChanged();
    saveAndReindex();
}

// --- Enhancement ---------------------------------------------------------------------------

bool MacNoteDetailViewModel::isEnhancing() const
{
    // The state is looked up in the enhancer by note id and not kept here, so coming back to a
    // note whose run is still going shows it as running.
    return m_note && m_enhancer.isEnhancing(m_note->id());
}

bool MacNoteDetailViewModel::canEnhance() const
{
    return m_note && !m_note->content().isEmpty() && !isEnhancing();
}

QString MacNoteDetailViewModel::enhanceError() const
{
    return m_note ? m_enhancer.errorText(m_note->id()) : QString();
}

void MacNoteDetailViewModel::enhance()
{
    // Tested again here although the view can read `canEnhance`, so a second call during a run or
    // on an empty body starts nothing.
    if (!canEnhance() || !m_context)
        return;
    // The model rewrites what is saved: the typed text goes to the store first.
    saveNow();
    m_enhancer.enhance(m_note, *m_context, m_model, m_noteService);
}

void MacNoteDetailViewModel::dismissEnhanceError()
{
    if (m_note)
        m_enhancer.clearError(m_note->id());
}

// --- Export --------------------------------------------------------------------------------

QString MacNoteDetailViewModel::exportFileExtension(int format) const
{
    const auto chosen = exportFormat(format);
    return chosen ? MacNoteExportService::extension(*chosen) : QString();
}

QUrl MacNoteDetailViewModel::proposedExportLocation(int format) const
{
    const auto chosen = exportFormat(format);
    if (!m_note || !chosen)
        return {};
    return ExportSupport::proposedSaveLocation(MacNoteExportService::fileName(*m_note, *chosen));
}

void MacNoteDetailViewModel::exportToLocation(int format, const QUrl& location, const QUrl& folder, const QString& typedName)
{
    const auto chosen = exportFormat(format);
    if (!m_note || !chosen)
        return;
    // The proposed file name is passed along with the extension, so the helper can settle on a
    // path from what the dialog gave; an empty path means no file was named.
    const QString path = ExportSupport::savedFilePath(location, folder, typedName, MacNoteExportService::fileName(*m_note, *chosen),
                                                      MacNoteExportService::extension(*chosen));
    if (path.isEmpty()) {
        showNotice(ExportSupport::noFileChosenTitle, ExportSupport::noFileChosenText);
        return;
    }
    // The view asked for the location already; the exporter renders, writes atomically and
    // reports a failed write through the alert.
    QPointer<MacNoteDetailViewModel> self(this);
    // The alert callback holds a weak pointer because it may outlive this object; once the editor
    // is gone the message is dropped. Without it, a late failure would call into a destroyed
    // object.
    const ExportInteraction interaction =
        ExportInteraction::toChosenPath(path, [self](AlertStyle, const QString& message, const QString& informative) {
            if (self)
                self->showNotice(message, informative);
        });
    MacNoteExportService(interaction).exportNote(*m_note, *chosen);
}

void MacNoteDetailViewModel::share()
{
    // Uses the exporter's default interaction, so messages from sharing do not go through
    // `showNotice`.
    if (m_note)
        MacNoteExportService().share(*m_note, MacNoteExportService::Format::markdown);
}

void MacNoteDetailViewModel::showNotice(const QString& title, const QString& text)
{
    m_noticeTitle = title;
    m_noticeText = text;
    emit noticeChanged();
}

void MacNoteDetailViewModel::dismissNotice()
{
    // Returns without a signal when there is nothing to dismiss, so repeated calls do not make the
    // view update.
    if (m_noticeTitle.isEmpty() && m_noticeText.isEmpty())
        return;
    m_noticeTitle.clear();
    m_noticeText.clear();
    emit noticeChanged();
}

}  // namespace tanvo
