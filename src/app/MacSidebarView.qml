pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.App
import Tanvo.Views

// The left column: the search field, the branded header, the thirteen sections and a bottom
// bar with the running recording and the model footer.
Rectangle {
    id: sidebar
    // The selected section's index; -1 for none.
    property int selection: -1
    property string searchText
    // What Return on the section list takes the focus into: the section's page.
    property Item pageArea
    signal selectionChosen(int section)
    signal searchEdited(string text)

    color: Theme.sidebarBackground

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        MacColumnSearchField {
            id: search
            objectName: "searchField"
            Layout.fillWidth: true
            Layout.margins: Theme.spacingRegular
            placeholder: KeyHints.text("Ctrl+K")
            text: sidebar.searchText
            onTextChanged: sidebar.searchEdited(search.text)
        }

        Row {
            objectName: "sidebarHeader"
            spacing: Theme.spacingMedium
            leftPadding: Theme.spacingLarge
            bottomPadding: Theme.spacingCompact
            topPadding: Theme.spacingSmall
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "brain.head.profile"
                size: Theme.fontCaption + 2
                color: Theme.indigo
            }
            Text {
                objectName: "sidebarHeaderTitle"
                anchors.verticalCenter: parent.verticalCenter
                text: "Tanvo"
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                font.weight: Font.DemiBold
                font.capitalization: Font.AllUppercase
                font.letterSpacing: 0.8
                color: Theme.secondaryText
            }
        }
        ListView {
            id: list
            objectName: "sectionList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: MacSidebarModel {}
            // One stop of Tab: Up, Down, Home, End and the page keys choose the section, Return
            // goes into its page.
            ListSelectionKeys {
                view: list
                selectedRow: sidebar.selection
                openFocusTarget: sidebar.pageArea
                onSelected: function(row) { sidebar.selectionChosen(row) }
            }
            delegate: ItemDelegate {
                id: row
                // Laid out before the list places it: its height is final (see DelegateLayout).
                Component.onCompleted: DelegateLayout.settle(row)
                required property int index
                required property string title
                required property string symbol
                required property color accentColor
                readonly property bool isSelected: sidebar.selection === row.index
                objectName: "section_" + row.title
                width: ListView.view.width
                topPadding: 3 + Theme.spacingSmall
                bottomPadding: 3 + Theme.spacingSmall
                leftPadding: Theme.spacingLarge
                onClicked: {
                    list.forceActiveFocus(Qt.MouseFocusReason)
                    sidebar.selectionChosen(row.index)
                }
                background: Rectangle {
                    anchors.fill: parent
                    anchors.leftMargin: Theme.spacingMedium
                    anchors.rightMargin: Theme.spacingMedium
                    radius: Theme.radiusSmall
                    color: row.isSelected ? Theme.selectionFill : "transparent"
                }
                contentItem: Row {
                    spacing: Theme.spacingMedium
                    Icon {
                        objectName: "sectionIcon"
                        width: 20
                        anchors.verticalCenter: parent.verticalCenter
                        name: row.symbol
                        size: Theme.fontBody + 3
                        color: row.isSelected ? row.accentColor : Theme.secondaryLabel
                        scale: 1.0
                        SequentialAnimation on scale {
                            id: bounce
                            running: false
                            NumberAnimation { to: 1.2; duration: 120; easing.type: Easing.OutQuad }
                            NumberAnimation { to: 1.0; duration: 180; easing.type: Easing.OutBack }
                        }
                    }
                    Text {
                        objectName: "sectionTitle"
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        text: row.title
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontBody
                        font.weight: row.isSelected ? Font.Medium : Font.Normal
                        color: Theme.label
                    }
                }
                onIsSelectedChanged: bounce.restart()
            }
        }

        Rectangle {
            objectName: "bottomBar"
            Layout.fillWidth: true
            implicitHeight: bottom.implicitHeight
            color: Theme.alpha(Theme.cardBackground, 0.6)
            ColumnLayout {
                id: bottom
                anchors.fill: parent
                spacing: 0
                SidebarActiveMeetingControls {
                    Layout.fillWidth: true
                }
                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredHeight: Theme.hairline
                    color: Theme.divider
                }
                RowLayout {
                    objectName: "footerRow"
                    Layout.fillWidth: true
                    Layout.leftMargin: Theme.spacingXLarge
                    Layout.rightMargin: Theme.spacingXLarge
                    Layout.topMargin: Theme.spacingRegular
                    Layout.bottomMargin: Theme.spacingRegular
                    spacing: Theme.spacingLarge
                    ModelStatusBadge {}
                    Item { Layout.fillWidth: true }
                    SidebarUnloadModelButton {}
                    SidebarSettingsButton {}
                }
            }
        }
    }
}
