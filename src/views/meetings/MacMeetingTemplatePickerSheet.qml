import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Meetings

// The template library: categories on the left, the built-in and custom template grids on the
// right, a search and "New Custom Template" above. Using a template opens a confirmation that
// names the new meeting and creates it; the sheet never closes itself.
MacThemedPane {
    id: sheet
    objectName: "templatePicker"
    // A meeting was made and saved from a template.
    signal created(string meetingID)
    // "Close".
    signal dismissed()

    implicitWidth: 820
    implicitHeight: 540
    radius: Theme.radiusLarge

    MacMeetingTemplatePickerViewModel {
        id: pickerModel
        onCreated: function(meetingID) { sheet.created(meetingID) }
    }
    property alias viewModel: pickerModel

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            objectName: "pickerToolbar"
            Layout.fillWidth: true
            Layout.margins: Theme.spacingLarge
            spacing: Theme.spacingMedium
            Button {
                objectName: "closePickerButton"
                text: "Close"
                onClicked: sheet.dismissed()
            }
            Item { Layout.fillWidth: true }
            MacColumnSearchField {
                id: search
                objectName: "templateSearchField"
                Layout.preferredWidth: 240
                placeholder: "Search templates"
                accent: Theme.sky
                text: pickerModel.searchText
                onTextChanged: pickerModel.searchText = search.text
            }
            MacColumnToolbarButton {
                objectName: "newCustomTemplateButton"
                systemImage: "plus"
                label: "New Custom Template"
                tint: Theme.sky
                isPrimary: true
                onClicked: pickerModel.newCustomTemplate()
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: Theme.hairline
            color: Theme.divider
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            Rectangle {
                objectName: "categorySidebar"
                Layout.fillHeight: true
                Layout.preferredWidth: 200
                Layout.minimumWidth: 180
                Layout.maximumWidth: 240
                color: Theme.sidebarBackground

                Column {
                    anchors.fill: parent
                    anchors.margins: Theme.spacingMedium
                    spacing: 2

                    component SidebarHeading: Text {
                        leftPadding: Theme.spacingMedium
                        topPadding: Theme.spacingMedium
                        bottomPadding: Theme.spacingSmall
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        font.weight: Font.DemiBold
                        color: Theme.secondaryLabel
                    }
                    component SidebarRow: AbstractButton {
                        id: sidebarRow
                        property string symbol
                        property bool isCurrent: false
                        width: parent ? parent.width : 180
                        hoverEnabled: true
                        leftPadding: Theme.spacingMedium
                        rightPadding: Theme.spacingMedium
                        topPadding: Theme.spacingCompact
                        bottomPadding: Theme.spacingCompact
                        contentItem: Row {
                            spacing: Theme.spacingMedium
                            Icon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: sidebarRow.symbol
                                size: 13
                                color: sidebarRow.isCurrent ? Theme.sky : Theme.secondaryLabel
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: sidebarRow.text
                                textFormat: Text.PlainText
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontBody
                                color: Theme.label
                            }
                        }
                        background: Rectangle {
                            radius: Theme.radiusSmall
                            color: sidebarRow.isCurrent ? Theme.selectionFill
                                 : sidebarRow.hovered ? Theme.hoverFill : "transparent"
                        }
                    }

                    SidebarHeading { text: "Library" }
                    SidebarRow {
                        objectName: "allTemplatesRow"
                        text: "All Templates"
                        symbol: "square.grid.2x2"
                        isCurrent: pickerModel.selectedCategory === ""
                        onClicked: pickerModel.selectedCategory = ""
                    }
                    SidebarHeading { text: "Categories" }
                    Repeater {
                        model: pickerModel.categories
                        delegate: SidebarRow {
                            required property var modelData
                            objectName: "categoryRow"
                            text: modelData.raw
                            symbol: modelData.symbol
                            isCurrent: pickerModel.selectedCategory === modelData.raw
                            onClicked: pickerModel.selectedCategory = modelData.raw
                        }
                    }
                    SidebarHeading {
                        visible: pickerModel.customTemplateCount > 0
                        text: "Yours"
                    }
                    SidebarRow {
                        objectName: "customTemplatesRow"
                        visible: pickerModel.customTemplateCount > 0
                        text: pickerModel.customRowTitle
                        symbol: "person.crop.square.badge.camera"
                        isCurrent: pickerModel.selectedCategory === ""
                        onClicked: pickerModel.selectedCategory = ""
                    }
                }
            }
            Rectangle {
                Layout.fillHeight: true
                Layout.preferredWidth: Theme.hairline
                color: Theme.divider
            }

            ThemedScrollView {
                id: scroll
                objectName: "templateGrids"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true

                ColumnLayout {
                    id: grids
                    width: scroll.availableWidth
                    spacing: 24
                    readonly property int columns: Math.max(1, Math.floor((width - 40 + 16) / (220 + 16)))

                    Item { Layout.preferredHeight: 20 - grids.spacing }

                    Text {
                        objectName: "builtInHeading"
                        visible: pickerModel.builtInTemplates.length > 0
                        Layout.leftMargin: 20
                        text: "Built-in"
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontBody
                        font.weight: Font.DemiBold
                        color: Theme.label
                    }
                    GridLayout {
                        objectName: "builtInGrid"
                        visible: pickerModel.builtInTemplates.length > 0
                        Layout.fillWidth: true
                        Layout.leftMargin: 20
                        Layout.rightMargin: 20
                        columns: grids.columns
                        rowSpacing: 16
                        columnSpacing: 16
                        Repeater {
                            model: pickerModel.builtInTemplates
                            delegate: TemplateCard {
                                required property var modelData
                                objectName: "builtInTemplateCard"
                                Layout.fillWidth: true
                                Layout.fillHeight: true
                                Layout.preferredWidth: 220
                                name: modelData.name
                                icon: modelData.icon
                                tint: modelData.color
                                description: modelData.description
                                minutesText: modelData.minutesText
                                agendaCountText: modelData.agendaCountText
                                onUse: pickerModel.useTemplate(modelData.id)
                            }
                        }
                    }

                    Text {
                        objectName: "customHeading"
                        visible: pickerModel.hasFilteredCustomTemplates
                        Layout.leftMargin: 20
                        text: "Your Templates"
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontBody
                        font.weight: Font.DemiBold
                        color: Theme.label
                    }
                    GridLayout {
                        objectName: "customGrid"
                        visible: pickerModel.hasFilteredCustomTemplates
                        Layout.fillWidth: true
                        Layout.leftMargin: 20
                        Layout.rightMargin: 20
                        columns: grids.columns
                        rowSpacing: 16
                        columnSpacing: 16
                        Repeater {
                            model: pickerModel.customTemplates
                            delegate: TemplateCard {
                                required property string templateID
                                required property color color
                                required name
                                required icon
                                required description
                                required minutesText
                                required agendaCountText
                                objectName: "customTemplateCard"
                                Layout.fillWidth: true
                                Layout.fillHeight: true
                                Layout.preferredWidth: 220
                                tint: color
                                isCustom: true
                                canEdit: true
                                canDelete: true
                                onUse: pickerModel.useCustomTemplate(templateID)
                                onEdit: pickerModel.editCustomTemplate(templateID)
                                onRemove: pickerModel.deleteCustomTemplate(templateID)
                            }
                        }
                    }

                    MacContentUnavailableView {
                        objectName: "noMatchingTemplates"
                        visible: pickerModel.hasNoMatches
                        Layout.fillWidth: true
                        Layout.preferredHeight: 320
                        icon: "magnifyingglass"
                        title: "No matching templates"
                        description: "Try a different search or create a new custom template."
                    }
                    Item { Layout.preferredHeight: 20 - grids.spacing }
                }
            }
        }
    }

    Popup {
        id: confirmation
        objectName: "templateConfirmation"
        anchors.centerIn: parent
        width: 420
        modal: true
        padding: 20
        closePolicy: Popup.CloseOnEscape
        onClosed: pickerModel.cancelPendingTemplate()
        // It takes the keyboard from the library: Escape cancels it alone, and the title takes
        // the typing.
        focus: true
        onOpened: FirstField.focus(confirmation.contentItem)
        background: Rectangle {
            radius: Theme.radiusLarge
            color: Theme.windowBackground
            border.width: 0.5
            border.color: Theme.border
        }
        contentItem: MeetingTemplateConfirmation {
            viewModel: pickerModel
        }
    }

    Popup {
        id: editor
        objectName: "customTemplateEditor"
        anchors.centerIn: parent
        width: 540
        height: 620
        modal: true
        padding: 0
        closePolicy: Popup.CloseOnEscape
        onClosed: pickerModel.showCustomEditor = false
        // The name takes the first keystrokes.
        focus: true
        onOpened: FirstField.focus(editor.contentItem)
        background: Rectangle {
            radius: Theme.radiusLarge
            color: Theme.windowBackground
            border.width: 0.5
            border.color: Theme.border
        }
        // Built afresh for each presentation, for the template chosen at that moment.
        contentItem: Loader {
            active: editor.visible
            sourceComponent: MacCustomTemplateEditorSheet {
                templateID: pickerModel.editingTemplateID
                onDismissed: pickerModel.showCustomEditor = false
            }
        }
    }

    Connections {
        target: pickerModel
        function onPendingTemplateChanged() {
            if (pickerModel.hasPendingTemplate)
                confirmation.open()
            else
                confirmation.close()
        }
        function onShowCustomEditorChanged() {
            if (pickerModel.showCustomEditor)
                editor.open()
            else
                editor.close()
        }
    }
}
