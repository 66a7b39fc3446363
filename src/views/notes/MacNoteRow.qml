pragma ComponentBehavior: Bound
import QtQuick
import Tanvo.Views

// One note of the list: the accent bar, the title with the favourite star and the voice mark, a
// two-line preview, the time of the last change with the recording's length, and the chips of
// the client, the project and the first tags. Clicks belong to the list.
Item {
    id: row
    property string title
    property string preview
    property bool isFavorite: false
    property bool hasRecording: false
    property string relativeDate
    property string durationText
    property string clientName
    property string projectName
    property var tags: []
    property bool isSelected: false
    property color accent: Theme.indigo
    readonly property bool isHovering: hover.hovered

    implicitHeight: column.implicitHeight + 18

    HoverHandler { id: hover }

    Rectangle {
        objectName: "rowBackground"
        anchors.fill: parent
        radius: 9
        color: row.isSelected ? "transparent"
             : row.isHovering ? Theme.alpha(Theme.label, 0.06) : "transparent"
        gradient: row.isSelected ? selectedGradient : null
        border.width: 1
        border.color: row.isSelected ? Theme.alpha(row.accent, 0.4) : "transparent"
        Behavior on color { ColorAnimation { duration: 100; easing.type: Easing.OutQuad } }
        Gradient {
            id: selectedGradient
            orientation: Gradient.Vertical
            GradientStop { position: 0; color: Theme.alpha(row.accent, 0.18) }
            GradientStop { position: 1; color: Theme.alpha(row.accent, 0.08) }
        }
    }

    Rectangle {
        objectName: "accentBar"
        x: 0
        y: 4
        width: 3
        height: row.height - 8
        radius: 1.5
        color: row.accent
        opacity: row.isSelected ? 1 : 0.85
    }

    Column {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 13
        anchors.rightMargin: 10
        anchors.topMargin: 9
        spacing: 5

        Row {
            objectName: "titleLine"
            width: parent.width
            spacing: 6
            Text {
                id: titleText
                objectName: "rowTitle"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, parent.width - (star.visible ? 16 : 0) - (wave.visible ? 15 : 0))
                text: row.title
                textFormat: Text.PlainText
                maximumLineCount: 1
                elide: Text.ElideRight
                font.family: Theme.fontFamily
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: Theme.label
            }
            Icon {
                id: star
                objectName: "favoriteStar"
                anchors.verticalCenter: parent.verticalCenter
                visible: row.isFavorite
                name: "star.fill"
                size: 10
                color: Theme.amber
            }
            Icon {
                id: wave
                objectName: "voiceMark"
                anchors.verticalCenter: parent.verticalCenter
                visible: row.hasRecording
                name: "waveform"
                size: 9
                font.weight: Font.DemiBold
                color: Theme.violet
            }
        }

        Text {
            objectName: "rowPreview"
            width: parent.width
            visible: row.preview.length > 0
            text: row.preview
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            lineHeightMode: Text.FixedHeight
            lineHeight: 16
            font.family: Theme.fontFamily
            font.pixelSize: 12
            color: Theme.secondaryLabel
        }

        Row {
            objectName: "metaLine"
            spacing: 6
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "clock"
                size: 9
                font.weight: Font.DemiBold
                color: Theme.tertiaryLabel
            }
            Text {
                objectName: "rowDate"
                anchors.verticalCenter: parent.verticalCenter
                text: row.relativeDate
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 11
                font.weight: Font.Medium
                color: Theme.secondaryLabel
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: row.durationText.length > 0
                text: "•"
                font.family: Theme.fontFamily
                font.pixelSize: 9
                font.weight: Font.Black
                color: Theme.alpha(Theme.label, 0.25)
            }
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                visible: row.durationText.length > 0
                name: "mic.fill"
                size: 9
                font.weight: Font.DemiBold
                color: Theme.tertiaryLabel
            }
            Text {
                objectName: "rowDuration"
                anchors.verticalCenter: parent.verticalCenter
                visible: row.durationText.length > 0
                text: row.durationText
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 11
                font.weight: Font.Medium
                color: Theme.secondaryLabel
            }
        }

        Row {
            objectName: "chipRow"
            width: parent.width
            visible: row.clientName.length > 0 || row.projectName.length > 0 || row.tags.length > 0
            spacing: 4
            clip: true
            NoteTagChip {
                objectName: "clientChip"
                visible: row.clientName.length > 0
                label: row.clientName
                systemImage: "briefcase"
                tint: Theme.emerald
            }
            NoteTagChip {
                objectName: "projectChip"
                visible: row.projectName.length > 0
                label: row.projectName
                systemImage: "folder"
                tint: Theme.sky
            }
            Repeater {
                model: row.tags
                delegate: NoteTagChip {
                    required property string modelData
                    objectName: "tagChip"
                    label: modelData
                    tint: row.accent
                }
            }
        }
    }
}
