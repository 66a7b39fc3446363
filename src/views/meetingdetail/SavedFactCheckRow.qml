pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views

// One saved fact check: the claim with its verdict's symbol, badge and rationale, when it was
// heard, the remove button, and the earlier meetings that back the verdict (each opens its
// meeting when it names one).
Rectangle {
    id: row
    property string assertion
    property string rationale
    property string symbol
    property color tint: Theme.amber
    property string badgeText
    property string detectedText
    // Maps of id, meetingID, meetingTitle, snippet, canOpen.
    property var sources: []
    signal dismissRequested()
    signal sourceOpened(string meetingID)

    implicitHeight: column.implicitHeight + 24
    radius: 12
    color: Theme.alpha(row.tint, 0.06)
    border.width: 1
    border.color: Theme.alpha(row.tint, 0.18)

    Column {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 12
        spacing: 8
        RowLayout {
            width: parent.width
            spacing: 10
            Icon {
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 2
                name: row.symbol
                size: Theme.fontBody
                font.weight: Font.DemiBold
                color: row.tint
            }
            Column {
                Layout.fillWidth: true
                spacing: 4
                Text {
                    objectName: "factCheckAssertion"
                    width: parent.width
                    text: row.assertion
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                    color: Theme.label
                }
                RowLayout {
                    width: parent.width
                    spacing: 8
                    Rectangle {
                        Layout.alignment: Qt.AlignTop
                        implicitWidth: badge.implicitWidth + 14
                        implicitHeight: badge.implicitHeight + 4
                        radius: height / 2
                        color: Theme.alpha(row.tint, 0.18)
                        Text {
                            id: badge
                            objectName: "factCheckBadge"
                            anchors.centerIn: parent
                            text: row.badgeText
                            font.family: Theme.fontFamily
                            font.pixelSize: 10
                            font.weight: Font.Bold
                            color: row.tint
                        }
                    }
                    Text {
                        objectName: "factCheckRationale"
                        Layout.fillWidth: true
                        text: row.rationale
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        color: Theme.secondaryLabel
                    }
                }
                Text {
                    objectName: "factCheckDetected"
                    text: row.detectedText
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption2
                    color: Theme.tertiaryLabel
                }
            }
            AbstractButton {
                objectName: "dismissFactCheckButton"
                Layout.alignment: Qt.AlignTop
                padding: 6
                hoverEnabled: true
                ToolTip.visible: hovered && Window.window !== null
                ToolTip.text: "Remove this fact-check"
                onClicked: row.dismissRequested()
                contentItem: Icon { name: "xmark"; size: Theme.fontCaption; font.weight: Font.DemiBold; color: Theme.secondaryLabel }
                background: Item {}
            }
        }
        Column {
            objectName: "factCheckSources"
            visible: row.sources.length > 0
            width: parent.width - 28
            x: 28
            spacing: 6
            Repeater {
                model: row.sources
                AbstractButton {
                    id: source
                    required property var modelData
                    objectName: "factCheckSource"
                    width: parent.width
                    enabled: source.modelData.canOpen
                    padding: 8
                    onClicked: row.sourceOpened(source.modelData.meetingID)
                    contentItem: RowLayout {
                        spacing: 6
                        Icon {
                            Layout.alignment: Qt.AlignTop
                            Layout.topMargin: 2
                            name: "doc.text.fill"
                            size: Theme.fontCaption
                            color: Theme.tertiaryLabel
                        }
                        Column {
                            Layout.fillWidth: true
                            spacing: 2
                            Text {
                                width: parent.width
                                text: source.modelData.meetingTitle
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontCaption
                                font.weight: Font.DemiBold
                                color: Theme.secondaryLabel
                            }
                            Text {
                                objectName: "factCheckSnippet"
                                width: parent.width
                                text: source.modelData.snippet
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                maximumLineCount: 3
                                elide: Text.ElideRight
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontCaption
                                color: Theme.tertiaryLabel
                            }
                        }
                    }
                    background: Rectangle { radius: 8; color: Theme.alpha(Theme.windowBackground, 0.5) }
                }
            }
        }
    }
}
