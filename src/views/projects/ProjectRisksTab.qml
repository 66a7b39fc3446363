pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Projects

// The project's risks and issues in the order they were added, each opened in the editor or
// moved to another status from its menu. Only the rows in the page's view are made, and a row's
// menu when it opens; Up and Down move from a row to the one before or after.
Column {
    id: tab
    required property MacProjectDetailViewModel viewModel
    // The page's Flickable, which scrolls this tab with the rest of the page.
    property Flickable flickable
    readonly property color tint: Theme.fromHex(tab.viewModel.colorHex)
    spacing: 14

    ProjectTabHeader {
        width: tab.width
        title: "Risks & Issues"
        addTitle: "Add Risk"
        tint: tab.tint
        onAddClicked: tab.viewModel.sheet = "addRisk"
    }
    ProjectEmptyState {
        objectName: "noRisksState"
        width: tab.width
        visible: tab.viewModel.riskRows.count === 0
        symbol: "exclamationmark.triangle"
        title: "No Risks Tracked"
        message: "Capture project risks with severity, owner, and mitigation plans."
    }
    NestedListView {
        id: riskList
        objectName: "riskList"
        width: tab.width
        spacing: tab.spacing
        flickable: tab.flickable
        model: tab.viewModel.riskRows
        delegate: Rectangle {
            id: riskCard
            required property int index
            required property string riskID
            required property string title
            required property string details
            required property string severityName
            required property string severityColor
            required property string statusName
            required property string statusSymbol
            required property string statusColor
            required property string owner
            required property bool isClosed
            required property var statusChoices
            objectName: "riskRow"
            width: tab.width
            implicitHeight: riskContent.implicitHeight + 24
            radius: 10
            color: Theme.cardBackground
            // Laid out before the list places it: its height is final (see DelegateLayout).
            Component.onCompleted: DelegateLayout.settle(riskCard)
            // The keyboard's way into this row from the one before or after it.
            function takeFocus() {
                riskMainButton.forceActiveFocus(Qt.TabFocusReason)
                return true
            }
            Keys.onUpPressed: riskList.focusRow(riskCard.index - 1, -1)
            Keys.onDownPressed: riskList.focusRow(riskCard.index + 1, 1)
            RowLayout {
                id: riskContent
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 12
                Column {
                    Layout.preferredWidth: 60
                    Layout.alignment: Qt.AlignTop
                    spacing: 4
                    Icon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: "exclamationmark.triangle.fill"
                        color: Theme.fromHex(riskCard.severityColor)
                    }
                    Text {
                        objectName: "riskSeverity"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: riskCard.severityName
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption2
                        font.weight: Font.DemiBold
                        color: Theme.fromHex(riskCard.severityColor)
                    }
                }
                AbstractButton {
                    id: riskMainButton
                    objectName: "riskMainButton"
                    Layout.fillWidth: true
                    onClicked: tab.viewModel.editRisk(riskCard.riskID)
                    contentItem: RowLayout {
                        spacing: 8
                        Column {
                            Layout.fillWidth: true
                            spacing: 4
                            Text {
                                objectName: "riskTitle"
                                width: parent.width
                                text: riskCard.title
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontSubheadline + 1
                                font.weight: Font.Medium
                                color: Theme.label
                            }
                            Text {
                                width: parent.width
                                visible: riskCard.details.length > 0
                                text: riskCard.details
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontCaption
                                color: Theme.secondaryLabel
                            }
                            Row {
                                spacing: 8
                                ProjectCountLabel {
                                    objectName: "riskStatus"
                                    symbol: riskCard.statusSymbol
                                    title: riskCard.statusName
                                    tint: riskCard.statusColor.length > 0 ? Theme.fromHex(riskCard.statusColor) : Theme.secondaryLabel
                                }
                                ProjectCountLabel {
                                    visible: riskCard.owner.length > 0
                                    symbol: "person.fill"
                                    title: riskCard.owner
                                    tint: Theme.tertiaryLabel
                                }
                            }
                        }
                        Icon { name: "chevron.right"; size: Theme.fontCaption; color: Theme.tertiaryLabel }
                    }
                }
                RowActionsButton {
                    objectName: "riskMenuButton"
                    Layout.alignment: Qt.AlignTop
                    side: 22
                    symbolSize: Theme.fontBody
                    menu: Component {
                        MacMenu {
                            id: riskMenu
                            objectName: "riskMenu"
                            ProjectMenuItem {
                                objectName: "closeOrReopenItem"
                                text: riskCard.isClosed ? "Reopen" : "Mark as Closed"
                                symbol: riskCard.isClosed ? "arrow.uturn.backward.circle" : "checkmark.circle.fill"
                                onTriggered: tab.viewModel.setRiskStatus(riskCard.riskID, riskCard.isClosed ? "open" : "closed")
                            }
                            MenuSeparator {}
                            Instantiator {
                                model: riskCard.statusChoices
                                delegate: ProjectMenuItem {
                                    required property var modelData
                                    objectName: "riskStatusItem"
                                    text: modelData.title
                                    onTriggered: tab.viewModel.setRiskStatus(riskCard.riskID, modelData.raw)
                                }
                                onObjectAdded: function(index, object) { riskMenu.insertItem(index + 2, object) }
                                onObjectRemoved: function(index, object) { riskMenu.removeItem(object) }
                            }
                            MenuSeparator {}
                            ProjectMenuItem {
                                text: "Edit…"
                                symbol: "pencil"
                                onTriggered: tab.viewModel.editRisk(riskCard.riskID)
                            }
                            ProjectMenuItem {
                                objectName: "deleteRiskItem"
                                text: "Delete"
                                symbol: "trash"
                                isDestructive: true
                                onTriggered: tab.viewModel.deleteRisk(riskCard.riskID)
                            }
                        }
                    }
                }
            }
        }
    }
}
