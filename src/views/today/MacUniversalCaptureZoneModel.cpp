/*
 * Takes one dropped or picked file, decides whether it is media or a document, and hands it to the
 * capture service or to the document index. `startIntake` checks the path and launches one of two
 * coroutines, `importMedia` or `importDocument`, which announce their end with `importFinished` if
 * the model still exists. What the view reads is computed on each call from `m_mode`, which
 * selects the service to ask, so changes in either service are passed on as the single signal
 * `stateChanged`. The capture service is shared, so an import begun elsewhere also switches the
 * zone to media.
 */
#include "views/today/MacUniversalCaptureZoneModel.h"

#include "audio/OffMainThread.h"
#include "integrations/search/MacPDFIndexService.h"
#include "integrations/search/MacUniversalCaptureService.h"
#include "models/Meeting.h"
#include "platform/AppNotificationCenter.h"
#include "platform/DomainError.h"
#include "platform/Ids.h"
#include "platform/Log.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "views/today/TodayTasks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

namespace tanvo {

using Phase = MacUniversalCaptureService::Phase;

namespace {

const QString component = QStringLiteral("Universal capture");

void warn(const QString& message)
{
    // The intake's own lines name themselves: "⚠️ Universal capture: ...".
    Log::write(QStringLiteral("⚠️"), component, message);
}

// Idle, complete and failed all count as not in progress.
bool isInProgress(Phase::Kind kind)
{
    return kind == Phase::Kind::loading || kind == Phase::Kind::transcribing || kind == Phase::Kind::analysing;
}

// The MIME types whose files the document index reads (text/* covers plain text, Markdown and
// HTML, which inherit from text/plain).
bool isDocumentType(const QMimeType& type)
{
    static const QStringList documentTypes{
        QStringLiteral("application/pdf"),
        QStringLiteral("application/rtf"),
        QStringLiteral("text/rtf"),
        QStringLiteral("application/msword"),
        QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document"),
        QStringLiteral("text/plain"),
    };
    for (const QString& name : documentTypes) {
        if (type.inherits(name))
            return true;
    }
    return false;
}

}  // namespace

// The empty staging root makes `importMedia` stage its copies under the system's temporary folder.
MacUniversalCaptureZoneModel::MacUniversalCaptureZoneModel(QObject* parent)
    : MacUniversalCaptureZoneModel(&DataController::shared().mainContext(), MacUniversalCaptureService::shared(),
                                   MacPDFIndexService::shared(), AppNotificationCenter::shared(), QString(), parent)
{
}

MacUniversalCaptureZoneModel::MacUniversalCaptureZoneModel(DataContext* context, MacUniversalCaptureService& capture,
                                                           MacPDFIndexService& documents, AppNotificationCenter& center,
                                                           QString stagingRoot, QObject* parent)
    : QObject(parent), m_context(context), m_capture(capture), m_documents(documents), m_center(center),
      m_stagingRoot(std::move(stagingRoot))
{
    // A document still being indexed when media takes over is not cancelled. It goes on to write
    // its outcome into the document fields, but the getters skip those while `m_mode` is media.
    connect(&m_capture, &MacUniversalCaptureService::phaseChanged, this, [this] {
        // A media import that starts (here or anywhere) is what the zone shows from then on.
        if (isInProgress(m_capture.phase().kind) && m_mode != Kind::media) {
            m_mode = Kind::media;
            m_documentPhase = DocumentPhase::idle;
        }
        emit stateChanged();
    });
    connect(&m_capture, &MacUniversalCaptureService::progressChanged, this, &MacUniversalCaptureZoneModel::stateChanged);
    connect(&m_capture, &MacUniversalCaptureService::lastErrorChanged, this, &MacUniversalCaptureZoneModel::stateChanged);
    connect(&m_documents, &MacPDFIndexService::indexingProgressChanged, this, &MacUniversalCaptureZoneModel::stateChanged);
    connect(&m_documents, &MacPDFIndexService::statusMessageChanged, this, &MacUniversalCaptureZoneModel::stateChanged);
}

MacUniversalCaptureZoneModel::~MacUniversalCaptureZoneModel() = default;

QString MacUniversalCaptureZoneModel::content() const
{
    // A failed document falls through to the drop area, so another file can be dropped while
    // `errorText` still gives the reason.
    if (m_mode == Kind::document) {
        switch (m_documentPhase) {
        case DocumentPhase::indexing: return QStringLiteral("progress");
        case DocumentPhase::complete: return QStringLiteral("result");
        case DocumentPhase::idle:
        case DocumentPhase::failed: break;
        }
        return QStringLiteral("dropArea");
    }
    const Phase::Kind kind = m_capture.phase().kind;
    if (isInProgress(kind))
        return QStringLiteral("progress");
    if (kind == Phase::Kind::complete)
        return QStringLiteral("result");
    // Reached for idle and failed alike; a failure is told by `errorText`, not by a content state
    // of its own.
    return QStringLiteral("dropArea");
}

QString MacUniversalCaptureZoneModel::phaseLabel() const
{
    if (m_mode == Kind::document) {
        // The index's own message wins; the fixed text fills in while that message is empty.
        const QString status = m_documents.statusMessage();
        return status.isEmpty() ? QStringLiteral("Reading document…") : status;
    }
    switch (m_capture.phase().kind) {
    case Phase::Kind::loading: return QStringLiteral("Loading audio…");
    case Phase::Kind::transcribing: return QStringLiteral("Transcribing & diarizing…");
    case Phase::Kind::analysing: return QStringLiteral("Analysing meeting…");
    case Phase::Kind::idle:
    case Phase::Kind::complete:
    case Phase::Kind::failed: break;
    }
    return QString();
}

double MacUniversalCaptureZoneModel::progress() const
{
    return m_mode == Kind::document ? m_documents.indexingProgress() : m_capture.progress();
}

QString MacUniversalCaptureZoneModel::percentText() const
{
    const double percent = progress() * 100.0;
    // Truncated, not rounded, so 100% does not show early: 0.999 gives 99.9 and reads "99%".
    // Infinity and NaN have no defined conversion to an integer and read "0%".
    return QString::number(std::isfinite(percent) ? qint64(std::trunc(percent)) : 0) + u'%';
}

QString MacUniversalCaptureZoneModel::errorText() const
{
    // An intake error hides the errors of both modes until a later file passes the checks in
    // `startIntake` or the result is dismissed.
    if (!m_intakeError.isEmpty())
        return m_intakeError;
    if (m_mode == Kind::document)
        return m_documentPhase == DocumentPhase::failed ? m_documentError : QString();
    return m_capture.lastError().value_or(QString());
}

QString MacUniversalCaptureZoneModel::resultTitle() const
{
    return m_mode == Kind::document ? QStringLiteral("Indexed") : QStringLiteral("Imported");
}

QString MacUniversalCaptureZoneModel::resultSubtitle() const
{
    // The title is the file's base name until the index returns a record, whose title then
    // replaces it.
    if (m_mode == Kind::document)
        return QStringLiteral("“") + m_documentTitle + QStringLiteral("” is ready for chat and search.");
    return QStringLiteral("Your audio is transcribed and analysed.");
}

bool MacUniversalCaptureZoneModel::canOpenResult() const
{
    // Only a finished media import has a meeting to open; an indexed document has none.
    return m_mode == Kind::media && m_capture.phase().kind == Phase::Kind::complete;
}

QStringList MacUniversalCaptureZoneModel::pickerNameFilters() const
{
    QStringList media;
    for (const QString& extension : MacUniversalCaptureService::supportedExtensions())
        media.append(QStringLiteral("*.") + extension);
    // `value(0)` gives an empty string if the index lists no types, where indexing the list
    // directly would be out of range.
    return {QStringLiteral("Audio and video (") + media.join(u' ') + u')', MacPDFIndexService::supportedContentTypes().value(0)};
}

MacUniversalCaptureZoneModel::Kind MacUniversalCaptureZoneModel::kindOfFile(const QString& path)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    if (type.name().startsWith(u"audio/") || type.name().startsWith(u"video/"))
        return Kind::media;
    // A type that is neither audio, video nor a known document goes to the media import, whose
    // refusal then tells the user why.
    return isDocumentType(type) ? Kind::document : Kind::media;
}

QString MacUniversalCaptureZoneModel::stagingExtension(const QString& path)
{
    // Only the part after the last dot: "talk.v2.m4a" gives "m4a". The case is kept as in the
    // file's name.
    const QString own = QFileInfo(path).suffix();
    if (!own.isEmpty())
        return own;
    // Without a suffix the name says nothing, so the type is judged by the file's content alone.
    const QString preferred = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchContent).preferredSuffix();
    return preferred.isEmpty() ? QStringLiteral("audio") : preferred;
}

QString MacUniversalCaptureZoneModel::stagedFileName(const QString& path, const QString& extension)
{
    // Everything before the last dot, so "talk.v2.m4a" keeps "talk.v2". A file called just ".m4a"
    // has an empty base name and becomes "Imported recording.m4a".
    QString base = QFileInfo(path).completeBaseName();
    if (base.isEmpty())
        base = QStringLiteral("Imported recording");
    return base + u'.' + extension;
}

// The log line and the message for the user are separate: the log may carry the full path, while
// the message names only the file.
void MacUniversalCaptureZoneModel::failIntake(const QString& logLine, const QString& message)
{
    warn(logLine);
    m_intakeError = message;
    emit stateChanged();
}

bool MacUniversalCaptureZoneModel::handleDrop(const QList<QUrl>& locations)
{
    if (locations.isEmpty() || !acceptsDrops())
        return false;
    // Only the first dropped item is imported.
    const QUrl& first = locations.first();
    // A web address, for example, has no path on disk to import. Unlike an empty or unaccepted
    // drop, this refusal is shown to the user.
    if (!first.isLocalFile()) {
        failIntake(QStringLiteral("dropped item has no usable type identifier"),
                   QStringLiteral("Only files on this computer can be imported."));
        return false;
    }
    return startIntake(first.toLocalFile(), true);
}

void MacUniversalCaptureZoneModel::pickFile(const QUrl& location)
{
    if (!location.isLocalFile() || !acceptsDrops())
        return;
    // A picked file is imported from where it lies; only dropped ones are copied to a staging
    // folder first.
    startIntake(location.toLocalFile(), false);
}

// Returns true once an import has been launched, not when it has succeeded; the outcome arrives
// later through the state and `importFinished`.
bool MacUniversalCaptureZoneModel::startIntake(const QString& path, bool staged)
{
    const QFileInfo file(path);
    // Folders are tested first because a folder also passes the `exists` check below.
    if (file.isDir()) {
        failIntake(QStringLiteral("dropped item is a folder: ") + path,
                   QStringLiteral("“") + file.fileName() + QStringLiteral("” is a folder. Drop an audio, video or document file."));
        return false;
    }
    if (!file.exists()) {
        failIntake(QStringLiteral("dropped file is missing: ") + path,
                   QStringLiteral("“") + file.fileName() + QStringLiteral("” could not be found."));
        return false;
    }
    m_intakeError.clear();
    // The returned tasks are not kept. A QCoro task runs at once up to its first suspension and
    // then continues on its own, so `m_mode` is already set when `stateChanged` is emitted below.
    if (kindOfFile(path) == Kind::document)
        importDocument(path);
    else
        importMedia(path, staged);
    emit stateChanged();
    return true;
}

// The path is taken by value because the coroutine outlives its caller's string. The model may be
// destroyed during any `co_await`, so `self` is checked after each one before a member is touched.
QCoro::Task<void> MacUniversalCaptureZoneModel::importMedia(QString path, bool staged)
{
    QPointer<MacUniversalCaptureZoneModel> self(this);
    m_mode = Kind::media;
    m_documentPhase = DocumentPhase::idle;
    QString importPath = path;
    std::unique_ptr<QTemporaryDir> staging;
    const QString extension = stagingExtension(path);
    // A file the import refuses by its extension is not copied first: the refusal says why.
    if (staged && MacUniversalCaptureService::supportedExtensions().contains(extension.toLower())) {
        // A folder of its own with a name nobody can guess, removed when the import returns.
        // (An unusable TMPDIR makes the temporary path empty: then nothing is staged at all.)
        const QString root = m_stagingRoot.isEmpty() ? QDir::tempPath() : m_stagingRoot;
        if (!root.isEmpty())
            staging = std::make_unique<QTemporaryDir>(root + QStringLiteral("/UniversalCaptureDrops-XXXXXX"));
        // An empty destination stands for a folder that could not be made; the worker turns it
        // into an error text, so both kinds of failure take the same path below.
        const QString destination = staging && staging->isValid() ? staging->filePath(stagedFileName(path, extension)) : QString();
        // The lambda captures only copies of the two paths, never `this`, so the copying can
        // finish after the model is gone.
        auto copying = runOffMainThread([path, destination]() -> QString {
            if (destination.isEmpty())
                return QStringLiteral("The staging folder could not be created.");
            QFile source(path);
            if (!source.copy(destination))
                return source.errorString();
            return QString();
        });
        const QString copyError = co_await std::move(copying);
        if (!self)
            co_return;
        if (!copyError.isEmpty()) {
            failIntake(QStringLiteral("failed to stage dropped file: ") + copyError,
                       QStringLiteral("“") + QFileInfo(path).fileName() + QStringLiteral("” couldn’t be copied for import: ") + copyError);
            emit importFinished();
            co_return;
        }
        importPath = destination;
    }
    m_capture.setModelContext(m_context);
    const std::optional<DomainError> failure = co_await failureOf(m_capture.importMediaFile(importPath));
    // The staged copy must last until the import has returned, since `importPath` points into this
    // folder. Releasing it before the check of `self` removes it even when the model is gone;
    // without staging this does nothing.
    staging.reset();
    if (!self)
        co_return;
    if (failure) {
        warn(QStringLiteral("import failed: ") + failure->description());
        // A refusal before the import began (no store yet) publishes no phase: say it here.
        if (m_capture.phase().kind != Phase::Kind::failed) {
            m_intakeError = failure->description();
            emit stateChanged();
        }
    }
    emit importFinished();
}

// Emits at once, so the title and error text that belong to a phase must be set before this call,
// as `importDocument` does.
void MacUniversalCaptureZoneModel::setDocumentPhase(DocumentPhase phase)
{
    m_documentPhase = phase;
    emit stateChanged();
}

QCoro::Task<void> MacUniversalCaptureZoneModel::importDocument(QString path)
{
    QPointer<MacUniversalCaptureZoneModel> self(this);
    const QString fileName = QFileInfo(path).fileName();
    m_mode = Kind::document;
    m_documentTitle = QFileInfo(path).completeBaseName();
    m_documentError.clear();
    setDocumentPhase(DocumentPhase::indexing);
    // The index reads the file itself, on a worker and bounded in size.
    std::optional<MacIndexedPDFMetadata> record;
    // Each run passes a fresh identifier, also for a file indexed before. `record` lives in the
    // coroutine's frame, so the pointer to it stays valid while the task is suspended.
    std::optional<DomainError> failure =
        co_await failureOf(storeInto(m_documents.indexDocument(path, uuidText(QUuid::createUuid())), &record));
    if (!self)
        co_return;
    if (failure) {
        warn(QStringLiteral("document import failed: ") + failure->description());
        m_documentError = QStringLiteral("Couldn’t index “") + fileName + QStringLiteral("”: ") + failure->description();
        setDocumentPhase(DocumentPhase::failed);
    } else {
        // Without a record the base name set at the start stays as the title.
        if (record)
            m_documentTitle = record->title;
        setDocumentPhase(DocumentPhase::complete);
    }
    emit importFinished();
}

void MacUniversalCaptureZoneModel::openMeeting()
{
    // The meeting's identifier is read only in the complete phase. Opening changes no state here,
    // so the result stays until it is dismissed.
    if (!canOpenResult())
        return;
    m_center.post(QString::fromLatin1(AppNotificationCenter::macNavigateToMeeting),
                  {{QString::fromLatin1(AppNotificationCenter::meetingIDKey), uuidText(m_capture.phase().meetingId)}});
}

void MacUniversalCaptureZoneModel::dismissResult()
{
    m_intakeError.clear();
    // Dismissing a document leaves the shared capture service alone; what shows next follows that
    // service's phase, as the mode is media again.
    if (m_mode == Kind::document) {
        m_mode = Kind::media;
        m_documentPhase = DocumentPhase::idle;
        emit stateChanged();
        return;
    }
    // This resets the shared service, so whatever else follows its phase sees the change too.
    m_capture.reset();
    emit stateChanged();
}

}  // namespace tanvo
