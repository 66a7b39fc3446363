#pragma once

// The Insights tab: the meeting's key topics, its overall sentiment and the people given
// responsibilities, each shown only when present, and which empty state shows without any.

#include "views/meetingdetail/DetailRowsModel.h"
#include "views/meetingdetail/DetailTabModel.h"

#include <QColor>
#include <QQmlEngine>
#include <QString>

namespace tanvo {

class InsightsTabModel : public DetailTabModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The meeting detail's view model owns its tabs")

    // Topics or a sentiment (the participants do not count).
    Q_PROPERTY(bool hasInsights READ hasInsights NOTIFY changed)
    // The screen's section error when it is an insights run's ("Insights: …"), else empty.
    Q_PROPERTY(QString runError READ runError NOTIFY changed)
    // Rows: rowID, title.
    Q_PROPERTY(tanvo::DetailRowsModel* topics READ topics CONSTANT)
    Q_PROPERTY(bool hasSentiment READ hasSentiment NOTIFY changed)
    Q_PROPERTY(QString sentimentLabel READ sentimentLabel NOTIFY changed)
    Q_PROPERTY(QString sentimentSymbol READ sentimentSymbol NOTIFY changed)
    Q_PROPERTY(QColor sentimentColor READ sentimentColor NOTIFY changed)
    // Rows: rowID, name.
    Q_PROPERTY(tanvo::DetailRowsModel* participants READ participants CONSTANT)
    // Nothing to show: no topics, no sentiment, no participants.
    Q_PROPERTY(bool showsEmptyState READ showsEmptyState NOTIFY changed)

public:
    explicit InsightsTabModel(MacMeetingDetailViewModel& detail);

    bool hasInsights() const { return m_topics->count() > 0 || hasSentiment(); }
    QString runError() const;
    DetailRowsModel* topics() const { return m_topics; }
    bool hasSentiment() const { return !m_sentimentLabel.isEmpty(); }
    QString sentimentLabel() const { return m_sentimentLabel; }
    QString sentimentSymbol() const { return m_sentimentSymbol; }
    QColor sentimentColor() const { return m_sentimentColor; }
    DetailRowsModel* participants() const { return m_participants; }
    bool showsEmptyState() const { return !hasInsights() && m_participants->count() == 0; }

protected:
    QVariantList values() const override;
    void refreshLists() override;

private:
    DetailRowsModel* m_topics;
    DetailRowsModel* m_participants;
    QString m_sentimentLabel;
    QString m_sentimentSymbol;
    QColor m_sentimentColor;
};

}  // namespace tanvo
