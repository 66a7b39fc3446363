/*
 * Fills the topic rows, the participant rows and the sentiment's look from the meeting.
 * hasInsights and showsEmptyState are worked out from what refreshLists last stored, not from the
 * record, so they change only when it runs.
 */
#include "views/meetingdetail/InsightsTabModel.h"

#include "models/Meeting.h"
#include "platform/ColorHex.h"
#include "platform/Ids.h"
#include "views/meetingdetail/AnalysisPresentation.h"
#include "views/meetingdetail/MacMeetingDetailViewModel.h"

namespace tanvo {

InsightsTabModel::InsightsTabModel(MacMeetingDetailViewModel& detail)
    : DetailTabModel(detail)
    , m_topics(new DetailRowsModel({QStringLiteral("rowID"), QStringLiteral("title")}, this))
    , m_participants(new DetailRowsModel({QStringLiteral("rowID"), QStringLiteral("name")}, this))
{
}

QString InsightsTabModel::runError() const
{
    return detail().sectionErrorOf(MacMeetingDetailViewModel::Section::insights);
}

// hasSentiment is not listed because it follows from the label.
QVariantList InsightsTabModel::values() const
{
    return {runError(), hasTranscript(), hasInsights(), m_sentimentLabel, m_sentimentSymbol, m_sentimentColor, showsEmptyState()};
}

void InsightsTabModel::refreshLists()
{
    // Cleared first, so a meeting without a sentiment does not keep the last one's look;
    // hasSentiment reads an empty label as none.
    m_sentimentLabel.clear();
    m_sentimentSymbol.clear();
    m_sentimentColor = QColor();
    const auto& record = meeting();
    if (!record) {
        m_topics->setRows({});
        m_participants->setRows({});
        return;
    }
    // A long list shows once a worker decoded it (the detail screen refreshes the tab then).
    if (const auto stored = record->keyTopicsIfDecoded()) {
        QList<QVariantMap> topics;
        for (const KeyTopic& topic : *stored)
            topics.append({{QStringLiteral("rowID"), uuidText(topic.id)}, {QStringLiteral("title"), topic.title}});
        m_topics->setRows(topics);
    }
    // Topics and participants are decoded separately: a list that is not ready keeps its rows
    // while the other is replaced. The speaker names are read once for the whole list.
    if (const auto stored = record->assigneesIfDecoded()) {
        QList<QVariantMap> people;
        const TextMap speakerNames = record->speakerLabels();
        for (const MeetingAssignee& person : *stored)
            people.append({{QStringLiteral("rowID"), uuidText(person.id)}, {QStringLiteral("name"), Meeting::withSpeakerName(speakerNames, person.name)}});
        m_participants->setRows(people);
    }
    {
        if (const auto sentiment = record->sentiment()) {
            const auto look = AnalysisPresentation::sentimentLook(*sentiment);
            m_sentimentLabel = look.label;
            m_sentimentSymbol = look.symbol;
            m_sentimentColor = colorFromHex(look.colorHex);
        }
    }
}

}  // namespace tanvo
