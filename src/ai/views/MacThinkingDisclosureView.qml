import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.AI

// The rounded box that shows a model's reasoning: a header with a chevron ("Thinking…" while the
// reasoning streams, "Reasoning" after), and either a preview of the end of the reasoning (faded
// when it is cut) or the whole text in a scrollable, selectable area.
// Colours come from the system palette, which follows light and dark appearance.
Rectangle {
    id: root
    objectName: "thinkingDisclosure"

    property alias thinkingContent: viewModel.thinkingContent
    property alias isExpanded: viewModel.isExpanded
    property alias isActivelyThinking: viewModel.isActivelyThinking
    readonly property alias viewModel: viewModel

    MacThinkingDisclosureViewModel { id: viewModel }
    SystemPalette { id: palette; colorGroup: SystemPalette.Active }

    implicitWidth: 360
    implicitHeight: column.implicitHeight
    radius: 12
    color: palette.base
    border.width: 0.6
    border.color: Qt.rgba(palette.mid.r, palette.mid.g, palette.mid.b, 0.22)
    clip: true

    Behavior on implicitHeight { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 8

        AbstractButton {
            id: header
            objectName: "thinkingHeader"
            Layout.fillWidth: true
            topPadding: 9
            leftPadding: 12
            rightPadding: 12
            bottomPadding: 0
            onClicked: viewModel.toggleExpanded()
            contentItem: RowLayout {
                spacing: 8
                Label {
                    objectName: "thinkingLabel"
                    textFormat: Text.PlainText
                    text: viewModel.headerText
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: palette.windowText
                    opacity: 0.95 * 0.6
                }
                BusyIndicator {
                    objectName: "thinkingProgress"
                    visible: viewModel.showsProgressIndicator
                    running: visible
                    Layout.preferredWidth: 14
                    Layout.preferredHeight: 14
                }
                Item { Layout.fillWidth: true }
                Rectangle {
                    objectName: "thinkingChevronBadge"
                    width: 22
                    height: 22
                    radius: 11
                    color: Qt.rgba(palette.highlight.r, palette.highlight.g, palette.highlight.b, 0.12)
                    Label {
                        objectName: "thinkingChevron"
                        anchors.centerIn: parent
                        text: "›"
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        color: palette.highlight
                        opacity: 0.9
                        rotation: viewModel.chevronRotation
                        Behavior on rotation { NumberAnimation { duration: 250; easing.type: Easing.InOutQuad } }
                    }
                }
            }
        }

        // Expanded: the reasoning (of a very long one its end), selectable, at most 170 high,
        // following its end.
        Flickable {
            id: expandedArea
            objectName: "thinkingExpandedArea"
            visible: viewModel.isExpanded
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(expandedText.implicitHeight + 1, 170)
            contentHeight: expandedText.implicitHeight + 1
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            onVisibleChanged: if (visible) contentY = Math.max(0, contentHeight - height)
            onContentHeightChanged: contentY = Math.max(0, contentHeight - height)
            opacity: visible ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 200 } }

            TextEdit {
                id: expandedText
                objectName: "thinkingExpandedText"
                width: expandedArea.width
                leftPadding: 12
                rightPadding: 12
                topPadding: 2
                bottomPadding: 12
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                text: viewModel.shownText
                font.pixelSize: 12
                color: palette.windowText
                opacity: 0.92 * 0.6
            }
        }

        // Collapsed: a preview of the end of the reasoning, at most 92 high and under a fade when
        // the text is taller; a short reasoning shows whole, as tall as its text.
        Item {
            id: preview
            objectName: "thinkingPreview"
            readonly property bool isCut: previewText.implicitHeight > viewModel.previewMaximumHeight
            visible: !viewModel.isExpanded
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(viewModel.previewMaximumHeight, previewText.implicitHeight)
            clip: true

            Flickable {
                id: previewArea
                anchors.fill: parent
                contentHeight: previewText.implicitHeight + 1
                interactive: false
                onContentHeightChanged: contentY = Math.max(0, contentHeight - height)
                onHeightChanged: contentY = Math.max(0, contentHeight - height)

                Text {
                    id: previewText
                    objectName: "thinkingPreviewText"
                    width: previewArea.width
                    leftPadding: 12
                    rightPadding: 12
                    topPadding: 2
                    bottomPadding: 10
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: viewModel.previewText
                    font.pixelSize: 12
                    color: palette.windowText
                    opacity: 0.58 * 0.6
                }
            }

            Rectangle {
                objectName: "thinkingFade"
                visible: preview.isCut
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 54
                gradient: Gradient {
                    GradientStop { position: 0.0; color: "transparent" }
                    GradientStop { position: 0.5; color: Qt.rgba(palette.base.r, palette.base.g, palette.base.b, 0.85) }
                    GradientStop { position: 1.0; color: palette.base }
                }
            }
        }
    }
}
