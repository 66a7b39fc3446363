import QtQuick
import Tanvo.Views

// The card of one commitment in the Commitments list: the status symbol and the promise, who
// promised it to whom with the due date, and where it was heard and for which project.
Rectangle {
    id: row
    property string promise
    property string fromPerson
    property string toPerson
    property string meetingTitle
    property string projectName
    property string statusSymbol
    property color statusColor: Theme.amber
    property string dueText
    property bool isDueOverdue: false
    property bool isSelected: false
    signal clicked()

    implicitHeight: lines.implicitHeight + 24
    radius: 10
    color: row.isSelected ? Theme.alpha(Theme.violet, 0.15) : Theme.alpha(Theme.cardBackground, 0.6)
    border.width: row.isSelected ? 1 : 0.5
    border.color: row.isSelected ? Theme.alpha(Theme.violet, 0.5) : Theme.alpha(Theme.border, 0.3)

    MouseArea {
        objectName: "rowMouseArea"
        anchors.fill: parent
        onClicked: row.clicked()
    }

    Column {
        id: lines
        x: 12
        y: 12
        width: parent.width - 24
        spacing: 6

        Row {
            width: parent.width
            spacing: 8
            Icon {
                objectName: "statusSymbol"
                name: row.statusSymbol
                size: Theme.fontCaption
                font.weight: Font.Bold
                color: row.statusColor
            }
            Text {
                objectName: "promiseText"
                width: parent.width - 8 - Theme.fontCaption - 4
                text: row.promise
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSubheadline + 1
                font.weight: Font.Medium
                color: Theme.label
            }
        }

        Item {
            id: peopleLine
            width: parent.width
            implicitHeight: Math.max(people.implicitHeight, dueCapsule.visible ? dueCapsule.implicitHeight : 0)
            // The names get what the due capsule and the gap before it leave of the line; when
            // both do not fit, the shorter keeps its whole width if it takes at most half of
            // the room, and the longer is shortened to the rest (both to half otherwise).
            readonly property real namesRoom: Math.max(0, width - (dueCapsule.visible ? dueCapsule.width + people.spacing : 0)
                                                          - (fromIcon.visible ? fromIcon.width + people.spacing : 0)
                                                          - (arrowIcon.visible ? arrowIcon.width + people.spacing : 0)
                                                          - (fromName.visible && toName.visible ? people.spacing : 0))
            readonly property real fromWanted: fromName.visible ? fromName.implicitWidth : 0
            readonly property real toWanted: toName.visible ? toName.implicitWidth : 0
            readonly property real fromShown: peopleLine.fromWanted + peopleLine.toWanted <= peopleLine.namesRoom
                                              ? peopleLine.fromWanted
                                              : Math.min(peopleLine.fromWanted,
                                                         Math.max(peopleLine.namesRoom / 2, peopleLine.namesRoom - peopleLine.toWanted))
            readonly property real toShown: Math.min(peopleLine.toWanted, peopleLine.namesRoom - peopleLine.fromShown)
            Row {
                id: people
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                Icon {
                    id: fromIcon
                    anchors.verticalCenter: parent.verticalCenter
                    visible: row.fromPerson.length > 0
                    name: "person.fill"
                    size: Theme.fontCaption2
                    color: Theme.secondaryLabel
                }
                Text {
                    id: fromName
                    objectName: "fromPersonText"
                    anchors.verticalCenter: parent.verticalCenter
                    width: peopleLine.fromShown
                    visible: row.fromPerson.length > 0
                    text: row.fromPerson
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption2
                    color: Theme.secondaryLabel
                }
                Icon {
                    id: arrowIcon
                    anchors.verticalCenter: parent.verticalCenter
                    visible: row.toPerson.length > 0
                    name: "arrow.right"
                    size: Theme.fontCaption2
                    color: Theme.tertiaryLabel
                }
                Text {
                    id: toName
                    objectName: "toPersonText"
                    anchors.verticalCenter: parent.verticalCenter
                    width: peopleLine.toShown
                    visible: row.toPerson.length > 0
                    text: row.toPerson
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption2
                    font.weight: Font.Medium
                    color: Theme.secondaryLabel
                }
            }
            Rectangle {
                id: dueCapsule
                objectName: "dueCapsule"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: row.dueText.length > 0
                implicitWidth: dueLabel.implicitWidth + 12
                implicitHeight: dueLabel.implicitHeight + 2
                radius: height / 2
                color: row.isDueOverdue ? Theme.alpha(Theme.rose, 0.12) : Theme.alpha("#8E8E93", 0.12)
                Text {
                    id: dueLabel
                    objectName: "dueText"
                    anchors.centerIn: parent
                    text: row.dueText
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption2
                    font.weight: Font.DemiBold
                    color: row.isDueOverdue ? Theme.rose : Theme.secondaryLabel
                }
            }
        }

        Row {
            id: sourceLine
            width: parent.width
            height: Math.max(implicitHeight, 1)
            spacing: 6
            Row {
                id: meetingPart
                visible: row.meetingTitle.length > 0
                spacing: 3
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "waveform"
                    size: Theme.fontCaption2
                    color: Theme.tertiaryLabel
                }
                Text {
                    objectName: "meetingTitleText"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, lines.width * 0.6)
                    text: row.meetingTitle
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption2
                    color: Theme.tertiaryLabel
                }
            }
            Text {
                id: projectDot
                visible: row.projectName.length > 0
                text: "\u00B7"
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption2
                color: Theme.tertiaryLabel
            }
            Text {
                objectName: "projectNameText"
                visible: row.projectName.length > 0
                // What the meeting's title and the dot leave of the line, so that a long name is
                // shortened inside the row instead of running past its edge.
                width: Math.max(0, Math.min(implicitWidth, sourceLine.width - projectDot.width - sourceLine.spacing
                                            - (meetingPart.visible ? meetingPart.width + sourceLine.spacing : 0)))
                text: row.projectName
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption2
                font.weight: Font.Medium
                color: Theme.violet
            }
        }
    }
}
