#pragma once

// The project team sheet: every contact by name, searchable, each made a member or the lead of
// the project with one tap, and a new contact added by name. Every change is written into the
// project and saved at once. Main thread only.

#include "store/DataContext.h"
#include "views/shared/KeyedRowsModel.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

#include <memory>

namespace tanvo {

class Contact;
class Project;

class MacProjectTeamSheetViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString projectID READ projectID WRITE setProjectID NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString accentHex READ accentHex NOTIFY changed)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY changed)
    Q_PROPERTY(QString newName READ newName WRITE setNewName NOTIFY changed)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY changed)
    // "contactID", "name", "email", "initials", "isMember", "isLead".
    Q_PROPERTY(KeyedRowsModel* rows READ rows CONSTANT)
    Q_PROPERTY(QString memberCountText READ memberCountText NOTIFY changed)
    Q_PROPERTY(QString saveError READ saveError NOTIFY changed)

public:
    explicit MacProjectTeamSheetViewModel(QObject* parent = nullptr);
    MacProjectTeamSheetViewModel(DataContext& context, QObject* parent);

    QString projectID() const;
    void setProjectID(const QString& id);
    QString title() const;
    QString accentHex() const;
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    QString newName() const { return m_newName; }
    void setNewName(const QString& name);
    bool canAdd() const;
    KeyedRowsModel* rows() { return &m_rows; }
    QString memberCountText() const;
    QString saveError() const { return m_saveError; }

    Q_INVOKABLE void addNewPerson();
    Q_INVOKABLE void toggleMembership(const QString& contactID);
    Q_INVOKABLE void toggleLead(const QString& contactID);

signals:
    void changed();

private:
    void reload();
    void save();

    QPointer<DataContext> m_context;
    std::shared_ptr<Project> m_project;
    QList<std::shared_ptr<Contact>> m_contacts;
    QString m_searchText;
    QString m_newName;
    KeyedRowsModel m_rows;
    QString m_saveError;
};

}  // namespace tanvo
