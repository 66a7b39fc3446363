pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Copilot
import Tanvo.Views

// One fact check: the verdict, the claim, the rationale and the evidence sources.
Rectangle {
    id: row
    required property string rowId
    required property string assertion
    required property string rationale
    required property string symbol
    required property string chipLabel
    required property string verdictHex
    required property var sources
    signal dismissRequested()
    signal sourceOpened(string sourceID)

    readonly property color verdictColor: "#" + row.verdictHex
    implicitHeight: content.implicitHeight + 20
    radius: 10
    Rectangle {
        anchors.fill: parent
        radius: 10
        color: Theme.alpha(row.verdictColor, 0.06)
        border.width: 1
        border.color: Theme.alpha(row.verdictColor, 0.18)
    }
    color: "transparent"

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 10
        spacing: 6
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Icon { Layout.alignment: Qt.AlignTop; name: row.symbol; size: Theme.fontBody; color: row.verdictColor }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Text {
                    objectName: "factAssertion"
                    Layout.fillWidth: true
                    text: row.assertion
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSubheadline
                    color: Theme.label
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    Rectangle {
                        Layout.alignment: Qt.AlignTop
                        implicitWidth: chip.implicitWidth + 12
                        implicitHeight: chip.implicitHeight + 4
                        radius: height / 2
                        color: Theme.alpha(row.verdictColor, 0.18)
                        Text {
                            id: chip
                            objectName: "verdictChip"
                            anchors.centerIn: parent
                            textFormat: Text.PlainText
                            text: row.chipLabel
                            font.family: Theme.fontFamily
                            font.pixelSize: 9
                            font.bold: true
                            color: row.verdictColor
                        }
                    }
                    Text {
                        objectName: "factRationale"
                        Layout.fillWidth: true
                        text: row.rationale
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        color: Theme.secondaryLabel
                    }
                }
            }
            Button {
                objectName: "dismissFactCheck"
                Layout.alignment: Qt.AlignTop
                flat: true
                hoverEnabled: true
                ToolTip.visible: hovered && Window.window !== null
                ToolTip.text: "Dismiss"
                onClicked: row.dismissRequested()
                contentItem: Icon { name: "xmark"; size: Theme.fontCaption; color: Theme.secondaryLabel }
                background: Item {}
            }
        }
        Repeater {
            model: row.sources
            delegate: Button {
                id: sourceButton
                required property var modelData
                objectName: "factSource"
                Layout.fillWidth: true
                Layout.leftMargin: 22
                flat: true
                onClicked: row.sourceOpened(modelData.id)
                contentItem: RowLayout {
                    spacing: 6
                    Icon { Layout.alignment: Qt.AlignTop; name: "doc.text.fill"; size: Theme.fontCaption; color: Theme.tertiaryLabel }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 1
                        Text {
                            Layout.fillWidth: true
                            text: sourceButton.modelData.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCaption
                            font.weight: Font.DemiBold
                            color: Theme.secondaryLabel
                        }
                        Text {
                            Layout.fillWidth: true
                            text: sourceButton.modelData.snippet
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCaption
                            color: Theme.tertiaryLabel
                        }
                    }
                }
                background: Item {}
            }
        }
    }
}
