import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Ledger

// The selected decision in detail: its text, the facts (maker, date, meeting, project, client)
// of which the maker, project and client narrow the ledger and the meeting opens it, the context
// and the button that opens the source meeting. The column keeps to the leading edge, 720 wide
// at most.
Rectangle {
    id: detail
    objectName: "decisionDetailView"
    required property MacDecisionLedgerViewModel viewModel

    color: Theme.windowBackground

    ThemedScrollView {
        id: scroll
        anchors.fill: parent
        ScrollBar.vertical.policy: ScrollBar.AsNeeded

        // 24 in from every side; the padding counts in the column's height, so the scroll area
        // ends 24 under the last row.
        Column {
            id: column
            x: 24
            topPadding: 24
            bottomPadding: 24
            width: Math.min(scroll.availableWidth, 720) - 48
            spacing: 18

            Column {
                width: parent.width
                spacing: 8
                Row {
                    spacing: 8
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "scale.3d"
                        size: Theme.fontTitle3
                        color: Theme.sky
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "DECISION"
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        font.weight: Font.DemiBold
                        font.letterSpacing: 0.4
                        color: Theme.sky
                    }
                }
                TextEdit {
                    objectName: "detailDescription"
                    width: parent.width
                    text: detail.viewModel.detailDescription
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontTitle2
                    font.weight: Font.DemiBold
                    color: Theme.label
                    selectionColor: Theme.alpha(Theme.sky, 0.35)
                    selectedTextColor: color
                }
            }

            Rectangle {
                objectName: "factsCard"
                width: parent.width
                implicitHeight: facts.implicitHeight + 28
                radius: 12
                color: Theme.alpha(Theme.cardBackground, 0.6)
                border.width: 0.5
                border.color: Theme.alpha(Theme.border, 0.3)
                Column {
                    id: facts
                    x: 14
                    y: 14
                    width: parent.width - 28
                    spacing: 10
                    DecisionFactRow {
                        objectName: "factMadeBy"
                        width: parent.width
                        symbol: "person.fill"
                        label: "Made by"
                        value: detail.viewModel.detailMadeBy
                        isClickable: detail.viewModel.isMadeByClickable
                        onActivated: detail.viewModel.showPerson()
                    }
                    DecisionFactRow {
                        objectName: "factWhen"
                        width: parent.width
                        symbol: "calendar"
                        label: "When"
                        value: detail.viewModel.detailWhen
                    }
                    DecisionFactRow {
                        objectName: "factMeeting"
                        width: parent.width
                        symbol: "waveform"
                        label: "Meeting"
                        value: detail.viewModel.detailMeetingTitle
                        isClickable: true
                        onActivated: detail.viewModel.openSourceMeeting()
                    }
                    DecisionFactRow {
                        objectName: "factProject"
                        visible: detail.viewModel.hasDetailProject
                        width: parent.width
                        symbol: "folder.fill"
                        label: "Project"
                        value: detail.viewModel.detailProjectName
                        isClickable: true
                        onActivated: detail.viewModel.showProject()
                    }
                    DecisionFactRow {
                        objectName: "factClient"
                        visible: detail.viewModel.hasDetailClient
                        width: parent.width
                        symbol: "person.crop.rectangle"
                        label: "Client"
                        value: detail.viewModel.detailClientName
                        isClickable: true
                        onActivated: detail.viewModel.showClient()
                    }
                }
            }

            Column {
                objectName: "contextBlock"
                visible: detail.viewModel.hasDetailContext
                width: parent.width
                spacing: 6
                Text {
                    text: "CONTEXT"
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption2
                    font.weight: Font.DemiBold
                    font.letterSpacing: 0.4
                    color: Theme.secondaryLabel
                }
                Rectangle {
                    width: parent.width
                    implicitHeight: contextText.implicitHeight + 24
                    radius: 12
                    color: Theme.alpha(Theme.sky, 0.08)
                    border.width: 0.5
                    border.color: Theme.alpha(Theme.sky, 0.18)
                    TextEdit {
                        id: contextText
                        objectName: "detailContext"
                        x: 12
                        y: 12
                        width: parent.width - 24
                        text: detail.viewModel.detailContext
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSubheadline + 1
                        color: Theme.label
                        selectionColor: Theme.alpha(Theme.sky, 0.35)
                        selectedTextColor: color
                    }
                }
            }

            AbstractButton {
                objectName: "openSourceMeetingButton"
                leftPadding: 14
                rightPadding: 14
                topPadding: 8
                bottomPadding: 8
                onClicked: detail.viewModel.openSourceMeeting()
                contentItem: Row {
                    spacing: 6
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "arrow.up.right.square.fill"
                        size: Theme.fontCaption + 1
                        color: Theme.white
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Open source meeting"
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        font.weight: Font.DemiBold
                        color: Theme.white
                    }
                }
                background: Rectangle {
                    radius: height / 2
                    color: Theme.sky
                }
            }
        }
    }
}
