/*
 * Compares a tab's shown values with the previous set to decide whether to signal, and passes
 * meeting access and saving on to the detail screen, which is also the QObject parent.
 */
#include "views/meetingdetail/DetailTabModel.h"

#include "models/Meeting.h"
#include "views/meetingdetail/MacMeetingDetailViewModel.h"

namespace tanvo {

DetailTabModel::DetailTabModel(MacMeetingDetailViewModel& detail) : QObject(&detail), m_detail(detail) {}

void DetailTabModel::refresh()
{
    m_isStale = false;
    // Lists go first because values may be read from them, as the fact check count is.
    refreshLists();
    refreshValues();
}

void DetailTabModel::refreshValues()
{
    QVariantList shown = values();
    if (shown == m_shown)
        return;
    m_shown = std::move(shown);
    emit changed();
}

const std::shared_ptr<Meeting>& DetailTabModel::meeting() const
{
    return m_detail.meeting();
}

bool DetailTabModel::hasTranscript() const
{
    return m_detail.meeting() && !m_detail.meeting()->transcript().isEmpty();
}

DataContext* DetailTabModel::context() const
{
    return m_detail.meetingContext();
}

void DetailTabModel::saveEdit()
{
    m_detail.saveEditedMeeting();
}

}  // namespace tanvo
