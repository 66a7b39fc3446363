import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Projects

// The frame of the project editing sheets: a badge, the title (and an optional subtitle) and
// the close control; the scrolling form; the footer row. Escape runs `cancelled`.
Rectangle {
    id: scaffold
    property string title
    property string subtitle
    property string symbol
    property color accent: Theme.indigo
    default property alias content: form.data
    property alias footer: footerRow.data
    property alias header: extraHeader.data
    property int contentSpacing: 14
    // The form's Flickable, which a list of thousands of rows in the form follows (NestedListView).
    readonly property Item flickable: scroll.contentItem
    signal cancelled()

    implicitWidth: 520
    implicitHeight: 540
    color: Theme.windowBackground
    radius: Theme.radiusLarge

    Shortcut {
        sequence: "Escape"
        onActivated: scaffold.cancelled()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 8
            Rectangle {
                Layout.preferredWidth: 30
                Layout.preferredHeight: 30
                radius: 8
                color: Theme.alpha(scaffold.accent, 0.18)
                Icon {
                    anchors.centerIn: parent
                    name: scaffold.symbol
                    color: scaffold.accent
                }
            }
            Column {
                Layout.fillWidth: true
                spacing: 1
                Text {
                    objectName: "sheetTitle"
                    width: parent.width
                    text: scaffold.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                    font.weight: Font.DemiBold
                    color: Theme.label
                }
                Text {
                    visible: scaffold.subtitle.length > 0
                    text: scaffold.subtitle
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    color: Theme.secondaryLabel
                }
            }
            AbstractButton {
                objectName: "sheetCloseButton"
                onClicked: scaffold.cancelled()
                contentItem: Icon {
                    name: "xmark.circle.fill"
                    size: Theme.fontTitle3 + 2
                    color: Theme.tertiaryLabel
                }
            }
        }
        Column {
            id: extraHeader
            Layout.fillWidth: true
        }
        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: Theme.hairline; color: Theme.divider }
        ThemedScrollView {
            id: scroll
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            Column {
                id: form
                x: 20
                y: 20
                width: scroll.availableWidth - 40
                spacing: scaffold.contentSpacing
                bottomPadding: 40
            }
        }
        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: Theme.hairline; color: Theme.divider }
        RowLayout {
            id: footerRow
            objectName: "sheetFooter"
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 8
        }
    }
}
