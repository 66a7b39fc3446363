#include "views/today/TodayMeetingSet.h"

namespace tanvo {

void TodayMeetingSet::setMeetings(const QList<std::shared_ptr<Meeting>>& meetings)
{
    m_meetings = meetings;
    emit meetingsChanged();
}

}  // namespace tanvo
