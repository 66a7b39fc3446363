/*
 * Describes a note as a list of schema fields and derives its tags, search text, vector category
 * and combined recordings from them. The list fields pass through the PackedLists helpers, so
 * their getters decode a bytes value and their setters encode one. Project and client names are
 * copied into the note when a link is made, so they stay as they were then until something sets
 * them again. Both assign methods also clear the indexed flag and stamp the update time.
 */
#include "models/MosswickNote.h"

#include "models/Client.h"
#include "models/HorizontalSpace.h"
#include "models/PackedLists.h"
#include "models/Project.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "platform/Text.h"

#include <QHash>

namespace tanvo {

const RecordType& MosswickNote::schema()
{
    // The order must follow the Field enum: AudioRecordings has the value 12 and is the thirteenth
    // entry here. A field added in one place needs the same position in the other.
    static const RecordType type{
        QStringLiteral("MosswickNote"),
        {
            uuidField(QStringLiteral("id")),
            textField(QStringLiteral("title")),
            textField(QStringLiteral("content")),
            bytesField(QStringLiteral("richContentData")),
            dateField(QStringLiteral("createdAt")),
            dateField(QStringLiteral("updatedAt")),
            textField(QStringLiteral("tagsString")),
            boolField(QStringLiteral("isFavorite"), false),
            optionalUuidField(QStringLiteral("projectId")),
            textField(QStringLiteral("projectName")),
            optionalUuidField(QStringLiteral("clientId")),
            textField(QStringLiteral("clientName")),
            packedBytesListField(QStringLiteral("audioRecordings"), ExternalStorage),
            packedDoubleListField(QStringLiteral("audioRecordingDurations")),
            textField(QStringLiteral("audioFormat"), QStringLiteral("m4a")),
            bytesField(QStringLiteral("audioData"), ExternalStorage),
            optionalDoubleField(QStringLiteral("audioDuration")),
            packedBytesListField(QStringLiteral("imageData"), ExternalStorage),
            boolField(QStringLiteral("isTranscribed"), false),
            textField(QStringLiteral("transcriptionLanguage")),
            optionalDoubleField(QStringLiteral("transcriptionConfidence")),
            boolField(QStringLiteral("isIndexed"), false),
        },
        {},
        [] { return std::make_shared<MosswickNote>(); }};
    return type;
}

MosswickNote::MosswickNote() : Record(schema()) {}

std::shared_ptr<MosswickNote> MosswickNote::make(const QUuid& id, const QString& title, const QString& content,
                                                 const QDateTime& createdAt, const QDateTime& updatedAt,
                                                 const QStringList& tags, bool isFavorite)
{
    auto note = std::make_shared<MosswickNote>();
    note->setId(id);
    note->setTitle(title);
    note->setContent(content);
    note->setCreatedAt(createdAt);
    note->setUpdatedAt(updatedAt);
    // A comma inside a tag acts as a separator when tags() reads the text back: {"a,b", "c"} is
    // stored as "a,b,c" and comes back as three tags.
    note->setTagsString(tags.join(u','));
    note->setIsFavorite(isFavorite);
    // Stores a packed empty list, which counts as present; std::nullopt would store an invalid
    // value and read back as absent.
    note->setImageData(QList<QByteArray>());
    return note;
}

std::optional<QList<QByteArray>> MosswickNote::audioRecordings() const { return bytesListFromValue(value(AudioRecordings)); }
void MosswickNote::setAudioRecordings(const std::optional<QList<QByteArray>>& value) { setValue(AudioRecordings, valueFromBytesList(value)); }
std::optional<QList<double>> MosswickNote::audioRecordingDurations() const { return doubleListFromValue(value(AudioRecordingDurations)); }
void MosswickNote::setAudioRecordingDurations(const std::optional<QList<double>>& value) { setValue(AudioRecordingDurations, valueFromDoubleList(value)); }
std::optional<QList<QByteArray>> MosswickNote::imageData() const { return bytesListFromValue(value(ImageData)); }
void MosswickNote::setImageData(const std::optional<QList<QByteArray>>& value) { setValue(ImageData, valueFromBytesList(value)); }

QStringList MosswickNote::tags() const
{
    const QString text = tagsString();
    // Without this check an empty text would split into one empty piece, and an untagged note
    // would report a single blank tag.
    if (text.isEmpty())
        return {};
    QStringList result;
    // The pieces are views into the local text, which therefore has to outlive the loop. "a, b,,"
    // gives "a", "b" and two empty tags.
    for (const QStringView piece : QStringView(text).split(u','))
        result.append(trimmedOfHorizontalSpace(piece));
    return result;
}

QString MosswickNote::searchText() const
{
    return searchText(title(), content(), tags(), projectName(), clientName());
}

QString MosswickNote::searchText(const QString& title, const QString& content, const QStringList& tags, const QString& projectName,
                                 const QString& clientName)
{
    // Empty parts keep their separators: title "A" with everything else empty gives "a" followed
    // by four spaces.
    const QStringList parts{title, content, tags.join(u' '), projectName, clientName};
    return Text::lowercased(parts.join(u' '));
}

QString MosswickNote::vectorCategory() const
{
    return QStringLiteral("note:") + uuidText(id());
}

QList<QByteArray> MosswickNote::allAudioRecordings() const
{
    QList<QByteArray> recordings = audioRecordings().value_or(QList<QByteArray>());
    const auto single = audioData();
    // Compares whole byte contents. When the single recording is put in front, the others move up
    // by one, so entry 0 of audioRecordings() is entry 1 here and positions no longer line up with
    // audioRecordingDurations().
    if (single && !recordings.contains(*single))
        recordings.prepend(*single);
    return recordings;
}

void MosswickNote::assignProject(const Project* project)
{
    setProjectId(project ? std::optional(project->id()) : std::nullopt);
    setProjectName(project ? project->name() : QString());
    // A given project overwrites the client link even when it has no client itself; a null project
    // skips this block and leaves the client alone.
    if (project) {
        setClientId(project->clientId());
        setClientName(project->clientName());
    }
    // The project name is part of searchText(), so text indexed earlier no longer matches the
    // note.
    setIsIndexed(false);
    setUpdatedAt(Dates::now());
}

void MosswickNote::assignClient(const Client* client)
{
    setClientId(client ? std::optional(client->id()) : std::nullopt);
    setClientName(client ? client->displayName() : QString());
    setIsIndexed(false);
    setUpdatedAt(Dates::now());
}

size_t qHash(const MosswickNote& note, size_t seed)
{
    // Hashes the id alone because operator== compares nothing else, and equal notes must have
    // equal hashes.
    return qHash(note.id(), seed);
}

}  // namespace tanvo
