import QtQuick
import QtQuick.Layouts
import Tanvo.Views

// One hit row: a tinted symbol badge, title and optional subtitle, a chevron; hover raises the
// background, outlines it in the tint and makes the chevron opaque.
Item {
    id: row
    property string title
    property string subtitle
    property string icon
    property color tint: Theme.indigo
    readonly property bool isHovering: hover.hovered
    signal clicked()

    implicitHeight: content.implicitHeight + 20
    implicitWidth: 320

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: Theme.alpha(Theme.cardBackground, row.isHovering ? 0.85 : 0.55)
        border.width: 1
        border.color: row.isHovering ? Theme.alpha(row.tint, 0.35) : Theme.alpha(Theme.white, 0.06)
        Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.InOutQuad } }
        Behavior on border.color { ColorAnimation { duration: 120; easing.type: Easing.InOutQuad } }
    }

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: Theme.spacingLarge
        anchors.rightMargin: Theme.spacingLarge
        anchors.topMargin: Theme.spacingRegular
        anchors.bottomMargin: Theme.spacingRegular
        spacing: Theme.spacingLarge

        Rectangle {
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: 32
            Layout.preferredHeight: 32
            radius: Theme.radiusMedium
            color: Theme.alpha(row.tint, 0.16)
            Icon {
                anchors.centerIn: parent
                name: row.icon
                size: 14
                color: row.tint
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: Theme.spacingTiny
            Text {
                objectName: "rowTitle"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: row.title
                font.family: Theme.fontFamily
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Theme.label
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
            }
            Text {
                objectName: "rowSubtitle"
                Layout.fillWidth: true
                visible: row.subtitle.length > 0
                textFormat: Text.PlainText
                text: row.subtitle
                font.family: Theme.fontFamily
                font.pixelSize: 11
                color: Theme.secondaryLabel
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
            }
        }
        Icon {
            Layout.alignment: Qt.AlignVCenter
            name: "chevron.right"
            size: Theme.fontCaption2
            color: Theme.tertiaryLabel
            opacity: row.isHovering ? 1 : 0.3
            Behavior on opacity { NumberAnimation { duration: 120; easing.type: Easing.InOutQuad } }
        }
    }

    HoverHandler { id: hover }
    TapHandler { onTapped: row.clicked() }
}
