pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Projects

// The project's risks and issues in the order they were added, each opened in the editor or
// moved to another status from its menu.
Column {
    id: tab
    required property MacProjectDetailViewModel viewModel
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
    Repeater {
        model: tab.viewModel.riskRows
        delegate: Rectangle {
            id: riskCard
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
                AbstractButton {
                    id: riskMenuButton
                    objectName: "riskMenuButton"
                    Layout.alignment: Qt.AlignTop
                    padding: 4
                    onClicked: riskMenu.popup(riskMenuButton, 0, riskMenuButton.height + 2)
                    contentItem: Icon { name: "ellipsis.circle"; color: Theme.secondaryLabel }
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
