#pragma once

// What the sub-tab view models of the meeting detail share: the detail they read the meeting
// from, its data context, and a call whenever the detail's meeting, transcript or identity
// changes.

#include "views/meetingdetail/MacMeetingDetailViewModel.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

#include <memory>

namespace tanvo {

class DataContext;
class Meeting;

class MeetingSubTabModel : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    // The meeting detail whose meeting the tab shows.
    Q_PROPERTY(tanvo::MacMeetingDetailViewModel* detail READ detail WRITE setDetail NOTIFY detailChanged)

public:
    using QObject::QObject;

    MacMeetingDetailViewModel* detail() const { return m_detail; }
    void setDetail(MacMeetingDetailViewModel* detail);

signals:
    void detailChanged();

protected:
    // The detail's meeting (null without one) and the context it lives in.
    const std::shared_ptr<Meeting>& meeting() const;
    DataContext* context() const;
    // The detail's meeting, transcript or identity changed (and once when the detail is set).
    virtual void meetingDidChange() = 0;

private:
    QPointer<MacMeetingDetailViewModel> m_detail;
};

}  // namespace tanvo
