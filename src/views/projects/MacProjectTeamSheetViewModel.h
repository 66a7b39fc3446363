#pragma once

// The project team sheet: every contact by name, searchable, each made a member or the lead of
// the project with one tap, and a new contact added by name. Every change is written into the
// project and saved at once. Main thread only.
//
// The sheet reads the few fields its rows show and search, not whole contacts: over a large
// store on a worker, which also sorts them, the rows coming in on a later turn (`isLoading`
// until then), the context's unsaved contacts and the saves made meanwhile taken in after. A
// change of the team updates the rows of the contacts it concerns; a save of contacts changes
// just their rows; a search over thousands runs on a worker, once per text.

#include "views/projects/TeamContactRows.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

#include <memory>

namespace tanvo {

class DataContext;
class Project;
struct SavedRecords;
template <typename Item>
class StoreListRead;

class MacProjectTeamSheetViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString projectID READ projectID WRITE setProjectID NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString accentHex READ accentHex NOTIFY changed)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY changed)
    Q_PROPERTY(QString newName READ newName WRITE setNewName NOTIFY changed)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY changed)
    // While the contacts are first read: no rows yet.
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(TeamContactRows* rows READ rows CONSTANT)
    Q_PROPERTY(QString memberCountText READ memberCountText NOTIFY changed)
    Q_PROPERTY(QString saveError READ saveError NOTIFY changed)

public:
    explicit MacProjectTeamSheetViewModel(QObject* parent = nullptr);
    MacProjectTeamSheetViewModel(DataContext& context, QObject* parent);
    ~MacProjectTeamSheetViewModel() override;

    QString projectID() const;
    void setProjectID(const QString& id);
    QString title() const;
    QString accentHex() const;
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    QString newName() const { return m_newName; }
    void setNewName(const QString& name);
    bool canAdd() const;
    bool isLoading() const { return m_isLoading; }
    TeamContactRows* rows() { return &m_rows; }
    QString memberCountText() const;
    QString saveError() const { return m_saveError; }

    Q_INVOKABLE void addNewPerson();
    Q_INVOKABLE void toggleMembership(const QString& contactID);
    Q_INVOKABLE void toggleLead(const QString& contactID);

signals:
    void changed();
    void isLoadingChanged();

private:
    using ItemPointer = TeamContactRows::Pointer;

    void reload();
    void setLoading(bool loading);
    // Takes a save in, or reads the list again after one of many contacts.
    void applySaved(const SavedRecords& records);
    // Shows what the records hold (saved, or unsaved in the context) on their rows.
    void takeIn(const SavedRecords& records);
    // The project's team as it stands, on the rows and in the count.
    void showTeam();
    void save();

    QPointer<DataContext> m_context;
    std::shared_ptr<Project> m_project;
    QString m_searchText;
    QString m_newName;
    QString m_saveError;
    bool m_isLoading = false;
    // Keys the names of contacts saved while the sheet is open.
    QCollator m_collator = TeamContactItem::collator();
    TeamContactRows m_rows;
    std::unique_ptr<StoreListRead<TeamContactItem>> m_read;
};

}  // namespace tanvo
