pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.MeetingDetail

// The Insights tab: the section's AI row (with a transcript), the Key Topics, Meeting Sentiment
// and Participants & Responsibilities cards for what the meeting holds, or an empty state.
ColumnLayout {
    id: insights
    required property MacMeetingDetailViewModel viewModel
    // The page's scrolling area, which the lists of topics and people follow: only their rows in
    // view are made (an answer may hold thousands).
    property Flickable flickable
    readonly property InsightsTabModel tab: insights.viewModel.insightsTab
    spacing: 16

    SectionAIHeader {
        objectName: "insightsRunRow"
        visible: insights.tab.hasTranscript
        viewModel: insights.viewModel
        section: MacMeetingDetailViewModel.Section.insights
        title: "Insights"
        emptyDescription: "Identify key topics and detect overall sentiment."
        resultsDescription: "Re-extract topics and sentiment with your latest Analysis settings."
        hasResults: insights.tab.hasInsights
        tint: Theme.systemPurple
    }
    SectionErrorLine {
        objectName: "insightsError"
        text: insights.tab.runError
    }

    MacDetailCard {
        objectName: "keyTopicsCard"
        visible: insights.tab.topics.count > 0
        title: "Key Topics"
        icon: "list.bullet.rectangle"
        NestedListView {
            objectName: "topicsList"
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            Layout.alignment: Qt.AlignTop
            flickable: insights.flickable
            spacing: 8
            model: insights.tab.topics
            delegate: RowLayout {
                id: topic
                required property string title
                width: ListView.view.width
                // Laid out before the list places it: its height is final (see DelegateLayout).
                Component.onCompleted: DelegateLayout.settle(topic)
                spacing: 10
                Rectangle {
                    implicitWidth: 6
                    implicitHeight: 6
                    radius: 3
                    color: Theme.alpha(Theme.indigo, 0.6)
                }
                // A topic is laid out bounded: a model that looped writes points of kilobytes,
                // each shows its first part, the line naming the rest and "Show more".
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    TextEdit {
                        objectName: "topicTitle"
                        Layout.fillWidth: true
                        wrapMode: TextEdit.Wrap
                        text: titleBound.displayText
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: true
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontBody
                        color: Theme.label
                        selectionColor: Theme.alpha(Theme.indigo, 0.3)
                        selectedTextColor: color
                        LongTextBound {
                            id: titleBound
                            text: topic.title
                            shownLength: 1000
                            maximumLength: 20000
                        }
                    }
                    ThemedButton {
                        objectName: "topicShowMore"
                        visible: titleBound.canShowMore
                        label: "Show more"
                        style: "borderless"
                        small: true
                        onClicked: titleBound.showMore()
                    }
                }
            }
        }
    }

    MacDetailCard {
        objectName: "sentimentCard"
        visible: insights.tab.hasSentiment
        title: "Meeting Sentiment"
        icon: "face.smiling"
        Row {
            spacing: 10
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: insights.tab.sentimentSymbol
                size: Theme.fontTitle2
                color: insights.tab.sentimentColor
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    objectName: "sentimentLabel"
                    text: insights.tab.sentimentLabel
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                    font.weight: Font.DemiBold
                    color: Theme.label
                }
                Text {
                    text: "Overall tone of the meeting"
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    color: Theme.secondaryLabel
                }
            }
        }
    }

    MacDetailCard {
        objectName: "participantsCard"
        visible: insights.tab.participants.count > 0
        title: "Participants & Responsibilities"
        icon: "person.3"
        NestedListView {
            objectName: "participantsList"
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            Layout.alignment: Qt.AlignTop
            flickable: insights.flickable
            spacing: 8
            model: insights.tab.participants
            delegate: RowLayout {
                id: person
                required property string name
                width: ListView.view.width
                // Laid out before the list places it: its height is final (see DelegateLayout).
                Component.onCompleted: DelegateLayout.settle(person)
                spacing: 10
                Icon {
                    name: "person.circle"
                    size: Theme.fontSubheadline
                    color: Theme.secondaryLabel
                }
                TextEdit {
                    objectName: "participantName"
                    Layout.fillWidth: true
                    wrapMode: TextEdit.Wrap
                    text: person.name
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                    color: Theme.label
                    selectionColor: Theme.alpha(Theme.indigo, 0.3)
                    selectedTextColor: color
                }
            }
        }
    }

    SectionEmptyState {
        objectName: "insightsNotFoundState"
        Layout.fillWidth: true
        Layout.topMargin: 40
        Layout.bottomMargin: 40
        visible: insights.tab.showsEmptyState && insights.tab.hasTranscript
        icon: "chart.bar.xaxis"
        title: "No Insights Yet"
        message: "Reanalyze this meeting to generate insights, identify key topics, and detect sentiment."
    }
    MacEmptyStateView {
        objectName: "insightsEmptyState"
        Layout.fillWidth: true
        Layout.preferredHeight: 300
        visible: insights.tab.showsEmptyState && !insights.tab.hasTranscript
        icon: "chart.bar.xaxis"
        title: "Meeting Insights"
        subtitle: "Insights and analytics will be generated after recording."
        accentColor: Theme.indigo
    }
}
