import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views
import Tanvo.Views.People

// The Clients section: the list column beside the selected client's page, or the landing pane
// while nothing is selected; the add-client sheet selects the client it creates. Each appearance
// recounts every client's meetings. The shell hands in the compose sheet that the client pages open.
MacThemedPane {
    id: view
    objectName: "clientListView"
    // The compose sheet handed to each client's page (see MacClientDetailView); none: no Compose.
    property Component composeSheet: null

    MacClientListViewModel {
        id: clients
    }
    property alias viewModel: clients
    Component.onCompleted: clients.start()

    PeopleListColumn {
        id: column
        objectName: "clientListColumn"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 300
        detailArea: detailPane
        viewModel: clients
        title: qsTr("Clients")
        titleSymbol: "briefcase.fill"
        accent: Theme.emerald
        secondAccent: "#3B82F6"
        searchPlaceholder: "Search clients & companies"
        emptyIcon: "briefcase.fill"
        emptyTitle: "No Clients Yet"
        emptySubtitle: "Add your first client and tag meetings with them — you'll be able to filter the meetings list by client and date range."
        emptyActionTitle: "Add Client"
        onAddRequested: addSheet.open()
        onCopyEmailRequested: function(recordID) { clients.copyEmail(recordID) }
        onFavoriteRequested: function(recordID) { clients.toggleFavorite(recordID) }
        onDeleteRequested: function(recordID) { clients.deleteClient(recordID) }

        MacColumnToolbarButton {
            objectName: "addClientButton"
            systemImage: "plus"
            label: "Add"
            tint: Theme.emerald
            isPrimary: true
            ToolTip.visible: hovered && Window.window !== null
            ToolTip.text: qsTr("New Client")
            onClicked: addSheet.open()
        }
        MacColumnIconButton {
            objectName: "recountButton"
            systemImage: "arrow.triangle.2.circlepath"
            tint: Theme.emerald
            help: "Recompute meeting counts"
            onClicked: clients.recomputeMeetingCounts()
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
        objectName: "clientDetailPane"
        anchors.left: divider.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        // A new page for each client, so its view state starts afresh.
        sourceComponent: clients.hasSelection ? detailComponent : landingComponent
        property string shownID: clients.selectedID
        onShownIDChanged: if (clients.hasSelection) { detailPane.active = false; detailPane.active = true }
    }
    Component {
        id: detailComponent
        MacClientDetailView {
            clientID: clients.selectedID
            composeSheet: view.composeSheet
            opacity: 0
            x: 24
            Component.onCompleted: { opacity = 1; x = 0 }
            Behavior on opacity { NumberAnimation { duration: 220 } }
            Behavior on x { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }
        }
    }
    Component {
        id: landingComponent
        MacClientsLanding {
            total: clients.recordCount
            withMeetings: clients.activeClientCount
            onAddRequested: addSheet.open()
        }
    }
    PeopleSheet {
        id: addSheet
        objectName: "addClientPopup"
        content: MacAddClientSheet {
            onCreated: function(clientID) { clients.select(clientID) }
            onDismissed: addSheet.close()
        }
    }
}
