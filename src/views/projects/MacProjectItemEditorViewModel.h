#pragma once

// The editors of one project item, drawn in the same sheet frame: a milestone, a risk, a
// stand-alone task, a decision or a document reference (`kind`). The form starts at the kind's
// defaults, or from the item the workspace is editing; Save builds the value record (an edited
// item keeps its identifier and the fields the form does not show) and hands it to the
// workspace, which stores it and closes the sheet. The editor writes nothing itself.
//
// The document editor can index a picked file first. The file is read off the main thread; a
// failure keeps the sheet open with its text. Cancelling while the file is being indexed drops
// the result: the reference is not added and the file's index entries are removed when the
// indexing ends. Main thread only.

#include "views/projects/MacProjectDetailViewModel.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>

#include <qcoro/qcorotask.h>

#include <memory>

namespace tanvo {

class MacProjectItemEditorViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // Set once: the workspace and "milestone", "risk", "task", "decision" or "document".
    Q_PROPERTY(MacProjectDetailViewModel* workspace READ workspace WRITE setWorkspace NOTIFY setupChanged)
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY setupChanged)
    Q_PROPERTY(bool isEditing READ isEditing NOTIFY setupChanged)
    Q_PROPERTY(QString title READ title NOTIFY setupChanged)
    Q_PROPERTY(QString symbol READ symbol NOTIFY setupChanged)
    Q_PROPERTY(QString accentHex READ accentHex NOTIFY setupChanged)
    Q_PROPERTY(QString titlePlaceholder READ titlePlaceholder NOTIFY setupChanged)

    // The form. `itemTitle` is the title / decision summary of the kind.
    Q_PROPERTY(QString itemTitle READ itemTitle WRITE setItemTitle NOTIFY formChanged)
    Q_PROPERTY(QString details READ details WRITE setDetails NOTIFY formChanged)
    Q_PROPERTY(bool hasDueDate READ hasDueDate WRITE setHasDueDate NOTIFY formChanged)
    Q_PROPERTY(QDateTime dueDate READ dueDate WRITE setDueDate NOTIFY formChanged)
    Q_PROPERTY(QString dueDateText READ dueDateText NOTIFY formChanged)
    // A raw value of the kind's status, severity or priority.
    Q_PROPERTY(QString status READ status WRITE setStatus NOTIFY formChanged)
    Q_PROPERTY(QString severity READ severity WRITE setSeverity NOTIFY formChanged)
    Q_PROPERTY(QString priority READ priority WRITE setPriority NOTIFY formChanged)
    // Owner, assignee or decision maker.
    Q_PROPERTY(QString person READ person WRITE setPerson NOTIFY formChanged)
    Q_PROPERTY(QString mitigation READ mitigation WRITE setMitigation NOTIFY formChanged)
    Q_PROPERTY(QString notes READ notes WRITE setNotes NOTIFY formChanged)
    Q_PROPERTY(QDateTime madeAt READ madeAt WRITE setMadeAt NOTIFY formChanged)
    Q_PROPERTY(QString madeAtText READ madeAtText NOTIFY formChanged)
    Q_PROPERTY(QString urlString READ urlString WRITE setUrlString NOTIFY formChanged)
    Q_PROPERTY(QString pickedFileName READ pickedFileName NOTIFY formChanged)
    // Each: "raw", "title", "symbol" / "color".
    Q_PROPERTY(QVariantList statusOptions READ statusOptions NOTIFY setupChanged)
    Q_PROPERTY(QVariantList severityOptions READ severityOptions CONSTANT)
    Q_PROPERTY(QVariantList priorityOptions READ priorityOptions CONSTANT)
    // The project's team (contact identifiers), offered first for the person field.
    Q_PROPERTY(QStringList teamMemberIDs READ teamMemberIDs NOTIFY setupChanged)

    Q_PROPERTY(bool canSave READ canSave NOTIFY formChanged)
    Q_PROPERTY(bool showsDelete READ showsDelete NOTIFY setupChanged)
    Q_PROPERTY(QString saveTitle READ saveTitle NOTIFY formChanged)
    Q_PROPERTY(bool isIndexing READ isIndexing NOTIFY formChanged)
    Q_PROPERTY(QString indexingError READ indexingError NOTIFY formChanged)
    // The document index is at work, for this sheet or anyone else (Save waits for it), how far
    // it has come (0 to 1), and the status line: the index's step text for this sheet's own
    // file, or why Save waits for another one; empty while the index is idle.
    Q_PROPERTY(bool isIndexRunning READ isIndexRunning NOTIFY formChanged)
    Q_PROPERTY(double indexProgress READ indexProgress NOTIFY formChanged)
    Q_PROPERTY(QString indexStatus READ indexStatus NOTIFY formChanged)

public:
    explicit MacProjectItemEditorViewModel(QObject* parent = nullptr);
    ~MacProjectItemEditorViewModel() override;

    MacProjectDetailViewModel* workspace() const { return m_workspace; }
    void setWorkspace(MacProjectDetailViewModel* workspace);
    QString kind() const { return m_kind; }
    void setKind(const QString& kind);
    bool isEditing() const { return m_isEditing; }
    QString title() const;
    QString symbol() const;
    QString accentHex() const;
    QString titlePlaceholder() const;

    QString itemTitle() const { return m_itemTitle; }
    void setItemTitle(const QString& value) { assign(m_itemTitle, value); }
    QString details() const { return m_details; }
    void setDetails(const QString& value) { assign(m_details, value); }
    bool hasDueDate() const { return m_hasDueDate; }
    void setHasDueDate(bool value) { assign(m_hasDueDate, value); }
    QDateTime dueDate() const { return m_dueDate; }
    void setDueDate(const QDateTime& value) { assign(m_dueDate, value); }
    QString dueDateText() const;
    Q_INVOKABLE void setDueDay(const QDate& day);
    QString status() const { return m_status; }
    void setStatus(const QString& value) { assign(m_status, value); }
    QString severity() const { return m_severity; }
    void setSeverity(const QString& value) { assign(m_severity, value); }
    QString priority() const { return m_priority; }
    void setPriority(const QString& value) { assign(m_priority, value); }
    QString person() const { return m_person; }
    void setPerson(const QString& value) { assign(m_person, value); }
    QString mitigation() const { return m_mitigation; }
    void setMitigation(const QString& value) { assign(m_mitigation, value); }
    QString notes() const { return m_notes; }
    void setNotes(const QString& value) { assign(m_notes, value); }
    QDateTime madeAt() const { return m_madeAt; }
    void setMadeAt(const QDateTime& value) { assign(m_madeAt, value); }
    QString madeAtText() const;
    Q_INVOKABLE void setMadeDay(const QDate& day);
    QString urlString() const { return m_urlString; }
    void setUrlString(const QString& value) { assign(m_urlString, value); }
    QString pickedFileName() const;
    // A file chosen in the file dialog (a local file URL); fills an empty title from its name.
    Q_INVOKABLE void pickFile(const QUrl& url);
    Q_INVOKABLE void clearPickedFile();
    QVariantList statusOptions() const;
    QVariantList severityOptions() const;
    QVariantList priorityOptions() const;
    QStringList teamMemberIDs() const;

    bool canSave() const;
    // Tasks, decisions and documents have no Delete in their editors.
    bool showsDelete() const { return m_isEditing && (m_kind == QStringLiteral("milestone") || m_kind == QStringLiteral("risk")); }
    QString saveTitle() const;
    bool isIndexing() const { return m_isIndexing; }
    QString indexingError() const { return m_indexingError; }
    bool isIndexRunning() const;
    double indexProgress() const;
    QString indexStatus() const;

    Q_INVOKABLE void save();
    QCoro::Task<void> saveDocument();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void remove();

signals:
    void setupChanged();
    void formChanged();

private:
    template <typename T>
    void assign(T& member, const T& value)
    {
        if (member == value)
            return;
        member = value;
        emit formChanged();
    }
    void load();

    QPointer<MacProjectDetailViewModel> m_workspace;
    QString m_kind;
    bool m_isEditing = false;
    std::optional<ProjectMilestone> m_milestone;
    std::optional<ProjectRisk> m_risk;
    std::optional<ProjectActionItem> m_task;

    QString m_itemTitle;
    QString m_details;
    bool m_hasDueDate = false;
    QDateTime m_dueDate;
    QString m_status;
    QString m_severity = QStringLiteral("medium");
    QString m_priority = QStringLiteral("normal");
    QString m_person;
    QString m_mitigation;
    QString m_notes;
    QDateTime m_madeAt;
    QString m_urlString;
    QString m_pickedFile;
    bool m_isIndexing = false;
    QString m_indexingError;
    // Set when the sheet is cancelled while its file is being indexed.
    std::shared_ptr<bool> m_cancelled = std::make_shared<bool>(false);
};

}  // namespace tanvo
