import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Settings

// The About tab: name, version, links and the updater's state.
Rectangle {
    id: tab
    objectName: "aboutSettingsTab"
    property alias viewModel: viewModel
    // The application's icon (the application's image provider gives it); a drawn mark without.
    property string iconSource
    function shown() {}

    color: Theme.windowBackground

    AboutSettingsTabModel { id: viewModel }

    ThemedScrollView {
        id: scroll
        anchors.fill: parent
        clip: true

        ColumnLayout {
            width: scroll.availableWidth
            spacing: 20

            ColumnLayout {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 28
                spacing: 8
                Image {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredWidth: 96
                    Layout.preferredHeight: 96
                    visible: tab.iconSource.length > 0
                    source: tab.iconSource
                    sourceSize: Qt.size(192, 192)
                    smooth: true
                }
                Rectangle {
                    Layout.alignment: Qt.AlignHCenter
                    visible: tab.iconSource.length === 0
                    implicitWidth: 96
                    implicitHeight: 96
                    radius: 22
                    gradient: Gradient {
                        GradientStop { position: 0; color: Theme.indigo }
                        GradientStop { position: 1; color: Theme.violet }
                    }
                    Icon { anchors.centerIn: parent; name: "waveform"; size: 48; color: Theme.white }
                }
                Text {
                    Layout.alignment: Qt.AlignHCenter
                    text: "Tanvo"
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontTitle2
                    font.bold: true
                    color: Theme.label
                }
                Text {
                    objectName: "aboutVersion"
                    Layout.alignment: Qt.AlignHCenter
                    text: viewModel.versionText
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    color: Theme.secondaryLabel
                }
                Text {
                    Layout.alignment: Qt.AlignHCenter
                    text: "Your meetings, understood — on your own computer."
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    color: Theme.tertiaryLabel
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 40
                Layout.rightMargin: 40
                spacing: 10

                Rectangle {
                    id: updateCard
                    objectName: "updateCard"
                    property string card: viewModel.card
                    Layout.fillWidth: true
                    implicitHeight: cardRow.implicitHeight + 24
                    radius: 10
                    color: card === "ready" ? Theme.alpha(Theme.systemGreen, 0.08)
                           : card === "checkFailed" ? Theme.alpha(Theme.systemOrange, 0.1)
                           : card === "upToDate" || card === "checking" ? Theme.cardBackground : Theme.alpha("#007AFF", 0.06)
                    RowLayout {
                        id: cardRow
                        anchors.fill: parent
                        anchors.margins: 12
                        spacing: 10
                        BusyIndicator {
                            visible: updateCard.card === "downloading" || updateCard.card === "checking"
                            running: visible
                            implicitWidth: 22
                            implicitHeight: 22
                        }
                        Icon {
                            objectName: "updateCardIcon"
                            visible: updateCard.card !== "downloading" && updateCard.card !== "checking"
                            name: updateCard.card === "ready" ? "arrow.down.circle.fill"
                                  : updateCard.card === "available" ? "arrow.down.circle"
                                  : updateCard.card === "checkFailed" ? "exclamationmark.triangle" : "checkmark.circle"
                            size: updateCard.card === "upToDate" || updateCard.card === "checkFailed" ? Theme.fontTitle3 : Theme.fontTitle2
                            color: updateCard.card === "available" ? "#007AFF"
                                   : updateCard.card === "checkFailed" ? Theme.systemOrange : Theme.systemGreen
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Text {
                                objectName: "updateCardText"
                                Layout.fillWidth: true
                                text: updateCard.card === "ready" ? viewModel.readyText
                                      : updateCard.card === "downloading" ? "Downloading update…"
                                      : updateCard.card === "available" ? viewModel.availableText
                                      : updateCard.card === "checking" ? "Checking for updates…"
                                      : updateCard.card === "checkFailed" ? viewModel.checkErrorMessage : "Tanvo is up to date"
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font.family: Theme.fontFamily
                                font.pixelSize: 13
                                font.weight: updateCard.card === "ready" ? Font.DemiBold
                                             : updateCard.card === "upToDate" || updateCard.card === "checking" ? Font.Normal : Font.Medium
                                color: updateCard.card === "upToDate" || updateCard.card === "checking" ? Theme.secondaryLabel : Theme.label
                            }
                            Text {
                                visible: updateCard.card === "ready" && viewModel.releaseNotes.length > 0
                                Layout.fillWidth: true
                                text: viewModel.releaseNotes
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                maximumLineCount: 3
                                elide: Text.ElideRight
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontCaption
                                color: Theme.secondaryLabel
                            }
                            ProgressBar {
                                visible: updateCard.card === "downloading"
                                Layout.fillWidth: true
                                from: 0
                                to: 1
                                value: viewModel.downloadProgress
                            }
                        }
                        Text {
                            visible: updateCard.card === "downloading"
                            textFormat: Text.PlainText
                            text: viewModel.percentText
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCaption
                            color: Theme.secondaryLabel
                        }
                        ThemedButton {
                            objectName: "restartToUpdate"
                            visible: updateCard.card === "ready"
                            style: "prominent"
                            tint: Theme.systemGreen
                            fontWeight: Font.DemiBold
                            label: "Restart to Update"
                            onClicked: viewModel.installUpdate()
                        }
                        ThemedButton {
                            objectName: "checkNow"
                            visible: updateCard.card === "upToDate" || updateCard.card === "checkFailed"
                            label: "Check Now"
                            onClicked: viewModel.checkNow()
                        }
                    }
                }
                // Why the download failed, whole: the reason may name a folder and sizes, longer
                // than a line.
                RowLayout {
                    objectName: "updateError"
                    visible: viewModel.errorMessage.length > 0
                    Layout.alignment: Qt.AlignHCenter
                    Layout.maximumWidth: updateCard.width
                    spacing: 4
                    Icon {
                        Layout.alignment: Qt.AlignTop
                        name: "exclamationmark.triangle"
                        size: Theme.fontCaption
                        color: Theme.systemRed
                    }
                    Text {
                        objectName: "updateErrorText"
                        Layout.fillWidth: true
                        text: viewModel.errorMessage
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        color: Theme.systemRed
                    }
                }
            }

            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 16
                ThemedButton {
                    objectName: "privacyLink"
                    style: "plain"
                    tint: "#007AFF"
                    systemImage: "hand.raised.fill"
                    label: "Privacy Policy"
                    onClicked: viewModel.openAddress(viewModel.privacyAddress)
                }
                ThemedButton {
                    objectName: "termsLink"
                    style: "plain"
                    tint: "#007AFF"
                    systemImage: "doc.text"
                    label: "Terms"
                    onClicked: viewModel.openAddress(viewModel.termsAddress)
                }
            }
            Item { implicitHeight: 12 }
        }
    }
}
