#pragma once

// The editor of one note: its title and body, the time of its last change, its word count and
// voice mark, its link to a client or to a project (with that project's client), the model's
// rewrite of the body (`NoteEnhancer`) and its export.
//
// Every edit goes into the record at once (the change time renewed, the note marked not indexed)
// and is saved shortly after typing pauses, when the editor goes (another note is chosen, the
// section left) and when the application quits, so no typed text is lost. Those saves are
// written on the store's writer thread (`DataContext::saveInBackground`), so the window never
// waits for the disk; the one at quit is waited for. A save that fails (a full disk) is named
// over the body; the text stays in the note and the store saves it once it can. A link change
// saves at once and re-indexes the note; a body emptied by editing leaves the search index.
// Main thread only.

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <QVariantList>

#include <memory>

namespace tanvo {

class Client;
class DataContext;
class MLXService;
class MosswickNote;
class NoteEnhancer;
class NoteService;
class Project;

class MacNoteDetailViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString noteID READ noteID WRITE setNoteID NOTIFY noteIDChanged)
    Q_PROPERTY(bool isAvailable READ isAvailable NOTIFY noteIDChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(QString content READ content WRITE setContent NOTIFY contentChanged)
    Q_PROPERTY(QString lastChangedText READ lastChangedText NOTIFY lastChangedChanged)
    Q_PROPERTY(QString wordCountText READ wordCountText NOTIFY contentChanged)
    Q_PROPERTY(bool hasVoiceNote READ hasVoiceNote NOTIFY noteIDChanged)

    Q_PROPERTY(QString clientMenuLabel READ clientMenuLabel NOTIFY linksChanged)
    Q_PROPERTY(QString projectMenuLabel READ projectMenuLabel NOTIFY linksChanged)
    // Each "id", "name", "symbol" ("checkmark" for the linked one), "isSelected".
    Q_PROPERTY(QVariantList clientOptions READ clientOptions NOTIFY linksChanged)
    Q_PROPERTY(QVariantList projectOptions READ projectOptions NOTIFY linksChanged)
    // A project or a client link is set: the Clear Links button shows.
    Q_PROPERTY(bool hasLinks READ hasLinks NOTIFY linksChanged)

    Q_PROPERTY(bool isEnhancing READ isEnhancing NOTIFY enhancementChanged)
    Q_PROPERTY(bool canEnhance READ canEnhance NOTIFY enhancementChanged)
    // The last run's failure for this note (empty: none).
    Q_PROPERTY(QString enhanceError READ enhanceError NOTIFY enhancementChanged)

    // Why the latest edits are not in the store yet (a failed save, such as a full disk), shown
    // over the body, which keeps the text; empty once they are saved. The store keeps trying.
    Q_PROPERTY(QString saveErrorText READ saveErrorText NOTIFY saveErrorChanged)

    // An export's failure alert (empty title: none).
    Q_PROPERTY(QString noticeTitle READ noticeTitle NOTIFY noticeChanged)
    Q_PROPERTY(QString noticeText READ noticeText NOTIFY noticeChanged)

public:
    // How long typing must pause before the edits are saved.
    static constexpr int saveDelayMs = 400;

    // Over the shared store, model, note service and enhancer.
    explicit MacNoteDetailViewModel(QObject* parent = nullptr);
    MacNoteDetailViewModel(DataContext& context, MLXService& model, NoteService& notes, NoteEnhancer& enhancer,
                           QObject* parent = nullptr);
    ~MacNoteDetailViewModel() override;

    QString noteID() const;
    // The note to edit, once; another text (or a note not in the store) leaves the editor empty.
    void setNoteID(const QString& noteID);
    bool isAvailable() const { return m_note != nullptr; }
    std::shared_ptr<MosswickNote> note() const { return m_note; }

    QString title() const;
    void setTitle(const QString& title);
    QString content() const;
    void setContent(const QString& content);
    QString lastChangedText() const;
    QString wordCountText() const;
    bool hasVoiceNote() const;

    QString clientMenuLabel() const;
    QString projectMenuLabel() const;
    QVariantList clientOptions() const;
    QVariantList projectOptions() const;
    bool hasLinks() const;
    // A client of `clientOptions`: the project link goes, the client's takes its place.
    Q_INVOKABLE void selectClient(const QString& clientID);
    // A project of `projectOptions` (with its client), or the empty text for none (the client
    // link stays).
    Q_INVOKABLE void selectProject(const QString& projectID);
    // "No Client" and "Clear Links": both links go.
    Q_INVOKABLE void clearLinks();

    bool isEnhancing() const;
    bool canEnhance() const;
    QString enhanceError() const;
    Q_INVOKABLE void enhance();
    Q_INVOKABLE void dismissEnhanceError();

    // Formats as the note exporter numbers them: 0 Markdown, 1 plain text, 2 PDF.
    Q_INVOKABLE QUrl proposedExportLocation(int format) const;
    Q_INVOKABLE QString exportFileExtension(int format) const;
    // Writes the note in `format` to the chosen location (a failed write shows the alert).
    // The save dialog's answer: the file it gives, the folder it shows and the name typed into it
    // (ExportSupport::savedFilePath); an answer that names no file says so in the notice.
    Q_INVOKABLE void exportToLocation(int format, const QUrl& location, const QUrl& folder = {}, const QString& typedName = {});
    // The Markdown file in the private temporary folder, shown in the file manager.
    Q_INVOKABLE void share();
    QString noticeTitle() const { return m_noticeTitle; }
    QString noticeText() const { return m_noticeText; }
    Q_INVOKABLE void dismissNotice();

    QString saveErrorText() const;

    // Saves edits that wait for a pause in typing now.
    Q_INVOKABLE void saveNow();
    bool hasPendingSave() const { return m_saveTimer.isActive(); }

signals:
    void noteIDChanged();
    void titleChanged();
    void contentChanged();
    void lastChangedChanged();
    void linksChanged();
    void enhancementChanged();
    void noticeChanged();
    void saveErrorChanged();

private:
    void markEdited();
    void save();
    void saveAndReindex();
    void reloadMenus();
    void showNotice(const QString& title, const QString& text);

    QPointer<DataContext> m_context;
    MLXService& m_model;
    NoteService& m_noteService;
    NoteEnhancer& m_enhancer;
    std::shared_ptr<MosswickNote> m_note;
    QList<std::shared_ptr<Client>> m_clients;
    QList<std::shared_ptr<Project>> m_projects;
    QTimer m_saveTimer;
    QString m_noticeTitle;
    QString m_noticeText;
};

}  // namespace tanvo
