#pragma once

// Imports an audio or video file as a meeting: stores the file's bytes on a new meeting,
// transcribes and diarizes it through the offline speech service, stores the transcript and
// speaker turns, and runs the meeting analysis, publishing a phase and a progress fraction on
// the way.
//
// Main thread only; the speech service decodes and recognises on its workers.

#include "audio/SpeechResults.h"
#include "platform/DomainError.h"
#include "store/DataContext.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace tanvo {

class Meeting;

// The errors the import raises itself (the description is the user-facing text).
class MacMediaImportError : public DomainError {
public:
    enum Code { unsupportedExtension = 1, notReady };
    static MacMediaImportError unsupported(const QString& extension);
    static MacMediaImportError notReadyError();
    Code errorCode() const { return static_cast<Code>(code()); }
    const QString& extension() const { return m_extension; }

private:
    MacMediaImportError(Code code, QString description, QString extension);
    QString m_extension;
};

class MacUniversalCaptureService : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString phaseName READ phaseName NOTIFY phaseChanged)
    Q_PROPERTY(QString phaseMessage READ phaseMessage NOTIFY phaseChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString lastError READ lastErrorText NOTIFY lastErrorChanged)
    Q_PROPERTY(QString lastImportedMeetingID READ lastImportedMeetingText NOTIFY lastImportedMeetingIDChanged)

public:
    struct Phase {
        enum class Kind { idle, loading, transcribing, analysing, complete, failed };
        Kind kind = Kind::idle;
        QUuid meetingId;  // complete
        QString message;  // failed
        static Phase idle() { return {}; }
        static Phase of(Kind kind) { return {kind, {}, {}}; }
        static Phase complete(const QUuid& id) { return {Kind::complete, id, {}}; }
        static Phase failed(const QString& message) { return {Kind::failed, {}, message}; }
        bool operator==(const Phase& other) const = default;
    };

    // Turns the file at a path into a transcript and speaker turns.
    using Transcriber = std::function<QCoro::Task<FileTranscriptionResult>(QString path)>;
    // Analyses the stored meeting (the extraction pipeline, given the service's data context).
    using Analyser = std::function<QCoro::Task<void>(std::shared_ptr<Meeting> meeting, DataContext* context)>;

    // "m4a", "mp3", "wav", "aiff", "aac", "caf", "mp4", "mov".
    static const QStringList& supportedExtensions();

    // By default the shared speech service transcribes (one mixed channel, diarized by
    // clustering) and the shared meeting service analyses.
    explicit MacUniversalCaptureService(Transcriber transcriber = {}, Analyser analyser = {}, QObject* parent = nullptr);
    ~MacUniversalCaptureService() override;

    static MacUniversalCaptureService& shared();

    const Phase& phase() const { return m_phase; }
    QString phaseName() const;
    QString phaseMessage() const { return m_phase.message; }
    double progress() const { return m_progress; }
    std::optional<QString> lastError() const { return m_lastError; }
    std::optional<QUuid> lastImportedMeetingID() const { return m_lastImportedMeetingID; }

    DataContext* modelContext() const { return m_modelContext; }
    void setModelContext(DataContext* context) { m_modelContext = context; }

    Q_INVOKABLE void reset();
    // Imports the file. Throws MacMediaImportError, a DomainError of domain "FileSystem" when the
    // file cannot be read, or the transcriber's error. Every failure after the start of an
    // accepted import ends in the failed phase with its message.
    QCoro::Task<std::shared_ptr<Meeting>> importMediaFile(QString path);

    // The file name without its extension, "_" and "-" as spaces, trimmed; "Imported recording"
    // when nothing is left.
    static QString meetingTitle(const QString& fileName);

signals:
    void phaseChanged();
    void progressChanged();
    void lastErrorChanged();
    void lastImportedMeetingIDChanged();

private:
    void update(const Phase& phase, double progress);
    QString lastErrorText() const { return m_lastError.value_or(QString()); }
    QString lastImportedMeetingText() const;

    Transcriber m_transcriber;
    Analyser m_analyser;
    QPointer<DataContext> m_modelContext;
    Phase m_phase;
    double m_progress = 0;
    std::optional<QString> m_lastError;
    std::optional<QUuid> m_lastImportedMeetingID;
};

}  // namespace tanvo
