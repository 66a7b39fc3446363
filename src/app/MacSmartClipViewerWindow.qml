import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.App
import Tanvo.Views

// A shared moment of a meeting: header, audio, transcript, note and surrounding context.
ThemedApplicationWindow {
    id: window
    objectName: "clipViewer"
    required property MacSmartClipViewerModel viewModel
    title: window.viewModel.windowTitle
    width: 640
    height: 560
    minimumWidth: 520
    minimumHeight: 420
    color: Theme.windowBackground

    Component.onCompleted: window.viewModel.preparePlayer()
    onClosing: window.viewModel.stopPlayback()

    ThemedScrollView {
        id: scroll
        anchors.fill: parent

        ColumnLayout {
            id: content
            x: Theme.spacingHuge
            y: Theme.spacingHuge
            width: Math.min(720, scroll.availableWidth - 2 * Theme.spacingHuge)
            height: implicitHeight
            spacing: 18

            RowLayout {
                objectName: "clipHeader"
                spacing: 14
                Rectangle {
                    Layout.alignment: Qt.AlignTop
                    implicitWidth: 44
                    implicitHeight: 44
                    radius: Theme.radiusLarge
                    color: Theme.alpha(Theme.violet, 0.18)
                    Icon {
                        anchors.centerIn: parent
                        name: "scissors"
                        size: Theme.fontTitle3 + 2
                        color: Theme.violet
                    }
                }
                ColumnLayout {
                    spacing: Theme.spacingSmall
                    Text {
                        text: "Meeting clip"
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        font.weight: Font.DemiBold
                        font.capitalization: Font.AllUppercase
                        font.letterSpacing: 0.4
                        color: Theme.violet
                    }
                    Text {
                        objectName: "clipTitle"
                        textFormat: Text.PlainText
                        text: window.viewModel.headerTitle
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontTitle2
                        font.weight: Font.DemiBold
                        color: Theme.primaryText
                    }
                    Text {
                        objectName: "clipSubtitle"
                        textFormat: Text.PlainText
                        text: window.viewModel.subtitle
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        color: Theme.secondaryText
                    }
                }
                Item { Layout.fillWidth: true }
            }

            Rectangle {
                objectName: "clipAudio"
                visible: window.viewModel.hasAudio
                Layout.fillWidth: true
                implicitHeight: audioColumn.implicitHeight + 28
                radius: Theme.radiusLarge
                color: Theme.alpha(Theme.cardBackground, 0.6)
                border.width: 0.5
                border.color: Theme.alpha(Theme.border, 0.3)
                ColumnLayout {
                    id: audioColumn
                    anchors.fill: parent
                    anchors.margins: 14
                    spacing: Theme.spacingMedium
                    RowLayout {
                        spacing: Theme.spacingRegular
                        AbstractButton {
                            objectName: "playPauseButton"
                            onClicked: window.viewModel.togglePlayback()
                            contentItem: Icon {
                                name: window.viewModel.playPauseIcon
                                size: 32
                                color: Theme.violet
                            }
                        }
                        ColumnLayout {
                            spacing: Theme.spacingTiny
                            Text {
                                objectName: "clipLength"
                                textFormat: Text.PlainText
                                text: window.viewModel.lengthLabel
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontSubheadline + 1
                                font.weight: Font.DemiBold
                                color: Theme.primaryText
                            }
                            Text {
                                objectName: "clipAudioStatus"
                                textFormat: Text.PlainText
                                text: window.viewModel.statusLabel
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontCaption2
                                color: Theme.secondaryText
                            }
                        }
                        Item { Layout.fillWidth: true }
                    }
                    ProgressBar {
                        Layout.fillWidth: true
                        from: 0
                        to: 1
                        value: window.viewModel.playerProgress
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: false
                spacing: Theme.spacingCompact
                SectionHeading { text: "Transcript" }
                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredHeight: transcript.contentHeight + 28
                    Layout.fillHeight: false
                    radius: Theme.radiusLarge
                    color: Theme.alpha(Theme.violet, 0.06)
                    border.width: 0.5
                    border.color: Theme.alpha(Theme.violet, 0.18)
                    TextEdit {
                        id: transcript
                        objectName: "clipTranscript"
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.top: parent.top
                        anchors.margins: 14
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        textFormat: TextEdit.PlainText
                        text: window.viewModel.transcriptText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontBody
                        color: Theme.primaryText
                    }
                }
            }

            ColumnLayout {
                visible: window.viewModel.hasNote
                Layout.fillWidth: true
                Layout.fillHeight: false
                spacing: Theme.spacingCompact
                SectionHeading { text: "Note" }
                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredHeight: noteText.contentHeight + 24
                    radius: Theme.spacingRegular
                    color: Theme.alpha(Theme.cardBackground, 0.6)
                    Text {
                        id: noteText
                        objectName: "clipNote"
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.top: parent.top
                        anchors.margins: Theme.spacingLarge
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        text: window.viewModel.note
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontBody
                        color: Theme.primaryText
                    }
                }
            }

            Rectangle {
                objectName: "clipContext"
                visible: window.viewModel.hasContext
                Layout.fillWidth: true
                implicitHeight: contextColumn.implicitHeight + 24
                radius: Theme.spacingRegular
                color: Theme.alpha(Theme.cardBackground, 0.6)
                property bool expanded: false
                ColumnLayout {
                    id: contextColumn
                    anchors.fill: parent
                    anchors.margins: Theme.spacingLarge
                    spacing: Theme.spacingCompact
                    AbstractButton {
                        objectName: "contextDisclosure"
                        onClicked: parent.parent.expanded = !parent.parent.expanded
                        contentItem: Row {
                            spacing: Theme.spacingSmall
                            Icon {
                                name: parent.parent.parent.parent.expanded ? "chevron.down" : "chevron.right"
                                size: Theme.fontCaption
                                color: Theme.secondaryText
                            }
                            Text {
                                text: "Surrounding context"
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontCaption
                                font.weight: Font.DemiBold
                                color: Theme.secondaryText
                            }
                        }
                    }
                    TextEdit {
                        objectName: "clipContextText"
                        visible: contextColumn.parent.expanded
                        Layout.fillWidth: true
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        textFormat: TextEdit.PlainText
                        text: window.viewModel.context
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSubheadline + 1
                        color: Theme.secondaryText
                    }
                }
            }
        }
    }
}
