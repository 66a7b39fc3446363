#pragma once

// The sheet that files meetings under a project: every meeting that is free or already this
// project's, newest first, searchable by title, summary and participants; a tap links or
// unlinks one through the project service, which saves. Main thread only.
//
// The sheet reads the few fields its rows show and search, not whole meetings: over a large
// store on a worker, whose rows come in on a later turn (`isLoading` until then), the context's
// unsaved meetings and the saves made meanwhile taken in after. A save changes just the rows of
// the meetings it wrote; a search over thousands runs on a worker, once per text.

#include "views/projects/LinkMeetingRows.h"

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

class MacLinkMeetingSheetViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString projectID READ projectID WRITE setProjectID NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString accentHex READ accentHex NOTIFY changed)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY changed)
    // While the meetings are first read: no rows yet.
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(LinkMeetingRows* rows READ rows CONSTANT)

public:
    explicit MacLinkMeetingSheetViewModel(QObject* parent = nullptr);
    MacLinkMeetingSheetViewModel(DataContext& context, QObject* parent);
    ~MacLinkMeetingSheetViewModel() override;

    QString projectID() const;
    void setProjectID(const QString& id);
    QString title() const;
    QString accentHex() const;
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    bool isLoading() const { return m_isLoading; }
    LinkMeetingRows* rows() { return &m_rows; }

    Q_INVOKABLE void toggle(const QString& meetingID);

signals:
    void changed();
    void isLoadingChanged();

private:
    using ItemPointer = LinkMeetingRows::Pointer;

    void reload();
    void setLoading(bool loading);
    // Takes a save in, or reads the list again after one of many meetings.
    void applySaved(const SavedRecords& records);
    // Shows what the records hold (saved, or unsaved in the context) on their rows.
    void takeIn(const SavedRecords& records);

    QPointer<DataContext> m_context;
    std::shared_ptr<Project> m_project;
    QString m_searchText;
    bool m_isLoading = false;
    LinkMeetingRows m_rows;
    std::unique_ptr<StoreListRead<LinkMeetingItem>> m_read;
};

}  // namespace tanvo
