pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.MeetingDetail

// Re-attributes the stored transcript to speakers with the diarization mode chosen in the menu.
RowLayout {
    id: speakers
    required property MacMeetingDetailViewModel viewModel
    spacing: 12

    AbstractButton {
        id: identify
        objectName: "identifySpeakersButton"
        enabled: speakers.viewModel.canIdentifySpeakers
        hoverEnabled: true
        onClicked: speakers.viewModel.identifySpeakers()
        readonly property color tint: speakers.viewModel.isProcessingSpeakers ? Theme.secondaryLabel : Theme.indigo
        opacity: identify.enabled || speakers.viewModel.isProcessingSpeakers ? 1.0 : 0.45
        contentItem: Row {
            spacing: 6
            BusyIndicator {
                anchors.verticalCenter: parent.verticalCenter
                visible: speakers.viewModel.isProcessingSpeakers
                running: visible
                implicitWidth: 14
                implicitHeight: 14
            }
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                visible: !speakers.viewModel.isProcessingSpeakers
                name: "person.2.wave.2"
                size: Theme.fontSubheadline
                color: identify.tint
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: speakers.viewModel.isProcessingSpeakers ? "Identifying Speakers..." : "Identify Speakers"
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSubheadline
                font.weight: Font.Medium
                color: identify.tint
            }
        }
        background: Item {}
    }
    Item { Layout.fillWidth: true }
    RowLayout {
        objectName: "sortformerDownload"
        visible: speakers.viewModel.isSortformerDownloading
        spacing: 6
        ProgressBar {
            Layout.preferredWidth: 60
            from: 0
            to: 1
            value: speakers.viewModel.sortformerDownloadProgress
        }
        Text {
            textFormat: Text.PlainText
            text: speakers.viewModel.sortformerPercentText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            color: Theme.secondaryLabel
        }
    }
    AbstractButton {
        id: modeButton
        objectName: "diarizationModeMenu"
        hoverEnabled: true
        onClicked: modeMenu.open()
        contentItem: Row {
            spacing: 4
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: speakers.viewModel.diarizationModeName
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                color: Theme.secondaryLabel
            }
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "chevron.up.chevron.down"
                size: 8
                color: Theme.tertiaryLabel
            }
        }
        background: Item {}
        MacMenu {
            id: modeMenu
            y: modeButton.height
            Repeater {
                model: speakers.viewModel.diarizationModes
                MenuItem {
                    id: modeItem
                    required property var modelData
                    width: 360
                    // Closed first: the choice rebuilds the items, and the menu's own closing with them.
                    onTriggered: {
                        modeItem.menu.dismiss()
                        speakers.viewModel.selectDiarizationMode(modeItem.modelData.raw)
                    }
                    contentItem: RowLayout {
                        spacing: 8
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 1
                            Text {
                                text: modeItem.modelData.name
                                textFormat: Text.PlainText
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontBody
                                color: Theme.label
                            }
                            Text {
                                Layout.fillWidth: true
                                text: modeItem.modelData.description
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontCaption
                                color: Theme.secondaryLabel
                            }
                        }
                        Icon {
                            visible: speakers.viewModel.diarizationModelRaw === modeItem.modelData.raw
                            name: "checkmark"
                            size: Theme.fontBody
                            color: Theme.indigo
                        }
                    }
                }
            }
        }
    }
}
