import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views

// The scope of a draft: the kind symbol on a violet disc, the kind caption over the name, and
// the chevron of the menu or the lock of a fixed scope.
Rectangle {
    id: row
    property string symbol
    property string caption
    property string name
    property bool isMenu: false
    readonly property bool hovered: hover.hovered

    implicitWidth: content.implicitWidth + 24
    implicitHeight: content.implicitHeight + 16
    radius: 10
    color: Theme.alpha(Theme.cardBackground, 0.7)
    border.width: 1
    border.color: Theme.alpha(Theme.white, 0.08)

    HoverHandler { id: hover }

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 10
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 22
            height: 22
            radius: 11
            color: Theme.violet
            Icon {
                anchors.centerIn: parent
                name: row.symbol
                size: 12
                font.weight: Font.DemiBold
                color: Theme.white
            }
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 1
            Text {
                objectName: "scopeKindCaption"
                text: row.caption
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 9
                font.weight: Font.DemiBold
                font.letterSpacing: 0.6
                color: Theme.secondaryLabel
            }
            Text {
                objectName: "scopeName"
                text: row.name
                textFormat: Text.PlainText
                maximumLineCount: 1
                font.family: Theme.fontFamily
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Theme.label
            }
        }
        Icon {
            objectName: row.isMenu ? "scopeChevron" : "scopeLock"
            anchors.verticalCenter: parent.verticalCenter
            name: row.isMenu ? "chevron.up.chevron.down" : "lock.fill"
            size: 10
            font.weight: Font.DemiBold
            color: row.isMenu ? Theme.secondaryLabel : Theme.tertiaryLabel
            HoverHandler { id: lockHover }
            ToolTip.visible: !row.isMenu && lockHover.hovered && Window.window !== null
            ToolTip.text: "Scope is fixed by where Compose was opened from."
        }
    }
}
