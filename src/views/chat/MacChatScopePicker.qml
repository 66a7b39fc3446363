pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Chat

// The searchable list of a scope chip's popover, 320 wide: a header with the title and, while a
// choice is set, "Clear"; a search field that takes the focus when shown; the options narrowed
// by the search (at most 280 high), the chosen one marked; or "Nothing to filter by yet" / "No
// matches". It reports a choice through `selected` (an empty id for Clear) and changes nothing
// itself.
Item {
    id: picker
    objectName: "scopePicker"

    property string title
    property var options: []
    property string selectedID
    signal selected(string id)
    readonly property alias pickerModel: pickerModel

    implicitWidth: 320
    implicitHeight: column.implicitHeight + 24

    MacChatScopePickerViewModel {
        id: pickerModel
        options: picker.options
        selectedID: picker.selectedID
    }

    function focusSearch() { search.forceActiveFocus() }

    Column {
        id: column
        x: 12
        y: 12
        width: picker.width - 24
        spacing: 8

        RowLayout {
            width: parent.width
            spacing: 6
            Icon {
                name: "line.3.horizontal.decrease.circle"
                color: Theme.secondaryLabel
            }
            Text {
                objectName: "pickerTitle"
                text: picker.title
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSubheadline
                font.weight: Font.DemiBold
                color: Theme.label
            }
            Item { Layout.fillWidth: true }
            ThemedButton {
                objectName: "pickerClear"
                visible: pickerModel.hasSelection
                label: "Clear"
                style: "borderless"
                small: true
                onClicked: picker.selected("")
            }
        }

        Rectangle {
            width: parent.width
            height: searchRow.implicitHeight + 10
            radius: 8
            color: Theme.alpha(Theme.cardBackground, 0.8)
            RowLayout {
                id: searchRow
                x: 8
                width: parent.width - 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                Icon {
                    name: "magnifyingglass"
                    size: Theme.fontCaption
                    color: Theme.tertiaryLabel
                }
                TextField {
                    id: search
                    objectName: "pickerSearch"
                    Layout.fillWidth: true
                    placeholderText: "Search"
                    placeholderTextColor: Theme.tertiaryLabel
                    color: Theme.label
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSubheadline
                    background: null
                    padding: 0
                    text: pickerModel.searchText
                    onTextEdited: pickerModel.searchText = search.text
                }
                AbstractButton {
                    objectName: "pickerClearSearch"
                    visible: pickerModel.showsClearSearch
                    focusPolicy: Qt.NoFocus
                    onClicked: {
                        pickerModel.searchText = ""
                        search.text = ""
                    }
                    contentItem: Icon {
                        name: "xmark.circle.fill"
                        size: Theme.fontCaption
                        color: Theme.tertiaryLabel
                    }
                    background: null
                }
            }
        }

        Rectangle {
            width: parent.width
            height: Theme.hairline
            color: Theme.divider
        }

        Column {
            objectName: "pickerEmpty"
            visible: pickerModel.count === 0
            width: parent.width
            topPadding: 24
            bottomPadding: 24
            spacing: 6
            Icon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "tray"
                size: Theme.fontTitle3
                color: Theme.tertiaryLabel
            }
            Text {
                objectName: "pickerEmptyText"
                anchors.horizontalCenter: parent.horizontalCenter
                text: pickerModel.emptyText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                color: Theme.secondaryLabel
            }
        }

        ListView {
            id: rows
            objectName: "pickerRows"
            visible: pickerModel.count > 0
            width: parent.width
            height: Math.min(contentHeight, 280)
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: pickerModel
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            delegate: Item {
                id: row
                // Laid out before the list places it: its height is final (see DelegateLayout).
                Component.onCompleted: DelegateLayout.settle(row)
                objectName: "pickerRow"
                required property string optionId
                required property string title
                required property string subtitle
                required property string icon
                required property bool isSelected
                required property bool isLast
                width: rows.width
                height: button.implicitHeight + (row.isLast ? 0 : 1)

                AbstractButton {
                    id: button
                    width: parent.width
                    hoverEnabled: true
                    focusPolicy: Qt.NoFocus
                    padding: 6
                    onClicked: picker.selected(row.optionId)
                    contentItem: RowLayout {
                        spacing: 10
                        Icon {
                            Layout.preferredWidth: 18
                            name: row.icon
                            size: Theme.fontSubheadline
                            color: row.isSelected ? Theme.indigo : Theme.secondaryLabel
                        }
                        Column {
                            Layout.fillWidth: true
                            spacing: 2
                            Text {
                                width: parent.width
                                text: row.title
                                textFormat: Text.PlainText
                                maximumLineCount: 1
                                elide: Text.ElideRight
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontSubheadline
                                color: Theme.label
                            }
                            Text {
                                visible: row.subtitle.length > 0
                                width: parent.width
                                text: row.subtitle
                                textFormat: Text.PlainText
                                maximumLineCount: 1
                                elide: Text.ElideRight
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontCaption2
                                color: Theme.secondaryLabel
                            }
                        }
                        Icon {
                            objectName: "pickerCheckmark"
                            visible: row.isSelected
                            name: "checkmark"
                            size: Theme.fontCaption
                            font.weight: Font.DemiBold
                            color: Theme.indigo
                        }
                    }
                    background: Rectangle {
                        radius: 6
                        color: button.hovered ? Theme.hoverFill : "transparent"
                    }
                }
                Rectangle {
                    visible: !row.isLast
                    x: 32
                    y: button.height
                    width: parent.width - 32
                    height: Theme.hairline
                    color: Theme.divider
                }
            }
        }
    }
}
