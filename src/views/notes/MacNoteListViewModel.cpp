#include "views/notes/MacNoteListViewModel.h"

#include "models/Client.h"
#include "models/MosswickNote.h"
#include "models/Project.h"
#include "platform/AppNotificationCenter.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "store/NoteService.h"
#include "platform/WorkerPool.h"
#include "store/BackgroundRead.h"
#include "store/StoreError.h"
#include "store/StoreFileReader.h"
#include "views/notes/NoteQueries.h"

#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace tanvo {

namespace {

using Names = AppNotificationCenter;

void logWarning(const QString& message)
{
    Log::write(u"⚠️", u"MacNoteListView", message);
}

// The notes `records` (of one save) wrote, put into `notes` (in list order): a deleted note
// leaves, an inserted or changed one takes its place in the order, as the context holds it now.
// Putting in what is already there changes nothing.
void applyRecords(QList<NoteListEntry>& notes, const SavedRecords& records)
{
    QSet<QUuid> leaving;
    QHash<QUuid, NoteListEntry> coming;
    for (const auto& record : records.deleted)
        leaving.insert(static_cast<const MosswickNote&>(*record).id());
    for (const auto* list : {&records.inserted, &records.changed}) {
        for (const auto& record : *list) {
            const NoteListEntry entry = NoteListEntry::of(static_cast<const MosswickNote&>(*record));
            leaving.remove(entry.id);
            coming.insert(entry.id, entry);
        }
    }
    if (leaving.isEmpty() && coming.isEmpty())
        return;
    notes.removeIf([&](const NoteListEntry& note) { return leaving.contains(note.id) || coming.contains(note.id); });
    for (const NoteListEntry& entry : std::as_const(coming))
        notes.append(entry);
    // A save may write every note at once (the first indexing marks them all).
    std::sort(notes.begin(), notes.end(), &NoteListEntry::listsBefore);
}

}  // namespace

MacNoteListViewModel::MacNoteListViewModel(QObject* parent)
    : MacNoteListViewModel(DataController::shared().mainContext(), AppNotificationCenter::shared(), NoteService::shared(),
                           parent)
{
}

MacNoteListViewModel::MacNoteListViewModel(DataContext& context, AppNotificationCenter& center, NoteService& notes,
                                           QObject* parent)
    : QObject(parent), m_context(&context), m_center(center), m_noteService(notes)
{
    connect(&context, &DataContext::recordsChanged, this, [this](const QString& typeName) {
        if (typeName == Client::schema().name) {
            reloadClients();
        } else if (typeName == Project::schema().name) {
            reloadProjects();
        }
    });
    // The notes follow each save from the records it wrote: reading every note again (with its
    // text) after each keystroke's save of one of them cost the main thread the whole list.
    connect(&context, &DataContext::recordsSaved, this, [this](const QString& typeName, const SavedRecords& records) {
        if (typeName != MosswickNote::schema().name)
            return;
        if (m_isLoading)
            m_savedWhileReading.append(records);
        else
            applySaved(records);
    });
    connect(&m_read, &QFutureWatcherBase::finished, this, &MacNoteListViewModel::notesRead);
    reloadClients();
    reloadProjects();
    readNotes();
    // Each delivery, from any sender, makes one note; the contents are not read.
    m_center.addObserver(QString::fromLatin1(Names::macNewNote), this, [this](const QVariantMap&) { createNote(); });
    m_center.addObserver(QString::fromLatin1(Names::macPerformQuickNote), this, [this](const QVariantMap&) { createNote(); });
}

MacNoteListViewModel::~MacNoteListViewModel() = default;

// --- The live queries ----------------------------------------------------------------------

void MacNoteListViewModel::readNotes()
{
    // Thousands of notes with their texts held the window while the section opened.
    if (!m_context || !BackgroundRead::isWorthwhileForLongFields(*m_context, MosswickNote::schema())) {
        reloadNotes();
        return;
    }
    m_isLoading = true;
    m_listState = QStringLiteral("loading");
    const QString path = m_context->container().path();
    m_read.setFuture(QtConcurrent::run(WorkerPool::shared(), [path]() -> std::optional<QList<NoteListEntry>> {
        try {
            StoreFileReader reader(path);
            return NoteListEntry::readSaved(reader);
        } catch (const StoreError& error) {
            logWarning(error.description());
            return std::nullopt;
        }
    }));
}

void MacNoteListViewModel::notesRead()
{
    if (!m_isLoading || m_read.future().resultCount() == 0)
        return;
    std::optional<QList<NoteListEntry>> read = m_read.future().takeResult();
    m_isLoading = false;
    const QList<SavedRecords> saved = std::exchange(m_savedWhileReading, {});
    if (!read) {
        // What the worker could not read, the context may still: as before.
        reloadNotes();
        return;
    }
    m_notes = *std::move(read);
    // What was saved while the worker read is put in: the read may have begun before or after
    // each of those saves, and putting a record in again is putting it in once.
    for (const SavedRecords& records : saved)
        applyRecords(m_notes, records);
    notesReplaced(true);
}

void MacNoteListViewModel::reloadNotes()
{
    // What the context holds now includes every save: a read still running is not waited for.
    m_isLoading = false;
    m_savedWhileReading.clear();
    QList<NoteListEntry> notes;
    if (m_context) {
        try {
            const auto records = m_context->fetch<MosswickNote>(FetchDescriptor().orderBy(QStringLiteral("updatedAt"), false));
            notes.reserve(records.size());
            for (const auto& note : records)
                notes.append(NoteListEntry::of(*note));
        } catch (const StoreError& error) {
            logWarning(error.description());
        }
    }
    const bool countChanged = notes.size() != m_notes.size();
    m_notes = std::move(notes);
    notesReplaced(countChanged);
}

void MacNoteListViewModel::applySaved(const SavedRecords& records)
{
    const qsizetype count = m_notes.size();
    applyRecords(m_notes, records);
    notesReplaced(m_notes.size() != count);
}

void MacNoteListViewModel::notesReplaced(bool countChanged)
{
    if (countChanged)
        emit notesChanged();
    // The menus list the clients and projects that notes are linked to.
    emit filtersChanged();
    refreshRows(Refresh::sameQuery);
}

void MacNoteListViewModel::reloadClients()
{
    m_clients = NoteQueries::clientsByName(m_context);
    emit filtersChanged();
}

void MacNoteListViewModel::reloadProjects()
{
    m_projects = NoteQueries::projectsByName(m_context);
    emit filtersChanged();
}

// --- The derivation ------------------------------------------------------------------------

QList<NoteListEntry> MacNoteListViewModel::filteredNotes() const
{
    // The search text as typed, not trimmed or split: one run of characters in the note's text.
    const QByteArray needle = Text::caseFoldedUtf8(m_searchText);
    QList<NoteListEntry> shown;
    for (const NoteListEntry& note : m_notes) {
        if (!needle.isEmpty() && !Text::caseFoldedUtf8(note.searchText()).contains(needle))
            continue;
        if (m_clientFilter && note.clientId != m_clientFilter)
            continue;
        if (m_projectFilter && note.projectId != m_projectFilter)
            continue;
        shown.append(note);
    }
    return shown;
}

QList<std::shared_ptr<Client>> MacNoteListViewModel::clientsWithNotes() const
{
    QSet<QUuid> linked;
    for (const NoteListEntry& note : m_notes) {
        if (note.clientId)
            linked.insert(*note.clientId);
    }
    QList<std::shared_ptr<Client>> clients;
    for (const auto& client : m_clients) {
        if (linked.contains(client->id()))
            clients.append(client);
    }
    return clients;
}

QList<std::shared_ptr<Project>> MacNoteListViewModel::projectsWithNotes() const
{
    QSet<QUuid> linked;
    for (const NoteListEntry& note : m_notes) {
        if (note.projectId)
            linked.insert(*note.projectId);
    }
    QList<std::shared_ptr<Project>> projects;
    for (const auto& project : m_projects) {
        if (linked.contains(project->id()))
            projects.append(project);
    }
    return projects;
}

void MacNoteListViewModel::refreshRows(Refresh refresh)
{
    QList<NoteListEntry> shown = filteredNotes();
    const bool isEmpty = shown.isEmpty();
    m_rows.setCalendar(ListCalendar::current());
    m_rows.setEntries(std::move(shown), refresh == Refresh::newQuery ? MacNoteListRows::UpdateKind::newQuery
                                                                     : MacNoteListRows::UpdateKind::sameQuery);
    const QString state = m_isLoading ? QStringLiteral("loading")
                        : !isEmpty     ? QStringLiteral("rows")
                        : m_notes.isEmpty() ? QStringLiteral("empty")
                                            : QStringLiteral("noMatches");
    if (state != m_listState) {
        m_listState = state;
        emit listStateChanged();
    }
}

// --- Search and filters --------------------------------------------------------------------

void MacNoteListViewModel::setSearchText(const QString& text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit searchTextChanged();
    refreshRows(Refresh::newQuery);
    reconcileSelection();
}

void MacNoteListViewModel::setClientFilter(const std::optional<QUuid>& id)
{
    if (id == m_clientFilter)
        return;
    m_clientFilter = id;
    emit filtersChanged();
    refreshRows(Refresh::newQuery);
    reconcileSelection();
}

void MacNoteListViewModel::setProjectFilter(const std::optional<QUuid>& id)
{
    if (id == m_projectFilter)
        return;
    m_projectFilter = id;
    emit filtersChanged();
    refreshRows(Refresh::newQuery);
    reconcileSelection();
}

void MacNoteListViewModel::chooseClient(const QString& clientID)
{
    setClientFilter(uuidFromText(clientID));
}

void MacNoteListViewModel::chooseProject(const QString& projectID)
{
    setProjectFilter(uuidFromText(projectID));
}

void MacNoteListViewModel::clearFilters()
{
    setClientFilter(std::nullopt);
    setProjectFilter(std::nullopt);
}

QString MacNoteListViewModel::clientFilterTitle() const
{
    // Any stored client, also one without notes; a filter naming none reads as all clients.
    if (m_clientFilter) {
        for (const auto& client : m_clients) {
            if (client->id() == *m_clientFilter)
                return client->displayName();
        }
    }
    return QStringLiteral("All Clients");
}

QString MacNoteListViewModel::projectFilterTitle() const
{
    if (m_projectFilter) {
        for (const auto& project : m_projects) {
            if (project->id() == *m_projectFilter)
                return NoteQueries::projectMenuName(*project);
        }
    }
    return QStringLiteral("All Projects");
}

QVariantList MacNoteListViewModel::clientOptions() const
{
    QVariantList options;
    for (const auto& client : clientsWithNotes()) {
        const bool isSelected = m_clientFilter == client->id();
        options.append(QVariantMap{{QStringLiteral("id"), uuidText(client->id())},
                                   {QStringLiteral("name"), client->displayName()},
                                   {QStringLiteral("symbol"), isSelected ? QStringLiteral("checkmark") : QStringLiteral("briefcase")},
                                   {QStringLiteral("isSelected"), isSelected}});
    }
    return options;
}

QVariantList MacNoteListViewModel::projectOptions() const
{
    QVariantList options;
    for (const auto& project : projectsWithNotes()) {
        const bool isSelected = m_projectFilter == project->id();
        options.append(QVariantMap{{QStringLiteral("id"), uuidText(project->id())},
                                   {QStringLiteral("name"), NoteQueries::projectMenuName(*project)},
                                   {QStringLiteral("symbol"), isSelected ? QStringLiteral("checkmark") : QStringLiteral("folder")},
                                   {QStringLiteral("isSelected"), isSelected}});
    }
    return options;
}

// --- Selection -----------------------------------------------------------------------------

QString MacNoteListViewModel::selectedNoteID() const
{
    return m_selectedID ? uuidText(*m_selectedID) : QString();
}

void MacNoteListViewModel::select(const std::optional<QUuid>& id)
{
    if (id == m_selectedID)
        return;
    m_selectedID = id;
    m_rows.setSelectedNoteID(id);
    emit selectionChanged();
}

void MacNoteListViewModel::selectNote(const QString& noteID)
{
    if (const auto found = note(noteID))
        select(found->id());
}

void MacNoteListViewModel::reconcileSelection()
{
    if (!m_selectedID)
        return;
    for (const NoteListEntry& shown : filteredNotes()) {
        if (shown.id == *m_selectedID)
            return;
    }
    select(std::nullopt);
}

std::shared_ptr<MosswickNote> MacNoteListViewModel::note(const QString& noteID) const
{
    const auto id = uuidFromText(noteID);
    if (!id || !m_context)
        return nullptr;
    // A listed note: its record, from the context (one row read when not in memory).
    const bool listed = std::any_of(m_notes.cbegin(), m_notes.cend(), [&](const NoteListEntry& entry) { return entry.id == *id; });
    if (!listed)
        return nullptr;
    try {
        return m_context->fetch<MosswickNote>(FetchDescriptor().whereEqual(QStringLiteral("id"), *id)).value(0);
    } catch (const StoreError& error) {
        logWarning(error.description());
        return nullptr;
    }
}

// --- Actions -------------------------------------------------------------------------------

void MacNoteListViewModel::commit()
{
    if (!m_context)
        return;
    try {
        m_context->save();
    } catch (const StoreError&) {
        // Dropped without a message; the change stays in the context and goes with the next save.
        reloadNotes();
    }
}

void MacNoteListViewModel::createNote()
{
    if (!m_context)
        return;
    const QDateTime createdAt = Dates::now();
    const QDateTime updatedAt = Dates::now();
    auto created = MosswickNote::make(QUuid::createUuid(), QStringLiteral("Untitled Note"), QString(), createdAt, updatedAt,
                                      {}, false);
    m_context->insert(created);
    commit();
    // Listed once the store has it; selected also when a search or filter hides it.
    if (!note(uuidText(created->id())))
        reloadNotes();
    select(created->id());
}

void MacNoteListViewModel::toggleFavorite(const QString& noteID)
{
    const auto target = note(noteID);
    if (!target)
        return;
    // `updatedAt` stays, so the note keeps its place.
    target->setIsFavorite(!target->isFavorite());
    commit();
}

void MacNoteListViewModel::duplicateNote(const QString& noteID)
{
    const auto source = note(noteID);
    if (!source || !m_context)
        return;
    const QDateTime now = Dates::now();
    auto copy = MosswickNote::make(QUuid::createUuid(), source->title() + QStringLiteral(" (Copy)"), source->content(), now,
                                   now, {}, false);
    copy->setProjectId(source->projectId());
    copy->setProjectName(source->projectName());
    copy->setClientId(source->clientId());
    copy->setClientName(source->clientName());
    copy->setTagsString(source->tags().join(u','));
    m_context->insert(copy);
    commit();
}

void MacNoteListViewModel::deleteNote(const QString& noteID)
{
    const auto target = note(noteID);
    if (!target || !m_context)
        return;
    if (m_selectedID == target->id())
        select(std::nullopt);
    m_context->remove(target);
    commit();
    // Chat and search must no longer find what the note said.
    m_noteService.removeFromIndex(*target);
}

}  // namespace tanvo
