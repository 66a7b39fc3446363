import QtQuick
import Tanvo.Views
import Tanvo.Views.People

// The sheet that creates a client: name, company, e-mail address and notes. "Add" is enabled
// once the name holds more than spaces; the new client is handed over through `created`.
Item {
    id: sheet
    objectName: "addClientSheet"
    signal created(string clientID)
    signal dismissed()

    MacAddClientSheetModel {
        id: form
        onCreated: function(clientID) {
            sheet.created(clientID)
            sheet.dismissed()
        }
    }
    property alias viewModel: form

    implicitWidth: 460
    implicitHeight: column.implicitHeight + 48

    Column {
        id: column
        x: 24
        y: 24
        width: parent.width - 48
        spacing: 18

        Row {
            spacing: 10
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "briefcase.fill"
                size: Theme.fontTitle3
                color: Theme.emerald
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("New Client")
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontTitle3
                font.weight: Font.DemiBold
                color: Theme.label
            }
        }
        Column {
            width: parent.width
            spacing: 12
            PeopleLabeledField {
                objectName: "nameField"
                width: parent.width
                title: "Name"
                placeholder: "e.g. Acme Corp / Jane Smith"
                text: form.name
                onTextChanged: form.name = text
                Component.onCompleted: input.forceActiveFocus()
            }
            PeopleLabeledField {
                objectName: "companyField"
                width: parent.width
                title: "Company"
                placeholder: "Optional"
                text: form.company
                onTextChanged: form.company = text
            }
            PeopleLabeledField {
                objectName: "emailField"
                width: parent.width
                title: "Email"
                placeholder: "e.g. contact@acme.com"
                text: form.email
                onTextChanged: form.email = text
            }
            Column {
                width: parent.width
                spacing: 4
                Text {
                    text: qsTr("NOTES")
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption2
                    font.weight: Font.DemiBold
                    font.letterSpacing: 0.6
                    color: Theme.secondaryLabel
                }
                Rectangle {
                    width: parent.width
                    height: Math.min(100, Math.max(60, notesEdit.contentHeight + 12))
                    radius: 6
                    color: "transparent"
                    border.width: 0.5
                    border.color: Theme.alpha(Theme.secondaryLabel, 0.25)
                    TextEdit {
                        id: notesEdit
                        objectName: "notesEditor"
                        anchors.fill: parent
                        anchors.margins: 6
                        wrapMode: TextEdit.Wrap
                        textFormat: TextEdit.PlainText
                        clip: true
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCallout
                        color: Theme.label
                        text: form.notes
                        onTextChanged: form.notes = text
                    }
                }
            }
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            ThemedButton {
                objectName: "cancelButton"
                label: qsTr("Cancel")
                onClicked: sheet.dismissed()
            }
            ThemedButton {
                objectName: "addButton"
                label: qsTr("Add")
                style: "prominent"
                tint: Theme.emerald
                // Return in any field adds, as the default button.
                isDefault: true
                enabled: form.canAdd
                onClicked: form.add()
            }
        }
    }
}
