#pragma once

// The state of the Notes section: the notes, clients and projects read from the store, the
// search text and the client and project filters, the rows they leave, the selected note shown
// in the editor, and the actions on notes (create, favourite, duplicate, delete). While it exists
// it creates a note for each app command `macNewNote` and `macPerformQuickNote`.
//
// Record changes are saved at once; a failed save is dropped and the change stays in the data
// context. A deleted note's text leaves the search index with it. Main thread only.
//
// Thousands of notes (or a large store) are read on a worker, as plain values, and listed once
// they are in ("loading" meanwhile); the notes saved while the read runs are put in then. The
// list follows every save of notes in place, from the records the save wrote.

#include "store/DataContext.h"
#include "views/notes/MacNoteListRows.h"

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QUuid>
#include <QVariantList>

#include <memory>
#include <optional>

namespace tanvo {

class AppNotificationCenter;
class Client;
class DataContext;
class MosswickNote;
class NoteService;
class Project;

class MacNoteListViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // Every stored note, whatever the search and filters.
    Q_PROPERTY(int noteCount READ noteCount NOTIFY notesChanged)
    Q_PROPERTY(MacNoteListRows* rows READ rows CONSTANT)
    // "rows", "empty" (no note stored at all), "noMatches", or "loading" while the notes are read.
    Q_PROPERTY(QString listState READ listState NOTIFY listStateChanged)

    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(QString clientFilterTitle READ clientFilterTitle NOTIFY filtersChanged)
    Q_PROPERTY(QString projectFilterTitle READ projectFilterTitle NOTIFY filtersChanged)
    // The clients (projects) at least one note is linked to, each "id", "name", "symbol",
    // "isSelected"; the menu is disabled while its list is empty.
    Q_PROPERTY(QVariantList clientOptions READ clientOptions NOTIFY filtersChanged)
    Q_PROPERTY(QVariantList projectOptions READ projectOptions NOTIFY filtersChanged)
    Q_PROPERTY(bool hasFilter READ hasFilter NOTIFY filtersChanged)

    Q_PROPERTY(QString selectedNoteID READ selectedNoteID NOTIFY selectionChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectionChanged)

public:
    // Over the shared store, note service and notification centre.
    explicit MacNoteListViewModel(QObject* parent = nullptr);
    MacNoteListViewModel(DataContext& context, AppNotificationCenter& center, NoteService& notes,
                         QObject* parent = nullptr);
    ~MacNoteListViewModel() override;

    int noteCount() const { return int(m_notes.size()); }
    MacNoteListRows* rows() { return &m_rows; }
    QString listState() const { return m_listState; }

    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    QString clientFilterTitle() const;
    QString projectFilterTitle() const;
    QVariantList clientOptions() const;
    QVariantList projectOptions() const;
    bool hasFilter() const { return m_clientFilter || m_projectFilter; }
    // An identifier of `clientOptions` (`projectOptions`), or the empty text for all.
    Q_INVOKABLE void chooseClient(const QString& clientID);
    Q_INVOKABLE void chooseProject(const QString& projectID);
    void setClientFilter(const std::optional<QUuid>& id);
    void setProjectFilter(const std::optional<QUuid>& id);
    // Both filters off; the search text stays.
    Q_INVOKABLE void clearFilters();

    QString selectedNoteID() const;
    bool hasSelection() const { return m_selectedID.has_value(); }
    Q_INVOKABLE void selectNote(const QString& noteID);

    // A new "Untitled Note", saved and selected; the search and filters stay as they are.
    Q_INVOKABLE void createNote();
    Q_INVOKABLE void toggleFavorite(const QString& noteID);
    // A copy titled "<title> (Copy)" with the content, links and tags, not a favourite.
    Q_INVOKABLE void duplicateNote(const QString& noteID);
    // Without confirmation; clears the selection when it is the selected note.
    Q_INVOKABLE void deleteNote(const QString& noteID);

    // The notes the list shows, most recently updated first (then by storage order).
    QList<NoteListEntry> filteredNotes() const;
    QList<std::shared_ptr<Client>> clientsWithNotes() const;
    QList<std::shared_ptr<Project>> projectsWithNotes() const;
    // Every note, in list order; none while they are read.
    const QList<NoteListEntry>& notes() const { return m_notes; }
    bool isLoading() const { return m_isLoading; }

signals:
    void notesChanged();
    void listStateChanged();
    void searchTextChanged();
    void filtersChanged();
    void selectionChanged();

private:
    // Reads the notes: on a worker when they are many, else at once through the context.
    void readNotes();
    void notesRead();
    // Every note as the context holds it, read at once.
    void reloadNotes();
    // The notes a save wrote, put in their places.
    void applySaved(const SavedRecords& records);
    void notesReplaced(bool countChanged);
    void reloadClients();
    void reloadProjects();
    enum class Refresh { newQuery, sameQuery };
    void refreshRows(Refresh refresh);
    void reconcileSelection();
    void select(const std::optional<QUuid>& id);
    std::shared_ptr<MosswickNote> note(const QString& noteID) const;
    // Saves; after a failed save the lists are read again so they show what the context holds.
    void commit();

    QPointer<DataContext> m_context;
    AppNotificationCenter& m_center;
    NoteService& m_noteService;
    QList<NoteListEntry> m_notes;
    bool m_isLoading = false;
    // The worker's read: none when the store could not be read.
    QFutureWatcher<std::optional<QList<NoteListEntry>>> m_read;
    // The saves of notes made while the read runs, in order.
    QList<SavedRecords> m_savedWhileReading;
    QList<std::shared_ptr<Client>> m_clients;
    QList<std::shared_ptr<Project>> m_projects;
    MacNoteListRows m_rows;
    QString m_listState = QStringLiteral("empty");
    QString m_searchText;
    std::optional<QUuid> m_clientFilter;
    std::optional<QUuid> m_projectFilter;
    std::optional<QUuid> m_selectedID;
};

}  // namespace tanvo
