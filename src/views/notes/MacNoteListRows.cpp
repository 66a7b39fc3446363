/*
 * Turns notes into plain value entries and serves them to the list view as rows.
 * `NoteListEntry::of` makes an entry from a record; `readSaved` fills temporary records straight
 * from the store file, passes them through `of` and sorts the result with `listsBefore`.
 * `MacNoteListRows` answers each role from its entries through `NotePresentation` and keeps the
 * selected id apart from them, so a change of selection touches no entry.
 */
#include "views/notes/MacNoteListRows.h"

#include "models/MosswickNote.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "store/StoreFileReader.h"
#include "views/notes/NotePresentation.h"

#include <QHash>

#include <algorithm>

namespace tanvo {

// The entry copies the values and keeps no pointer to the record. A field added here must also be
// read in `readSaved`, or entries made there carry its default.
NoteListEntry NoteListEntry::of(const MosswickNote& note)
{
    NoteListEntry entry;
    entry.id = note.id();
    entry.title = note.title();
    entry.content = note.content();
    entry.isFavorite = note.isFavorite();
    // Only the presence of recordings is kept, not their bytes.
    entry.hasRecording = !note.allAudioRecordings().isEmpty();
    entry.updatedAt = note.updatedAt();
    entry.audioDuration = note.audioDuration();
    entry.clientName = note.clientName();
    entry.projectName = note.projectName();
    entry.tags = note.tags();
    entry.clientId = note.clientId();
    entry.projectId = note.projectId();
    entry.rowId = note.rowId();
    return entry;
}

QList<NoteListEntry> NoteListEntry::readSaved(StoreFileReader& reader)
{
    const RecordType& type = MosswickNote::schema();
    // Every field `of` reads; the recordings, stored apart, are read from where they are.
    static const QStringList fields{QStringLiteral("id"),          QStringLiteral("title"),       QStringLiteral("content"),
                                    QStringLiteral("isFavorite"),  QStringLiteral("updatedAt"),   QStringLiteral("audioDuration"),
                                    QStringLiteral("clientName"),  QStringLiteral("projectName"), QStringLiteral("tagsString"),
                                    QStringLiteral("clientId"),    QStringLiteral("projectId")};
    // Runs parallel to `fields`: position 3 is `isFavorite` in both, so `row.value(3)` goes to
    // `indexes[3]`. Both loops must keep this order.
    QList<int> indexes;
    for (const QString& field : fields)
        indexes.append(type.fieldIndex(field));
    // Records of no context, filled with the stored values: the entries are made by the same
    // code as those of the records the context holds.
    QList<std::shared_ptr<MosswickNote>> notes;
    // Plain pointers are enough because `notes` owns the records for the whole read; growing that
    // list moves the shared pointers, not the notes.
    QHash<qint64, MosswickNote*> byRow;
    // The rows and the recordings are read in separate passes. One snapshot keeps a write between
    // them from pairing a note with recordings of another state.
    reader.inOneSnapshot([&] {
        reader.forEachRow(type, fields, [&](const StoreFileReader::Row& row) {
            auto note = std::make_shared<MosswickNote>();
            for (int i = 0; i < indexes.size(); ++i)
                note->setValue(indexes[i], row.value(i));
            note->setRowId(row.rowId());
            // Must come before the move below, which leaves `note` null.
            byRow.insert(row.rowId(), note.get());
            notes.append(std::move(note));
            return true;
        });
        for (const int field : {int(MosswickNote::AudioRecordings), int(MosswickNote::AudioData)}) {
            reader.forEachExternalValue(type, type.fields[field].name, [&](qint64 rowId, const QByteArray& bytes) {
                // A value whose row was not read in the first pass finds a null pointer and is
                // skipped.
                if (MosswickNote* note = byRow.value(rowId))
                    note->setValue(field, bytes);
                return true;
            });
        }
    });
    QList<NoteListEntry> entries;
    entries.reserve(notes.size());
    for (const auto& note : std::as_const(notes))
        entries.append(of(*note));
    std::sort(entries.begin(), entries.end(), &NoteListEntry::listsBefore);
    return entries;
}

// Newest first; equal times fall back to the lower row id, so the order does not vary between
// sorts. With times 10:00, 10:05 and 10:05 and row ids 1, 7 and 4, the rows come out as 4, 7, 1.
bool NoteListEntry::listsBefore(const NoteListEntry& left, const NoteListEntry& right)
{
    if (left.updatedAt != right.updatedAt)
        return left.updatedAt > right.updatedAt;
    return left.rowId < right.rowId;
}

QString NoteListEntry::searchText() const
{
    // Shares the record's own text builder, so searching entries and searching records match the
    // same words.
    return MosswickNote::searchText(title, content, tags, projectName, clientName);
}

QString NoteListEntry::key() const
{
    return uuidText(id);
}

bool NoteListEntry::sameContent(const NoteListEntry& other) const
{
    return *this == other;
}

MacNoteListRows::MacNoteListRows(QObject* parent) : KeyedListModel(parent) {}

QHash<int, QByteArray> MacNoteListRows::roleNames() const
{
    // The view's delegates bind to these names as text; renaming one here breaks them without a
    // compile error.
    return {
        {NoteIDRole, "noteID"},
        {TitleRole, "title"},
        {PreviewRole, "preview"},
        {IsFavoriteRole, "isFavorite"},
        {HasRecordingRole, "hasRecording"},
        {RelativeDateRole, "relativeDate"},
        {DurationTextRole, "durationText"},
        {ClientNameRole, "clientName"},
        {ProjectNameRole, "projectName"},
        {TagsRole, "tags"},
        {IsSelectedRole, "isSelected"},
        {FavoriteActionTitleRole, "favoriteActionTitle"},
        {FavoriteActionSymbolRole, "favoriteActionSymbol"},
    };
}

QVariant MacNoteListRows::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const NoteListEntry& note = m_entries[index.row()];
    switch (role) {
    case NoteIDRole: return uuidText(note.id);
    case TitleRole: return NotePresentation::rowTitle(note.title);
    case PreviewRole: return NotePresentation::previewText(note.content);
    case IsFavoriteRole: return note.isFavorite;
    case HasRecordingRole: return note.hasRecording;
    // Worked out against the clock at each read, so a shown text such as a relative day grows old
    // until the view asks for the row again.
    case RelativeDateRole: return NotePresentation::relativeDateText(note.updatedAt, Dates::now(), m_calendar);
    case DurationTextRole: return NotePresentation::durationText(note.audioDuration);
    case ClientNameRole: return note.clientName;
    case ProjectNameRole: return note.projectName;
    case TagsRole: return NotePresentation::shownTags(note.tags);
    // With nothing selected the optional is empty and equals no id, so no row is marked.
    case IsSelectedRole: return m_selectedID == note.id;
    // Names what a click would do, not the present state: a favorite note offers "Unfavorite" and
    // the slashed star.
    case FavoriteActionTitleRole: return note.isFavorite ? QStringLiteral("Unfavorite") : QStringLiteral("Favorite");
    case FavoriteActionSymbolRole: return note.isFavorite ? QStringLiteral("star.slash") : QStringLiteral("star");
    default: return {};
    }
}

// Gives -1 for a note that is not in the list; `noteRowChanged` relies on that to emit nothing.
int MacNoteListRows::rowOfNote(const QUuid& id) const
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].id == id)
            return int(i);
    }
    return -1;
}

void MacNoteListRows::noteRowChanged(const std::optional<QUuid>& id, const QList<int>& roles)
{
    if (!id)
        return;
    if (const int row = rowOfNote(*id); row >= 0)
        emit dataChanged(index(row), index(row), roles);
}

// An id that is not in the list is still kept, so its row shows as selected if it appears later.
void MacNoteListRows::setSelectedNoteID(const std::optional<QUuid>& id)
{
    if (id == m_selectedID)
        return;
    // The new id is in place before either signal, because the view may call `data` during the
    // emit. Going from A to B, row A then reads false and row B true, and no other row is
    // refreshed.
    const auto previous = std::exchange(m_selectedID, id);
    noteRowChanged(previous, {IsSelectedRole});
    noteRowChanged(m_selectedID, {IsSelectedRole});
}

}  // namespace tanvo
