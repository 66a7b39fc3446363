pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views
import Tanvo.Views.People

// The client menu of the meeting toolbar: the meeting's client as its label; favourite clients,
// then the others; a new client made here tags the meeting at once; "Remove from Client".
AbstractButton {
    id: picker
    objectName: "clientPicker"
    required property string meetingID

    MacClientPickerViewModel {
        id: choices
        meetingID: picker.meetingID
    }
    property alias viewModel: choices
    Component.onCompleted: choices.start()

    hoverEnabled: true
    leftPadding: 8
    rightPadding: 8
    topPadding: 4
    bottomPadding: 4
    // The label's own width in whole pixels (as a layout places it); given less (a narrow
    // toolbar), the name is shortened at its end.
    implicitWidth: Math.max(80, Math.ceil(clientSymbol.implicitWidth + label.spacing + clientLabel.implicitWidth + 16))
    ToolTip.visible: hovered && !(picker.pickerMenu && picker.pickerMenu.visible) && Window.window !== null
    ToolTip.text: qsTr("Tag this meeting with a client")
    // The menu and its client entries are made when it first opens: a detail view is built for
    // each meeting shown (and every save of meetings renews the lists), while few menus are opened.
    property MacMenu pickerMenu: null
    onClicked: {
        picker.pickerMenu = picker.pickerMenu ?? menuComponent.createObject(picker)
        picker.pickerMenu.popup(0, picker.height)
    }

    background: Rectangle {
        radius: Theme.radiusSmall
        color: picker.hovered ? Theme.alpha(Theme.label, 0.08) : "transparent"
    }
    contentItem: Item {
        implicitWidth: clientSymbol.implicitWidth + label.spacing + clientLabel.implicitWidth
        implicitHeight: label.implicitHeight
        Row {
            id: label
            anchors.centerIn: parent
            spacing: 6
            Icon {
                id: clientSymbol
                anchors.verticalCenter: parent.verticalCenter
                name: choices.hasCurrentClient ? "briefcase.fill" : "briefcase"
                size: Theme.fontBody
                color: choices.hasCurrentClient ? Theme.emerald : Theme.secondaryLabel
            }
            Text {
                id: clientLabel
                objectName: "clientPickerLabel"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, Math.min(implicitWidth, picker.availableWidth - clientSymbol.implicitWidth - label.spacing))
                text: choices.label
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSubheadline
                color: choices.hasCurrentClient ? Theme.label : Theme.secondaryLabel
            }
        }
    }

    Component {
        id: menuComponent
        MacMenu {
            id: clientMenu
            objectName: "clientPickerMenu"
            MacMenuItem {
                objectName: "favoritesSectionTitle"
                visible: choices.favoriteClients.length > 0
                height: visible ? implicitHeight : 0
                enabled: false
                text: qsTr("Favorites")
            }
            Repeater {
                model: choices.favoriteClients
                delegate: MacMenuItem {
                    id: choice
                    required property var modelData
                    objectName: "clientChoice"
                    text: modelData.name
                    isCurrent: modelData.isChecked
                    onTriggered: choices.selectClient(choice.modelData.id)
                }
            }
            MacMenuItem {
                objectName: "otherSectionTitle"
                visible: choices.otherClients.length > 0
                height: visible ? implicitHeight : 0
                enabled: false
                text: choices.otherClientsTitle
            }
            Repeater {
                model: choices.otherClients
                delegate: MacMenuItem {
                    id: choice
                    required property var modelData
                    objectName: "clientChoice"
                    text: modelData.name
                    isCurrent: modelData.isChecked
                    onTriggered: choices.selectClient(choice.modelData.id)
                }
            }
            MacMenuItem {
                objectName: "noClientsItem"
                visible: !choices.hasClients
                height: visible ? implicitHeight : 0
                enabled: false
                text: qsTr("No clients yet")
            }
            MenuSeparator {}
            MacMenuItem {
                objectName: "newClientItem"
                text: qsTr("New Client…")
                onTriggered: addSheet.open()
            }
            MacMenuItem {
                objectName: "removeClientItem"
                visible: choices.hasCurrentClient
                height: visible ? implicitHeight : 0
                text: qsTr("Remove from Client")
                isDestructive: true
                onTriggered: choices.removeFromClient()
            }
        }
    }

    PeopleSheet {
        id: addSheet
        objectName: "pickerAddClientPopup"
        content: MacAddClientSheet {
            onCreated: function(clientID) { choices.assignCreatedClient(clientID) }
            onDismissed: addSheet.close()
        }
    }
}
