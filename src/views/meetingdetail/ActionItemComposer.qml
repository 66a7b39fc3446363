import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.MeetingDetail

// The add-a-task row: a plus, the field, and "Add" while the field holds any text.
Rectangle {
    id: composer
    required property ActionItemsTabModel tab

    Layout.fillWidth: true
    implicitHeight: row.implicitHeight + 16
    radius: 10
    color: Theme.alpha(Theme.cardBackground, 0.25)

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 8
        anchors.bottomMargin: 8
        spacing: 8
        Icon { name: "plus.circle"; size: 14; color: Theme.secondaryLabel }
        TextField {
            objectName: "actionItemField"
            Layout.fillWidth: true
            placeholderText: "Add action item…"
            placeholderTextColor: Theme.tertiaryLabel
            text: composer.tab.newActionItemText
            onTextEdited: composer.tab.newActionItemText = text
            onAccepted: composer.tab.addManualActionItem()
            padding: 0
            background: null
            color: Theme.label
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
        }
        ThemedButton {
            objectName: "addActionItemButton"
            visible: composer.tab.showsAddButton
            label: "Add"
            style: "prominent"
            small: true
            onClicked: composer.tab.addManualActionItem()
        }
    }
}
