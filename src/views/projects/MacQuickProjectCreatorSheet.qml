pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Projects

// A new project from a name, an optional client and a colour.
ProjectSheetScaffold {
    id: sheet
    objectName: "quickProjectCreator"
    property string seedClientID
    signal created(string projectID)

    MacQuickProjectCreatorViewModel {
        id: creator
        clientID: sheet.seedClientID
        onCreated: function(projectID) { sheet.created(projectID) }
    }
    property alias viewModel: creator
    implicitWidth: 420
    implicitHeight: 360
    title: "New Project"
    symbol: "folder.fill"
    accent: Theme.fromHex(creator.colorHex)

    ProjectSheetSection {
        width: parent.width
        title: "Project Name"
        ThemedTextField {
            objectName: "quickNameField"
            width: parent.width
            placeholderText: "e.g. Acme Q4 Migration"
            text: creator.name
            onTextEdited: creator.name = text
        }
    }
    ProjectSheetSection {
        width: parent.width
        title: "Client"
        AbstractButton {
            id: clientButton
            objectName: "quickClientButton"
            width: parent.width
            leftPadding: 10
            rightPadding: 10
            topPadding: 6
            bottomPadding: 6
            onClicked: clientMenu.popup(clientButton, 0, clientButton.height + 2)
            contentItem: RowLayout {
                spacing: 8
                Icon { name: "briefcase"; color: Theme.secondaryLabel }
                Text {
                    objectName: "quickClientLabel"
                    Layout.fillWidth: true
                    text: creator.clientLabel
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                    color: Theme.label
                }
                Icon { name: "chevron.up.chevron.down"; size: Theme.fontCaption; color: Theme.tertiaryLabel }
            }
            background: Rectangle { radius: 8; color: Theme.alpha(Theme.secondaryLabel, 0.06) }
            MacMenu {
                id: clientMenu
                objectName: "quickClientMenu"
                ProjectMenuItem { text: "None"; onTriggered: creator.clientID = "" }
                MenuSeparator { visible: creator.clientOptions.length > 0; height: visible ? implicitHeight : 0 }
                Instantiator {
                    model: creator.clientOptions
                    delegate: ProjectMenuItem {
                        required property var modelData
                        text: modelData.title
                        symbol: modelData.symbol
                        onTriggered: creator.clientID = modelData.id
                    }
                    onObjectAdded: function(index, object) { clientMenu.insertItem(index + 2, object) }
                    onObjectRemoved: function(index, object) { clientMenu.removeItem(object) }
                }
            }
        }
    }
    ProjectSheetSection {
        width: parent.width
        title: "Color"
        Row {
            spacing: 8
            Repeater {
                model: creator.colorChoices.length
                delegate: AbstractButton {
                    id: swatch
                    required property int index
                    readonly property string hex: creator.colorChoices[swatch.index]
                    objectName: "quickColorSwatch"
                    width: 26
                    height: 26
                    onClicked: creator.colorHex = swatch.hex
                    contentItem: Item {
                        Rectangle { anchors.fill: parent; radius: 13; color: Theme.fromHex(swatch.hex) }
                        Icon {
                            anchors.centerIn: parent
                            visible: creator.colorHex === swatch.hex
                            name: "checkmark"
                            size: Theme.fontCaption2
                            font.weight: Font.Bold
                            color: Theme.white
                        }
                    }
                }
            }
        }
    }

    footer: [
        Item { Layout.fillWidth: true },
        ThemedButton { label: "Cancel"; onClicked: sheet.cancelled() },
        ThemedButton {
            objectName: "quickCreateButton"
            label: "Create"
            style: "prominent"
            isDefault: true
            tint: sheet.accent
            enabled: creator.canCreate
            onClicked: creator.create()
        }
    ]
}
