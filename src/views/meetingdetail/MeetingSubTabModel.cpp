/*
 * Follows one meeting detail at a time and turns three of its change signals into a single
 * meetingDidChange() call for the subclass, which reads the data back through meeting() and
 * context().
 */
#include "views/meetingdetail/MeetingSubTabModel.h"

namespace tanvo {

void MeetingSubTabModel::setDetail(MacMeetingDetailViewModel* detail)
{
    if (m_detail == detail)
        return;
    if (m_detail)
        disconnect(m_detail, nullptr, this, nullptr);
    m_detail = detail;
    if (m_detail) {
        connect(m_detail, &MacMeetingDetailViewModel::meetingChanged, this, [this] { meetingDidChange(); });
        connect(m_detail, &MacMeetingDetailViewModel::transcriptChanged, this, [this] { meetingDidChange(); });
        connect(m_detail, &MacMeetingDetailViewModel::meetingIDChanged, this, [this] { meetingDidChange(); });
    }
    emit detailChanged();
    meetingDidChange();
}

const std::shared_ptr<Meeting>& MeetingSubTabModel::meeting() const
{
    // The function returns a reference, so the empty result has to outlive the call.
    static const std::shared_ptr<Meeting> none;
    return m_detail ? m_detail->meeting() : none;
}

DataContext* MeetingSubTabModel::context() const
{
    return m_detail ? m_detail->meetingContext() : nullptr;
}

}  // namespace tanvo
