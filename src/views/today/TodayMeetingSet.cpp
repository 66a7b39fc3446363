/*
 * Stores the list before signalling, so that receivers already read the new one.
 */
#include "views/today/TodayMeetingSet.h"

namespace tanvo {

void TodayMeetingSet::setFacts(const FactsList& facts)
{
    m_facts = facts;
    emit meetingsChanged();
}

}  // namespace tanvo
