#pragma once

// The person picker of the project item editors: the contacts of the project team first, then
// every other contact, searched by name or e-mail, a row that creates a contact from the typed
// name, and Unassign. The owner is plain text: choosing a contact writes its name. Main thread
// only.

#include "store/DataContext.h"
#include "views/shared/KeyedRowsModel.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QUuid>

#include <memory>

namespace tanvo {

class Contact;

class MacAssigneePickerViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString assignee READ assignee WRITE setAssignee NOTIFY assigneeChanged)
    // The team's contact identifiers (UUID texts).
    Q_PROPERTY(QStringList teamMemberIDs READ teamMemberIDs WRITE setTeamMemberIDs NOTIFY changed)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY changed)
    // Rows of kind "create" ("label"), "header" ("label"), "contact" ("contactID", "name",
    // "email", "isSelected") or "empty".
    Q_PROPERTY(KeyedRowsModel* rows READ rows CONSTANT)

public:
    explicit MacAssigneePickerViewModel(QObject* parent = nullptr);
    MacAssigneePickerViewModel(DataContext& context, QObject* parent);

    QString assignee() const { return m_assignee; }
    void setAssignee(const QString& assignee);
    QStringList teamMemberIDs() const { return m_teamMemberIDs; }
    void setTeamMemberIDs(const QStringList& ids);
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    KeyedRowsModel* rows() { return &m_rows; }

    // A contact row: its name becomes the assignee, or nobody when it already is.
    Q_INVOKABLE void choose(const QString& contactID);
    // The typed name: an existing contact of that name, or a new one, becomes the assignee.
    Q_INVOKABLE void createFromSearch();
    Q_INVOKABLE void unassign() { setAssignee(QString()); }

signals:
    void assigneeChanged();
    void changed();
    // The popover is to close.
    void done();

private:
    void reload();
    void derive();

    QPointer<DataContext> m_context;
    QList<std::shared_ptr<Contact>> m_contacts;
    QString m_assignee;
    QStringList m_teamMemberIDs;
    QString m_searchText;
    KeyedRowsModel m_rows;
};

}  // namespace tanvo
