pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQml.Models
import Tanvo.Views
import Tanvo.Views.Meetings

// The top of the meeting list column: the title with the number of meetings, the search field,
// the client and date-range menus (with the custom range popover), the sort menu, "Clear
// filters", the calendar refresh feedback and the refresh button. It only edits the list's state.
// The three menus and the custom range popover are made the first time they are wanted, so that
// opening the section makes only the chips.
ColumnLayout {
    id: bar
    required property MacMeetingListViewModel viewModel
    property MacMenu clientMenu: null
    property MacMenu dateMenu: null
    property MacMenu sortMenu: null
    property Popup customRange: null

    function popupBelow(menu, chip) {
        menu.popup(chip, 0, chip.height + 2)
    }

    spacing: 12

    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        Layout.topMargin: 14
        spacing: Theme.spacingMedium
        Text {
            objectName: "sectionTitle"
            Layout.alignment: Qt.AlignBaseline
            text: "Meetings"
            font.family: Theme.fontFamily
            font.pixelSize: 22
            font.weight: Font.Bold
            color: Theme.label
        }
        Rectangle {
            objectName: "meetingCountBadge"
            visible: bar.viewModel.meetingCount > 0
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: countText.implicitWidth + 14
            implicitHeight: countText.implicitHeight + 4
            radius: height / 2
            color: Theme.alpha(Theme.secondaryLabel, 0.15)
            Text {
                id: countText
                objectName: "meetingCount"
                anchors.centerIn: parent
                textFormat: Text.PlainText
                text: bar.viewModel.meetingCount
                font.family: Theme.fontFamily
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Theme.secondaryLabel
            }
        }
        Item { Layout.fillWidth: true }
    }

    MacColumnSearchField {
        id: search
        objectName: "meetingSearchField"
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        placeholder: "Search meetings, tags, transcripts"
        accent: Theme.sky
        text: bar.viewModel.searchText
        onTextChanged: bar.viewModel.searchText = search.text
    }

    ColumnLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        Layout.bottomMargin: 10
        spacing: 7

        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            FilterChip {
                id: clientChip
                objectName: "clientChip"
                symbol: "briefcase.fill"
                label: bar.viewModel.clientChipLabel
                isActive: bar.viewModel.isClientFilterActive
                tint: Theme.emerald
                Layout.fillWidth: true
                Layout.maximumWidth: Math.min(150, implicitWidth)
                onClicked: {
                    bar.clientMenu = bar.clientMenu ?? clientMenuComponent.createObject(bar)
                    bar.popupBelow(bar.clientMenu, clientChip)
                }
            }
            FilterChip {
                id: dateChip
                objectName: "dateRangeChip"
                symbol: bar.viewModel.dateRangeSymbol
                label: bar.viewModel.dateRangeLabel
                isActive: bar.viewModel.isDateRangeActive
                tint: Theme.sky
                Layout.fillWidth: true
                Layout.maximumWidth: implicitWidth
                onClicked: {
                    bar.dateMenu = bar.dateMenu ?? dateMenuComponent.createObject(bar)
                    bar.popupBelow(bar.dateMenu, dateChip)
                }
            }
            Item { Layout.fillWidth: true }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            // While a refresh outcome shows, the sort chip gives up room (its label shortens), so
            // the outcome is read whole in the narrow list column.
            FilterChip {
                id: sortChip
                objectName: "sortChip"
                Layout.fillWidth: true
                Layout.maximumWidth: implicitWidth
                Layout.minimumWidth: 48
                symbol: bar.viewModel.sortSymbol
                label: bar.viewModel.sortLabel
                isActive: bar.viewModel.isSortActive
                tint: bar.viewModel.sortChipTint
                onClicked: {
                    bar.sortMenu = bar.sortMenu ?? sortMenuComponent.createObject(bar)
                    bar.popupBelow(bar.sortMenu, sortChip)
                }
            }
            AbstractButton {
                objectName: "clearFiltersButton"
                visible: bar.viewModel.hasActiveFilters
                hoverEnabled: true
                ToolTip.visible: hovered && Window.window !== null
                ToolTip.text: "Clear filters"
                onClicked: bar.viewModel.clearFilters()
                contentItem: Icon {
                    name: "xmark.circle.fill"
                    size: 13
                    color: Theme.secondaryLabel
                }
            }
            Item { Layout.fillWidth: true }
            CalendarRefreshFeedbackChip {
                objectName: "refreshFeedbackChip"
                Layout.minimumWidth: implicitWidth
                visible: opacity > 0
                opacity: bar.viewModel.hasRefreshFeedback ? 1 : 0
                symbol: bar.viewModel.refreshFeedbackSymbol
                text: bar.viewModel.refreshFeedbackText
                tint: bar.viewModel.refreshFeedbackColor.length > 0 ? bar.viewModel.refreshFeedbackColor : Theme.secondaryLabel
                Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
            }
            CalendarRefreshButton {
                objectName: "calendarRefreshButton"
                isRefreshing: bar.viewModel.isRefreshingCalendar
                onClicked: bar.viewModel.startCalendarRefresh()
            }
        }
    }

    Component {
        id: clientMenuComponent
        MacMenu {
            id: clientMenuPopup
            objectName: "clientMenu"
            MacMenuItem {
                text: "All clients"
                isCurrent: bar.viewModel.isAllClientsSelected
                onTriggered: bar.viewModel.clientFilter = ""
            }
            MacMenuItem {
                objectName: "noClientsItem"
                visible: !bar.viewModel.hasClients
                height: visible ? implicitHeight : 0
                enabled: false
                text: "No clients yet"
            }
            MenuSeparator {
                visible: bar.viewModel.hasClients
                height: visible ? implicitHeight : 0
            }
            Instantiator {
                model: bar.viewModel.clientOptions
                delegate: MacMenuItem {
                    required property var modelData
                    objectName: "clientMenuItem"
                    text: modelData.name
                    isCurrent: modelData.isSelected
                    onTriggered: bar.viewModel.clientFilter = modelData.id
                }
                onObjectAdded: function(index, object) { clientMenuPopup.insertItem(index + 3, object) }
                onObjectRemoved: function(index, object) { clientMenuPopup.removeItem(object) }
            }
        }
    }

    Component {
        id: dateMenuComponent
        MacMenu {
            id: dateMenuPopup
            objectName: "dateRangeMenu"
            Instantiator {
                model: bar.viewModel.dateRangeOptions
                delegate: MacMenuItem {
                    required property var modelData
                    objectName: "dateRangeMenuItem"
                    text: modelData.raw
                    symbol: modelData.symbol
                    isCurrent: modelData.isSelected
                    onTriggered: bar.viewModel.chooseDateRange(modelData.raw)
                }
                onObjectAdded: function(index, object) { dateMenuPopup.insertItem(index, object) }
                onObjectRemoved: function(index, object) { dateMenuPopup.removeItem(object) }
            }
        }
    }

    Component {
        id: sortMenuComponent
        MacMenu {
            id: sortMenuPopup
            objectName: "sortMenu"
            Instantiator {
                model: bar.viewModel.sortOptions
                delegate: MacMenuItem {
                    required property var modelData
                    objectName: "sortMenuItem"
                    text: modelData.raw
                    symbol: modelData.symbol
                    isCurrent: modelData.isSelected
                    onTriggered: bar.viewModel.sortOptionRaw = modelData.raw
                }
                onObjectAdded: function(index, object) { sortMenuPopup.insertItem(index, object) }
                onObjectRemoved: function(index, object) { sortMenuPopup.removeItem(object) }
            }
        }
    }

    Connections {
        target: bar.viewModel
        function onShowCustomRangePopoverChanged() {
            if (bar.viewModel.showCustomRangePopover) {
                bar.customRange = bar.customRange ?? customRangeComponent.createObject(bar)
                bar.customRange.open()
            } else if (bar.customRange) {
                bar.customRange.close()
            }
        }
    }
    Component {
        id: customRangeComponent
        Popup {
            id: customRangePopup
            objectName: "customRangePopover"
            parent: dateChip
            // It takes the keyboard from the menu that opened it: Escape closes it, and a
            // calendar opened from it closes alone.
            focus: true
            y: dateChip.height + 6
            width: 280
            padding: 20
            onClosed: bar.viewModel.showCustomRangePopover = false
            background: Rectangle {
                radius: Theme.radiusLarge
                color: Theme.cardBackground
                border.width: 0.5
                border.color: Theme.border
            }
            contentItem: ColumnLayout {
                objectName: "customRangeContent"
                spacing: 12
                Text {
                    text: "Custom Range"
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                    font.weight: Font.DemiBold
                    color: Theme.label
                }
                DayPickerField {
                    objectName: "fromDateField"
                    Layout.fillWidth: true
                    title: "From"
                    value: bar.viewModel.customRangeStart
                    dateText: bar.viewModel.customRangeStartText
                    onPicked: function(day) { bar.viewModel.setCustomRangeStartDay(day) }
                }
                DayPickerField {
                    objectName: "toDateField"
                    Layout.fillWidth: true
                    title: "To"
                    value: bar.viewModel.customRangeEnd
                    dateText: bar.viewModel.customRangeEndText
                    isSelectable: function(day) { return bar.viewModel.isSelectableEndDay(day) }
                    onPicked: function(day) { bar.viewModel.setCustomRangeEndDay(day) }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Item { Layout.fillWidth: true }
                    Button {
                        id: customRangeDone
                        objectName: "customRangeDone"
                        text: "Done"
                        onClicked: bar.viewModel.showCustomRangePopover = false
                        ButtonKeys { defaultButton: customRangeDone }
                    }
                }
            }
        }
    }
}
