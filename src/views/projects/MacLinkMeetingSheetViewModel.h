#pragma once

// The sheet that files meetings under a project: every meeting that is free or already this
// project's, newest first, searchable by title, summary and participants; a tap links or
// unlinks one through the project service, which saves. Main thread only.

#include "store/DataContext.h"
#include "views/shared/KeyedRowsModel.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

#include <memory>

namespace tanvo {

class Meeting;
class Project;

class MacLinkMeetingSheetViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString projectID READ projectID WRITE setProjectID NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString accentHex READ accentHex NOTIFY changed)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY changed)
    // "meetingID", "title", "dateText", "clientName", "isLinked".
    Q_PROPERTY(KeyedRowsModel* rows READ rows CONSTANT)

public:
    explicit MacLinkMeetingSheetViewModel(QObject* parent = nullptr);
    MacLinkMeetingSheetViewModel(DataContext& context, QObject* parent);

    QString projectID() const;
    void setProjectID(const QString& id);
    QString title() const;
    QString accentHex() const;
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    KeyedRowsModel* rows() { return &m_rows; }

    Q_INVOKABLE void toggle(const QString& meetingID);

signals:
    void changed();

private:
    void reload();

    QPointer<DataContext> m_context;
    std::shared_ptr<Project> m_project;
    QList<std::shared_ptr<Meeting>> m_meetings;
    QString m_searchText;
    KeyedRowsModel m_rows;
};

}  // namespace tanvo
