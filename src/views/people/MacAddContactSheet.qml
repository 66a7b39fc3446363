import QtQuick
import Tanvo.Views
import Tanvo.Views.People

// The sheet that adds a contact by hand: name, e-mail address, company and phone. "Add" is
// enabled once the name holds more than spaces; the new contact is handed over through `created`.
Item {
    id: sheet
    objectName: "addContactSheet"
    signal created(string contactID)
    signal dismissed()

    MacAddContactSheetModel {
        id: form
        onCreated: function(contactID) {
            sheet.created(contactID)
            sheet.dismissed()
        }
    }
    property alias viewModel: form

    implicitWidth: 420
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
                name: "person.badge.plus"
                size: Theme.fontTitle3
                color: Theme.indigo
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("New Contact")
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
                placeholder: "Full name"
                text: form.name
                onTextChanged: form.name = text
                Component.onCompleted: input.forceActiveFocus()
            }
            PeopleLabeledField {
                objectName: "emailField"
                width: parent.width
                title: "Email"
                placeholder: "e.g. name@company.com"
                text: form.email
                onTextChanged: form.email = text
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
                objectName: "phoneField"
                width: parent.width
                title: "Phone"
                placeholder: "Optional"
                text: form.phone
                onTextChanged: form.phone = text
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
                tint: Theme.indigo
                // Return in any field adds, as the default button.
                isDefault: true
                enabled: form.canAdd
                onClicked: form.add()
            }
        }
    }
}
