import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views
import Tanvo.Views.People

// The Contacts section: the list column beside the selected contact's page, or the landing pane
// while nothing is selected; the footer adds a contact, connects the address book and re-scans
// every meeting for participants.
MacThemedPane {
    id: view
    objectName: "contactListView"

    MacContactListViewModel {
        id: contacts
    }
    property alias viewModel: contacts
    Component.onCompleted: contacts.start()

    Shortcut {
        sequence: "Ctrl+Alt+Shift+N"
        onActivated: addSheet.open()
    }

    PeopleListColumn {
        id: column
        objectName: "contactListColumn"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 300
        detailArea: detailPane
        viewModel: contacts
        isContactList: true
        notice: contacts.addressBookNotice
        title: qsTr("Contacts")
        titleSymbol: "person.crop.rectangle.stack.fill"
        accent: Theme.pink
        secondAccent: Theme.violet
        searchPlaceholder: "Search by name, email, company"
        emptyIcon: "person.crop.rectangle.stack"
        emptyTitle: "No Contacts Yet"
        emptySubtitle: "Sync a meeting from Calendar or add someone manually — emails saved here auto-fill across every meeting."
        emptyActionTitle: "Add Contact"
        onAddRequested: addSheet.open()
        onCopyEmailRequested: function(recordID) { contacts.copyEmail(recordID) }
        onFavoriteRequested: function(recordID) { contacts.toggleFavorite(recordID) }
        onDeleteRequested: function(recordID) { contacts.deleteContact(recordID) }

        MacColumnToolbarButton {
            objectName: "addContactButton"
            systemImage: "plus"
            label: "Add"
            tint: Theme.pink
            isPrimary: true
            ToolTip.visible: hovered && Window.window !== null
            ToolTip.text: qsTr("New Contact")
            onClicked: addSheet.open()
        }
        MacColumnIconButton {
            objectName: "addressBookButton"
            systemImage: contacts.hasContactsAccess ? "checkmark.circle.fill" : "person.crop.square.badge.plus"
            tint: contacts.hasContactsAccess ? Theme.emerald : Theme.secondaryLabel
            help: contacts.hasContactsAccess ? "vCard address book connected" : "Connect a vCard address book"
            isActive: contacts.hasContactsAccess
            onClicked: contacts.connectAddressBook()
        }
        MacColumnIconButton {
            objectName: "rescanButton"
            systemImage: "arrow.triangle.2.circlepath"
            tint: Theme.pink
            help: "Re-scan all meetings"
            enabled: !contacts.isBootstrapping
            opacity: contacts.isBootstrapping ? 0.5 : 1
            onClicked: contacts.rescanMeetings()
        }
        Row {
            objectName: "scanningIndicator"
            visible: contacts.isBootstrapping
            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            spacing: 5
            BusyIndicator {
                width: 14
                height: 14
                running: contacts.isBootstrapping
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Scanning…")
                font.family: Theme.fontFamily
                font.pixelSize: 11
                font.weight: Font.Medium
                color: Theme.secondaryLabel
            }
        }
    }
    Rectangle {
        id: divider
        anchors.left: column.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 1
        color: Theme.divider
    }
    Loader {
        id: detailPane
        objectName: "contactDetailPane"
        anchors.left: divider.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        // A new page for each contact, so its view state starts afresh.
        sourceComponent: contacts.hasSelection ? detailComponent : landingComponent
        property string shownID: contacts.selectedID
        onShownIDChanged: if (contacts.hasSelection) { detailPane.active = false; detailPane.active = true }
    }
    Component {
        id: detailComponent
        MacContactDetailView {
            contactID: contacts.selectedID
            opacity: 0
            x: 24
            Component.onCompleted: { opacity = 1; x = 0 }
            Behavior on opacity { NumberAnimation { duration: 220 } }
            Behavior on x { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }
        }
    }
    Component {
        id: landingComponent
        MacContactsLanding {
            total: contacts.recordCount
            withEmails: contacts.withEmailCount
            onAddRequested: addSheet.open()
        }
    }
    PeopleSheet {
        id: addSheet
        objectName: "addContactPopup"
        content: MacAddContactSheet {
            onCreated: function(contactID) { contacts.select(contactID) }
            onDismissed: addSheet.close()
        }
    }
}
