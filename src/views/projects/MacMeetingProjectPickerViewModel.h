#pragma once

// The project menu of a meeting: the linked project (shown in its colour) with Unlink, the
// projects the project service suggests for the meeting, every project that is not archived,
// and "New Project…", which opens the quick creator; the created project is linked at once.
// Links go through the project service with client inheritance. Main thread only.

#include "store/DataContext.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>

#include <memory>

namespace tanvo {

class Meeting;
class Project;

class MacMeetingProjectPickerViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString meetingID READ meetingID WRITE setMeetingID NOTIFY changed)
    Q_PROPERTY(bool hasLinkedProject READ hasLinkedProject NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(QString labelSymbol READ labelSymbol NOTIFY changed)
    // Empty: the secondary colour.
    Q_PROPERTY(QString labelColorHex READ labelColorHex NOTIFY changed)
    // Each: "id", "name", "symbol", "clientName", "isLinked".
    Q_PROPERTY(QVariantList suggestions READ suggestions NOTIFY changed)
    Q_PROPERTY(QVariantList projects READ projects NOTIFY changed)
    Q_PROPERTY(bool hasAnyProject READ hasAnyProject NOTIFY changed)
    Q_PROPERTY(bool showQuickCreate READ showQuickCreate WRITE setShowQuickCreate NOTIFY changed)
    Q_PROPERTY(QString meetingClientID READ meetingClientID NOTIFY changed)

public:
    explicit MacMeetingProjectPickerViewModel(QObject* parent = nullptr);
    MacMeetingProjectPickerViewModel(DataContext& context, QObject* parent);

    QString meetingID() const;
    void setMeetingID(const QString& id);
    std::shared_ptr<Project> linkedProject() const;
    bool hasLinkedProject() const { return linkedProject() != nullptr; }
    QString label() const;
    QString labelSymbol() const;
    QString labelColorHex() const;
    QVariantList suggestions() const { return m_suggestions; }
    QVariantList projects() const;
    bool hasAnyProject() const { return !m_projects.isEmpty(); }
    bool showQuickCreate() const { return m_showQuickCreate; }
    void setShowQuickCreate(bool show);
    QString meetingClientID() const;

    // Asks the project service for up to three projects for the meeting (when it has none).
    Q_INVOKABLE void refreshSuggestions();
    Q_INVOKABLE void assign(const QString& projectID);
    Q_INVOKABLE void unlink();
    // The quick creator made (or found) this project: link it and close the sheet.
    Q_INVOKABLE void projectCreated(const QString& projectID);

signals:
    void changed();

private:
    void reload();
    QVariantMap entry(const Project& project) const;

    QPointer<DataContext> m_context;
    std::shared_ptr<Meeting> m_meeting;
    QList<std::shared_ptr<Project>> m_projects;
    QVariantList m_suggestions;
    bool m_showQuickCreate = false;
};

// The quick project creator: a name, an optional client (preset to the meeting's) and one of
// eight colours; Create hands them to the project service, which trims the name and reuses a
// project of the same name.
class MacQuickProjectCreatorViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString clientID READ clientID WRITE setClientID NOTIFY changed)
    Q_PROPERTY(QString clientLabel READ clientLabel NOTIFY changed)
    // Each: "id", "title", "symbol".
    Q_PROPERTY(QVariantList clientOptions READ clientOptions NOTIFY changed)
    Q_PROPERTY(QString colorHex READ colorHex WRITE setColorHex NOTIFY changed)
    Q_PROPERTY(QStringList colorChoices READ colorChoices CONSTANT)
    Q_PROPERTY(bool canCreate READ canCreate NOTIFY changed)

public:
    explicit MacQuickProjectCreatorViewModel(QObject* parent = nullptr);
    MacQuickProjectCreatorViewModel(DataContext& context, QObject* parent);

    QString name() const { return m_name; }
    void setName(const QString& name);
    QString clientID() const { return m_clientID; }
    void setClientID(const QString& id);
    QString clientLabel() const;
    QVariantList clientOptions() const;
    QString colorHex() const { return m_colorHex; }
    void setColorHex(const QString& hex);
    static QStringList colorChoices();
    bool canCreate() const;
    // The project's identifier text, or empty when none came back; `created` follows.
    Q_INVOKABLE QString create();

signals:
    void changed();
    void created(const QString& projectID);

private:
    QPointer<DataContext> m_context;
    QList<std::shared_ptr<class Client>> m_clients;
    QString m_name;
    QString m_clientID;
    QString m_colorHex = QStringLiteral("0EA5E9");
};

}  // namespace tanvo
