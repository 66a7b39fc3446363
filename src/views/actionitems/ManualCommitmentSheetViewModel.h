#pragma once

// The sheet that records by hand a promise made outside an analysed meeting: what was promised,
// who promised it (the user by default), to whom, an optional due day, an optional project and
// notes. Save makes one commitment marked "Manually recorded", saves it and reports it through
// `created`; a failed save is rolled back, shown, and reports nothing. Main thread.

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QUuid>
#include <QVariantList>

#include <memory>
#include <optional>

namespace tanvo {

class DataContext;
class Project;

class ManualCommitmentSheetViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // The user's name as stored; trimmed into an empty From field when the sheet opens.
    Q_PROPERTY(QString defaultFromPerson READ defaultFromPerson WRITE setDefaultFromPerson NOTIFY defaultFromPersonChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY textChanged)
    Q_PROPERTY(bool showsPlaceholder READ showsPlaceholder NOTIFY textChanged)
    Q_PROPERTY(QString fromPerson READ fromPerson WRITE setFromPerson NOTIFY fromPersonChanged)
    Q_PROPERTY(QString toPerson READ toPerson WRITE setToPerson NOTIFY toPersonChanged)
    Q_PROPERTY(bool hasDueDate READ hasDueDate WRITE setHasDueDate NOTIFY dueDateChanged)
    Q_PROPERTY(int dueYear READ dueYear NOTIFY dueDateChanged)
    Q_PROPERTY(int dueMonth READ dueMonth NOTIFY dueDateChanged)
    Q_PROPERTY(int dueDay READ dueDay NOTIFY dueDateChanged)
    Q_PROPERTY(QString dueDateText READ dueDateText NOTIFY dueDateChanged)
    // Each: "id", "name" (display), "isSelected".
    Q_PROPERTY(QVariantList projects READ projectValues NOTIFY projectsChanged)
    Q_PROPERTY(bool hasProjects READ hasProjects NOTIFY projectsChanged)
    Q_PROPERTY(QString projectLabel READ projectLabel NOTIFY projectSelectionChanged)
    Q_PROPERTY(QString projectSymbol READ projectSymbol NOTIFY projectSelectionChanged)
    Q_PROPERTY(QString notes READ notes WRITE setNotes NOTIFY notesChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)

public:
    // The due day starts a week ahead; the projects come from the shared store.
    explicit ManualCommitmentSheetViewModel(QObject* parent = nullptr);
    ~ManualCommitmentSheetViewModel() override;

    QString defaultFromPerson() const { return m_defaultFromPerson; }
    void setDefaultFromPerson(const QString& name);

    QString text() const { return m_text; }
    void setText(const QString& text);
    bool canSave() const;
    // While the promise is empty (a single space hides it).
    bool showsPlaceholder() const { return m_text.isEmpty(); }
    QString fromPerson() const { return m_fromPerson; }
    void setFromPerson(const QString& name);
    QString toPerson() const { return m_toPerson; }
    void setToPerson(const QString& name);

    bool hasDueDate() const { return m_hasDueDate; }
    void setHasDueDate(bool has);
    QDate dueDate() const { return m_dueDate; }
    int dueYear() const { return m_dueDate.year(); }
    int dueMonth() const { return m_dueDate.month(); }
    int dueDay() const { return m_dueDate.day(); }
    QString dueDateText() const;
    Q_INVOKABLE void pickDueDay(int year, int month, int day);

    QVariantList projectValues() const;
    bool hasProjects() const { return !m_projects.isEmpty(); }
    // An empty id chooses "No project".
    Q_INVOKABLE void chooseProject(const QString& projectID);
    // The chosen project while it still exists.
    std::shared_ptr<Project> selectedProject() const;
    QString projectLabel() const;
    QString projectSymbol() const;

    QString notes() const { return m_notes; }
    void setNotes(const QString& notes);
    QString errorMessage() const { return m_errorMessage; }

    // Records the commitment; returns whether it was stored (and `created` emitted).
    Q_INVOKABLE bool save();

signals:
    void defaultFromPersonChanged();
    void textChanged();
    void fromPersonChanged();
    void toPersonChanged();
    void dueDateChanged();
    void projectsChanged();
    void projectSelectionChanged();
    void notesChanged();
    void errorMessageChanged();
    void created(const QString& commitmentID);

private:
    void loadProjects();
    void setErrorMessage(const QString& message);

    QPointer<DataContext> m_context;
    QString m_defaultFromPerson;
    QString m_text;
    QString m_fromPerson;
    QString m_toPerson;
    bool m_hasDueDate = true;
    QDate m_dueDate;
    QList<std::shared_ptr<Project>> m_projects;
    std::optional<QUuid> m_selectedProjectID;
    QString m_notes;
    QString m_errorMessage;
};

}  // namespace tanvo
