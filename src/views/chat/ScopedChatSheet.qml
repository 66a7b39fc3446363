pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Tanvo.Views
import Tanvo.Views.Chat

// The frame of the chat sheets over one meeting, one document or one project: a header (the
// subject's tile, the headline and subtitle, the persona switcher, what the model sees, which
// model answers, "Done"), the empty state or the conversation, and the composer. Escape closes
// it like "Done"; closing stops the answer being produced, and the conversation goes with the
// sheet.
Popup {
    id: sheet

    property ScopedChatSheetViewModel viewModel
    // The tile before the title block (the document and project sheets); none by default.
    property Component leading: null
    property real minimumWidth: 560
    property real idealWidth: 720
    property real minimumHeight: 520
    property real idealHeight: 640
    property real chipWidth: 460
    property color chipHoverBorder: Theme.alpha(Theme.border, 0.8)

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: Math.max(sheet.minimumWidth, Math.min(sheet.idealWidth, parent ? parent.width - 40 : sheet.idealWidth))
    height: Math.max(sheet.minimumHeight, Math.min(sheet.idealHeight, parent ? parent.height - 40 : sheet.idealHeight))
    modal: true
    // The keyboard comes back to the sheet when a menu opened from it closes, so Escape still
    // reaches it.
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape
    background: Rectangle { radius: 12; color: Theme.windowBackground; border.width: 0.5; border.color: Theme.border }
    T.Overlay.modal: Rectangle { color: Theme.alpha("black", 0.25) }

    onOpened: {
        composer.focusField()
        sheet.viewModel.appear()
    }
    onClosed: sheet.viewModel.close()

    contentItem: MacThemedPane {
        fill: "transparent"
        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            Rectangle {
                objectName: "sheetHeader"
                Layout.fillWidth: true
                Layout.preferredHeight: header.implicitHeight + 24
                color: Theme.alpha(Theme.cardBackground, 0.7)
                radius: 12
                Rectangle {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: 12
                    color: parent.color
                }
                RowLayout {
                    id: header
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    anchors.rightMargin: 16
                    anchors.topMargin: 12
                    anchors.bottomMargin: 12
                    spacing: 12

                    Loader {
                        active: sheet.leading !== null
                        visible: active
                        sourceComponent: sheet.leading
                    }
                    Column {
                        Layout.fillWidth: true
                        Layout.minimumWidth: 80
                        spacing: 2
                        Row {
                            spacing: 6
                            Icon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: "bubble.left.and.bubble.right.fill"
                                size: Theme.fontCaption
                                color: sheet.viewModel.tint
                            }
                            Text {
                                objectName: "sheetHeadline"
                                anchors.verticalCenter: parent.verticalCenter
                                text: sheet.viewModel.headline
                                textFormat: Text.PlainText
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontBody
                                font.weight: Font.DemiBold
                                color: Theme.label
                            }
                        }
                        Text {
                            objectName: "sheetSubtitle"
                            width: parent.width
                            text: sheet.viewModel.subtitle
                            textFormat: Text.PlainText
                            maximumLineCount: 1
                            elide: Text.ElideRight
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontSubheadline
                            color: Theme.secondaryLabel
                        }
                    }
                    PersonaMenu {
                        objectName: "personaSwitcher"
                        visible: sheet.viewModel.hasPersonaSwitcher
                        compact: true
                        capsule: sheet.viewModel.personaCapsule
                        entries: sheet.viewModel.personaMenuEntries
                        tooltip: sheet.viewModel.personaTooltip
                        onDefaultChosen: sheet.viewModel.selectDefaultAssistant()
                        onPersonaChosen: function(id) { sheet.viewModel.selectPersona(id) }
                    }
                    ChatCapsule {
                        objectName: "sheetContextChip"
                        // Lines of what the model sees and which model answers, not buttons.
                        focusPolicy: Qt.NoFocus
                        symbol: "doc.text.magnifyingglass"
                        label: sheet.viewModel.contextLine
                        tooltip: sheet.viewModel.contextTooltip
                    }
                    ChatCapsule {
                        objectName: "sheetModelChip"
                        focusPolicy: Qt.NoFocus
                        showsDot: true
                        dotColor: sheet.viewModel.hasAvailableModel ? Theme.systemGreen : Theme.systemOrange
                        label: sheet.viewModel.modelName
                        itemSpacing: 6
                        maximumLabelWidth: 180
                    }
                    ThemedButton {
                        objectName: "doneButton"
                        label: "Done"
                        small: true
                        onClicked: sheet.close()
                    }
                }
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: Theme.hairline
                color: Theme.divider
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                ScopedChatEmptyState {
                    anchors.fill: parent
                    visible: sheet.viewModel.conversation.isEmpty
                    viewModel: sheet.viewModel
                    chipWidth: sheet.chipWidth
                    chipHoverBorder: sheet.chipHoverBorder
                }
                ChatMessageList {
                    anchors.fill: parent
                    visible: !sheet.viewModel.conversation.isEmpty
                    conversation: sheet.viewModel.conversation
                    padding: 20
                    indicatorPadding: 20
                    indicatorTint: sheet.viewModel.tint
                }
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: Theme.hairline
                color: Theme.divider
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: composer.implicitHeight + 32
                color: Theme.alpha(Theme.cardBackground, 0.7)
                radius: 12
                Rectangle {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    height: 12
                    color: parent.color
                }
                ChatComposer {
                    id: composer
                    anchors.fill: parent
                    anchors.margins: 16
                    conversation: sheet.viewModel.conversation
                    placeholder: sheet.viewModel.placeholder
                    accent: sheet.viewModel.tint
                }
            }
        }
    }
}
