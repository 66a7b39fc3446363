#pragma once

// The drop-to-import zone of the Today view: what it shows (the drop area, an import's progress,
// or its result) and the intake of a dropped or picked file.
//
// A file is typed by its content and name (QMimeDatabase). Audio and video go to the media
// import (`MacUniversalCaptureService`), which makes a transcribed and analysed meeting of it;
// PDF, Word, RTF and text documents go to the document index (`MacPDFIndexService`); anything
// else goes to the media import too, which refuses it with its reason. A dropped file is copied
// into a private staging folder of its own first, which is removed when the import returns; a
// picked file is imported where it lies.
//
// The zone keeps no state of a media import: it follows the capture service's published phase,
// progress and error, so it shows the import the service runs or last finished. A document
// import it started is followed through the index service's progress. A drop or pick that
// cannot start an import (not a local file, a folder, a copy that fails) says why in the zone's
// error line, logs it, and leaves the zone ready for the next file. Main thread only.

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tanvo {

class AppNotificationCenter;
class DataContext;
class MacPDFIndexService;
class MacUniversalCaptureService;

class MacUniversalCaptureZoneModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // "dropArea", "progress" or "result".
    Q_PROPERTY(QString content READ content NOTIFY stateChanged)
    Q_PROPERTY(bool acceptsDrops READ acceptsDrops NOTIFY stateChanged)
    Q_PROPERTY(QString phaseLabel READ phaseLabel NOTIFY stateChanged)
    Q_PROPERTY(double progress READ progress NOTIFY stateChanged)
    Q_PROPERTY(QString percentText READ percentText NOTIFY stateChanged)
    // Empty when there is nothing to report.
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(QString resultTitle READ resultTitle NOTIFY stateChanged)
    Q_PROPERTY(QString resultSubtitle READ resultSubtitle NOTIFY stateChanged)
    // The result is a meeting that "Open" shows.
    Q_PROPERTY(bool canOpenResult READ canOpenResult NOTIFY stateChanged)
    Q_PROPERTY(QStringList pickerNameFilters READ pickerNameFilters CONSTANT)

public:
    enum class Kind { media, document };

    // Over the shared store, capture service, document index and notification centre.
    explicit MacUniversalCaptureZoneModel(QObject* parent = nullptr);
    // `stagingRoot`: where staging folders are made (empty: the user's temporary folder).
    MacUniversalCaptureZoneModel(DataContext* context, MacUniversalCaptureService& capture, MacPDFIndexService& documents,
                                 AppNotificationCenter& center, QString stagingRoot = {}, QObject* parent = nullptr);
    ~MacUniversalCaptureZoneModel() override;

    QString content() const;
    bool acceptsDrops() const { return content() == u"dropArea"; }
    QString phaseLabel() const;
    double progress() const;
    // The progress times 100, truncated toward zero, and "%".
    QString percentText() const;
    QString errorText() const;
    QString resultTitle() const;
    QString resultSubtitle() const;
    bool canOpenResult() const;
    QStringList pickerNameFilters() const;

    // Which import a file goes to, by its content and name.
    static Kind kindOfFile(const QString& path);
    // The extension the staged copy carries: the file's own, else the one its type prefers,
    // else "audio".
    static QString stagingExtension(const QString& path);
    // The staged copy's name: the file's name without its extension ("Imported recording" when
    // that is empty), "." and `extension`.
    static QString stagedFileName(const QString& path, const QString& extension);

    // A drop of these locations (the first one is taken): true when an import was started.
    Q_INVOKABLE bool handleDrop(const QList<QUrl>& locations);
    // "Choose file…" confirmed with this file.
    Q_INVOKABLE void pickFile(const QUrl& location);
    // The result card: open the imported meeting (any number of times), or go back to the drop area.
    Q_INVOKABLE void openMeeting();
    Q_INVOKABLE void dismissResult();

signals:
    void stateChanged();
    // An import the zone started has returned, either way.
    void importFinished();

private:
    enum class DocumentPhase { idle, indexing, complete, failed };
    bool startIntake(const QString& path, bool staged);
    QCoro::Task<void> importMedia(QString path, bool staged);
    QCoro::Task<void> importDocument(QString path);
    void failIntake(const QString& logLine, const QString& message);
    void setDocumentPhase(DocumentPhase phase);

    QPointer<DataContext> m_context;
    MacUniversalCaptureService& m_capture;
    MacPDFIndexService& m_documents;
    AppNotificationCenter& m_center;
    Kind m_mode = Kind::media;
    DocumentPhase m_documentPhase = DocumentPhase::idle;
    QString m_documentTitle;
    QString m_documentError;
    QString m_intakeError;
    QString m_stagingRoot;
};

}  // namespace tanvo
