import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views
import Tanvo.Views.Ledger

// The ledger's search field: magnifier, plain text field and, while the text is not empty, a
// clear button, on a rounded card fill. Every edit reaches the page at once.
Rectangle {
    id: field
    required property MacDecisionLedgerViewModel viewModel

    implicitHeight: input.implicitHeight + 12
    radius: 8
    color: Theme.alpha(Theme.cardBackground, 0.6)
    border.width: 0.5
    border.color: Theme.alpha(Theme.border, 0.6)

    Row {
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        spacing: 6
        Icon {
            id: magnifier
            anchors.verticalCenter: parent.verticalCenter
            name: "magnifyingglass"
            size: Theme.fontCallout
            color: Theme.secondaryLabel
        }
        TextField {
            id: input
            objectName: "ledgerSearchInput"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - magnifier.width - clear.width - 2 * parent.spacing
            placeholderText: "Search decisions, people, projects"
            placeholderTextColor: Theme.tertiaryLabel
            color: Theme.label
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
            padding: 0
            background: null
            text: field.viewModel.searchText
            onTextEdited: field.viewModel.searchText = input.text
        }
        AbstractButton {
            id: clear
            objectName: "ledgerSearchClear"
            anchors.verticalCenter: parent.verticalCenter
            visible: field.viewModel.showsSearchClear
            width: visible ? implicitWidth : 0
            onClicked: field.viewModel.clearSearch()
            contentItem: Icon {
                name: "xmark.circle.fill"
                size: Theme.fontCallout
                color: Theme.tertiaryLabel
            }
        }
    }
}
