import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views
import Tanvo.Views.Projects

// The project capsule of a meeting's toolbar and its menu: the linked project with Unlink, the
// suggested projects, every project that is not archived, and New Project… (quick creator).
AbstractButton {
    id: picker
    objectName: "meetingProjectPicker"
    property string meetingID
    readonly property color tint: picker.viewModel.labelColorHex.length > 0 ? Theme.fromHex(picker.viewModel.labelColorHex) : Theme.secondaryLabel

    MacMeetingProjectPickerViewModel {
        id: pickerModel
        meetingID: picker.meetingID
    }
    property alias viewModel: pickerModel

    leftPadding: 8
    rightPadding: 8
    topPadding: 4
    bottomPadding: 4
    // The menu and its project entries are made when it first opens: a detail view is built for
    // each meeting shown (and every save of meetings renews the lists), while few menus are opened.
    property MacMenu pickerMenu: null
    onClicked: {
        pickerModel.refreshSuggestions()
        picker.pickerMenu = picker.pickerMenu ?? menuComponent.createObject(picker)
        picker.pickerMenu.popup(picker, 0, picker.height + 2)
    }
    // From the label's own width (up to 240), not the shown one: a toolbar that shrinks the
    // capsule shortens the name, and the capsule still asks for its whole width, in whole pixels
    // as the toolbar places it.
    implicitWidth: Math.ceil(leftPadding + rightPadding + labelSymbol.implicitWidth + chevron.implicitWidth
                             + 2 * pickerRow.spacing + Math.min(pickerLabel.implicitWidth, 240))
    contentItem: Row {
        id: pickerRow
        spacing: 5
        Icon { id: labelSymbol; anchors.verticalCenter: parent.verticalCenter; name: pickerModel.labelSymbol; size: Theme.fontCaption + 1; color: picker.tint }
        Text {
            id: pickerLabel
            objectName: "pickerLabel"
            anchors.verticalCenter: parent.verticalCenter
            // One line; a very long name is shortened so the toolbar keeps its other items.
            width: Math.max(0, Math.min(implicitWidth, 240,
                                        picker.availableWidth - labelSymbol.implicitWidth - chevron.implicitWidth - 2 * pickerRow.spacing))
            text: pickerModel.label
            textFormat: Text.PlainText
            maximumLineCount: 1
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption + 1
            font.weight: Font.Medium
            color: Theme.label
        }
        Icon { id: chevron; anchors.verticalCenter: parent.verticalCenter; name: "chevron.down"; size: Theme.fontCaption2; color: Theme.tertiaryLabel }
    }
    background: Rectangle {
        radius: height / 2
        color: pickerModel.hasLinkedProject ? Theme.alpha(picker.tint, 0.15) : Theme.alpha(Theme.secondaryLabel, 0.1)
    }

    Component {
        id: menuComponent
        MacMenu {
            id: projectMenu
            objectName: "meetingProjectMenu"
            // As wide as its widest entry (a project with its client), within bounds.
            property real widestEntry: 0
            width: Math.min(480, Math.max(200, projectMenu.widestEntry + projectMenu.leftPadding + projectMenu.rightPadding))
            onAboutToShow: {
                let widest = 0
                for (let k = 0; k < projectMenu.count; ++k) {
                    // Entries hidden in this state have no height (the menu is not on screen yet,
                    // so none is visible).
                    const entry = projectMenu.itemAt(k)
                    if (entry && entry.height > 0)
                        widest = Math.max(widest, entry.implicitWidth)
                }
                projectMenu.widestEntry = widest
            }
            function indexAfter(entry) {
                for (let k = 0; k < projectMenu.count; ++k) {
                    if (projectMenu.itemAt(k) === entry)
                        return k + 1
                }
                return projectMenu.count
            }
            ProjectMenuItem {
                objectName: "linkedProjectItem"
                visible: pickerModel.hasLinkedProject
                height: visible ? implicitHeight : 0
                enabled: false
                text: "Linked: " + pickerModel.label
                symbol: "checkmark.circle.fill"
            }
            ProjectMenuItem {
                objectName: "unlinkProjectItem"
                visible: pickerModel.hasLinkedProject
                height: visible ? implicitHeight : 0
                text: "Unlink"
                symbol: "link.badge.minus"
                isDestructive: true
                onTriggered: pickerModel.unlink()
            }
            MenuSeparator {
                visible: pickerModel.hasLinkedProject
                height: visible ? implicitHeight : 0
            }
            ProjectMenuItem {
                id: suggestedHeader
                objectName: "suggestedHeader"
                visible: pickerModel.suggestions.length > 0
                height: visible ? implicitHeight : 0
                enabled: false
                isSecondary: true
                text: "Suggested"
            }
            // Each list goes in after its header, wherever that stands when the list is rebuilt.
            Instantiator {
                model: pickerModel.suggestions
                delegate: ProjectMenuItem {
                    required property var modelData
                    objectName: "suggestedProjectItem"
                    text: modelData.name
                    symbol: modelData.symbol
                    onTriggered: pickerModel.assign(modelData.id)
                }
                onObjectAdded: function(index, object) { projectMenu.insertItem(projectMenu.indexAfter(suggestedHeader) + index, object) }
                onObjectRemoved: function(index, object) { projectMenu.removeItem(object) }
            }
            MenuSeparator {
                visible: pickerModel.suggestions.length > 0
                height: visible ? implicitHeight : 0
            }
            ProjectMenuItem {
                objectName: "allProjectsHeader"
                enabled: false
                isSecondary: true
                text: "All Projects"
            }
            ProjectMenuItem {
                id: noProjectsItem
                objectName: "noProjectsItem"
                visible: !pickerModel.hasAnyProject
                height: visible ? implicitHeight : 0
                enabled: false
                isSecondary: true
                text: "No projects yet"
            }
            Instantiator {
                model: pickerModel.projects
                delegate: ProjectMenuItem {
                    required property var modelData
                    objectName: "projectItem"
                    text: modelData.name
                    detail: modelData.clientName
                    isChecked: modelData.isLinked
                    symbol: modelData.symbol
                    onTriggered: pickerModel.assign(modelData.id)
                }
                onObjectAdded: function(index, object) { projectMenu.insertItem(projectMenu.indexAfter(noProjectsItem) + index, object) }
                onObjectRemoved: function(index, object) { projectMenu.removeItem(object) }
            }
            MenuSeparator {}
            ProjectMenuItem {
                objectName: "newProjectItem"
                text: "New Project…"
                symbol: "plus.circle.fill"
                onTriggered: pickerModel.showQuickCreate = true
            }
        }
    }

    ProjectSheetPopup {
        objectName: "quickCreatorPopup"
        shown: pickerModel.showQuickCreate
        onDismissed: pickerModel.showQuickCreate = false
        sheet: MacQuickProjectCreatorSheet {
            seedClientID: pickerModel.meetingClientID
            onCreated: function(projectID) { pickerModel.projectCreated(projectID) }
            onCancelled: pickerModel.showQuickCreate = false
        }
    }
}
