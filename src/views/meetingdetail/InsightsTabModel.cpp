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

QVariantList InsightsTabModel::values() const
{
    return {runError(), hasTranscript(), hasInsights(), m_sentimentLabel, m_sentimentSymbol, m_sentimentColor, showsEmptyState()};
}

void InsightsTabModel::refreshLists()
{
    QList<QVariantMap> topics;
    QList<QVariantMap> people;
    m_sentimentLabel.clear();
    m_sentimentSymbol.clear();
    m_sentimentColor = QColor();
    if (const auto& record = meeting()) {
        for (const KeyTopic& topic : record->keyTopics())
            topics.append({{QStringLiteral("rowID"), uuidText(topic.id)}, {QStringLiteral("title"), topic.title}});
        for (const MeetingAssignee& person : record->assignees())
            people.append({{QStringLiteral("rowID"), uuidText(person.id)}, {QStringLiteral("name"), record->withSpeakerName(person.name)}});
        if (const auto sentiment = record->sentiment()) {
            const auto look = AnalysisPresentation::sentimentLook(*sentiment);
            m_sentimentLabel = look.label;
            m_sentimentSymbol = look.symbol;
            m_sentimentColor = colorFromHex(look.colorHex);
        }
    }
    m_topics->setRows(topics);
    m_participants->setRows(people);
}

}  // namespace tanvo
