#pragma once

// The persisted record of a stand-alone note: title and body, comma-separated tags, a favourite
// flag, an optional link to one project and one client (their names copied in), and fields for
// recordings, images, rich text and transcription state that are stored and read back as they
// are. Two note handles are equal when their `id`s are, whatever else they hold.

#include "models/Record.h"
#include "models/StoredText.h"

#include <memory>
#include <optional>

namespace tanvo {

class Client;
class Project;

class MosswickNote : public Record {
public:
    enum Field {
        Id, Title, Content, RichContentData, CreatedAt, UpdatedAt, TagsString, IsFavorite, ProjectId, ProjectName,
        ClientId, ClientName, AudioRecordings, AudioRecordingDurations, AudioFormat, AudioData, AudioDuration,
        ImageData, IsTranscribed, TranscriptionLanguage, TranscriptionConfidence, IsIndexed,
    };

    static const RecordType& schema();

    // Defaults: empty texts, audio format "m4a", empty recording, duration and image lists
    // (present), nothing linked, not transcribed, not indexed.
    MosswickNote();
    // The designated initializer: defaults, then `id`, `title`, `content`, `createdAt`,
    // `updatedAt`, `tagsString` (the tags joined by "," with nothing added), `isFavorite`, and an
    // empty image list. Not inserted anywhere.
    static std::shared_ptr<MosswickNote> make(const QUuid& id, const QString& title, const QString& content,
                                              const QDateTime& createdAt, const QDateTime& updatedAt,
                                              const QStringList& tags, bool isFavorite);

    QUuid id() const { return uuidValue(Id); }
    void setId(const QUuid& value) { setValue(Id, value); }
    QString title() const { return textValue(Title); }
    void setTitle(const QString& value) { setValue(Title, storedText(value)); }
    QString content() const { return textValue(Content); }
    void setContent(const QString& value) { setValue(Content, storedText(value)); }
    std::optional<QByteArray> richContentData() const { return bytesValue(RichContentData); }
    void setRichContentData(const std::optional<QByteArray>& value) { setOptional(RichContentData, value); }
    QDateTime createdAt() const { return dateValue(CreatedAt); }
    void setCreatedAt(const QDateTime& value) { setValue(CreatedAt, value); }
    QDateTime updatedAt() const { return dateValue(UpdatedAt); }
    void setUpdatedAt(const QDateTime& value) { setValue(UpdatedAt, value); }
    QString tagsString() const { return textValue(TagsString); }
    void setTagsString(const QString& value) { setValue(TagsString, storedText(value)); }
    bool isFavorite() const { return boolValue(IsFavorite); }
    void setIsFavorite(bool value) { setValue(IsFavorite, value); }
    std::optional<QUuid> projectId() const { return optionalUuidValue(ProjectId); }
    void setProjectId(const std::optional<QUuid>& value) { setOptional(ProjectId, value); }
    QString projectName() const { return textValue(ProjectName); }
    void setProjectName(const QString& value) { setValue(ProjectName, storedText(value)); }
    std::optional<QUuid> clientId() const { return optionalUuidValue(ClientId); }
    void setClientId(const std::optional<QUuid>& value) { setOptional(ClientId, value); }
    QString clientName() const { return textValue(ClientName); }
    void setClientName(const QString& value) { setValue(ClientName, storedText(value)); }
    // Voice recordings, one byte block each (external storage), and their durations in seconds.
    std::optional<QList<QByteArray>> audioRecordings() const;
    void setAudioRecordings(const std::optional<QList<QByteArray>>& value);
    std::optional<QList<double>> audioRecordingDurations() const;
    void setAudioRecordingDurations(const std::optional<QList<double>>& value);
    QString audioFormat() const { return textValue(AudioFormat); }
    void setAudioFormat(const QString& value) { setValue(AudioFormat, storedText(value)); }
    std::optional<QByteArray> audioData() const { return bytesValue(AudioData); }
    void setAudioData(const std::optional<QByteArray>& value) { setOptional(AudioData, value); }
    std::optional<double> audioDuration() const { return optionalDoubleValue(AudioDuration); }
    void setAudioDuration(const std::optional<double>& value) { setOptional(AudioDuration, value); }
    std::optional<QList<QByteArray>> imageData() const;
    void setImageData(const std::optional<QList<QByteArray>>& value);
    bool isTranscribed() const { return boolValue(IsTranscribed); }
    void setIsTranscribed(bool value) { setValue(IsTranscribed, value); }
    QString transcriptionLanguage() const { return textValue(TranscriptionLanguage); }
    void setTranscriptionLanguage(const QString& value) { setValue(TranscriptionLanguage, storedText(value)); }
    std::optional<double> transcriptionConfidence() const { return optionalDoubleValue(TranscriptionConfidence); }
    void setTranscriptionConfidence(const std::optional<double>& value) { setOptional(TranscriptionConfidence, value); }
    bool isIndexed() const { return boolValue(IsIndexed); }
    void setIsIndexed(bool value) { setValue(IsIndexed, value); }

    // Empty for an empty `tagsString`; otherwise every piece between commas (empty ones kept),
    // trimmed of spaces and tabs (line breaks kept).
    QStringList tags() const;
    // Title, content, the tags joined by spaces, project name and client name, one space
    // between each two, lower-cased.
    QString searchText() const;
    // The same of a note's values held apart from its record (a list's entry).
    static QString searchText(const QString& title, const QString& content, const QStringList& tags, const QString& projectName,
                              const QString& clientName);
    // "note:" + the upper-case UUID text: the category of the note's vector documents.
    QString vectorCategory() const;
    // The recordings, with `audioData` in front when present and not already among them.
    QList<QByteArray> allAudioRecordings() const;

    // Links the note to a project (its id, name, and its client link, which may be none), or
    // with nullptr clears the project link and keeps the client link. Clears `isIndexed` and
    // sets `updatedAt`. Does not save.
    void assignProject(const Project* project);
    // Links the note to a client (its id and display name), or with nullptr clears the client
    // link. The project link is never touched. Clears `isIndexed` and sets `updatedAt`.
    void assignClient(const Client* client);

    friend bool operator==(const MosswickNote& a, const MosswickNote& b) { return a.id() == b.id(); }
};

size_t qHash(const MosswickNote& note, size_t seed = 0);

}  // namespace tanvo
