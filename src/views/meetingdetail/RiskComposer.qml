import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.MeetingDetail

// The manual composer of the Risks tab: collapsed to one button, or open with the text, the
// severity, the owner and the mitigation.
ColumnLayout {
    id: composer
    required property RisksTabModel tab
    readonly property color tint: Theme.rose
    Layout.fillWidth: true
    spacing: 0

    ComposerOpenButton {
        objectName: "addRiskButton"
        visible: !composer.tab.isComposingRisk
        title: "Add risk manually"
        toolTip: "Add a risk by hand. Manual risks are kept across re-runs of the AI analyzer."
        tint: composer.tint
        onClicked: composer.tab.isComposingRisk = true
    }

    Rectangle {
        id: riskForm
        objectName: "riskComposerForm"
        Layout.fillWidth: true
        visible: composer.tab.isComposingRisk
        // Opened, the composer takes the typing at its text.
        onVisibleChanged: if (riskForm.visible) FirstField.focus(riskForm)
        implicitHeight: form.implicitHeight + 24
        radius: 12
        color: Theme.alpha(Theme.cardBackground, 0.35)
        border.width: 1
        border.color: Theme.alpha(composer.tint, 0.25)
        ColumnLayout {
            id: form
            anchors.fill: parent
            anchors.margins: 12
            spacing: 10
            RowLayout {
                spacing: 8
                Icon { name: "plus.circle.fill"; size: 14; color: composer.tint }
                TextArea {
                    objectName: "riskTextField"
                    Layout.fillWidth: true
                    Layout.maximumHeight: 4 * (font.pixelSize + 6) + topPadding + bottomPadding
                    placeholderText: "What's the risk, blocker, or concern?"
                    placeholderTextColor: Theme.tertiaryLabel
                    text: composer.tab.newRiskText
                    onTextChanged: composer.tab.newRiskText = text
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    padding: 0
                    background: null
                    color: Theme.label
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                    // One line, wrapped: Return adds the risk, Tab goes on to the next control.
                    TextEntry.mode: TextEntry.OneLine
                    Keys.onReturnPressed: composer.tab.addManualRisk()
                    Keys.onEnterPressed: composer.tab.addManualRisk()
                }
                AbstractButton {
                    objectName: "cancelRiskButton"
                    hoverEnabled: true
                    ToolTip.visible: hovered && Window.window !== null
                    ToolTip.text: "Cancel"
                    onClicked: composer.tab.resetRiskComposer()
                    contentItem: Icon { name: "xmark.circle.fill"; size: Theme.fontBody; color: Theme.secondaryLabel }
                    background: Item {}
                }
            }
            RowLayout {
                spacing: 8
                MacSegmentedPicker {
                    objectName: "riskSeverityPicker"
                    Layout.maximumWidth: 220
                    density: "compact"
                    tint: composer.tint
                    segments: [{ id: "low", label: "Low" }, { id: "medium", label: "Medium" }, { id: "high", label: "High" }]
                    selection: composer.tab.newRiskSeverity
                    onActivated: function(value) { composer.tab.newRiskSeverity = value }
                }
                ThemedTextField {
                    objectName: "riskOwnerField"
                    Layout.preferredWidth: 160
                    placeholderText: "Owner (optional)"
                    text: composer.tab.newRiskOwner
                    onTextEdited: composer.tab.newRiskOwner = text
                    onAccepted: composer.tab.addManualRisk()
                }
                Item { Layout.fillWidth: true }
                ThemedButton {
                    objectName: "addRiskConfirmButton"
                    label: "Add"
                    style: "prominent"
                    tint: composer.tint
                    small: true
                    enabled: composer.tab.canAddRisk
                    onClicked: composer.tab.addManualRisk()
                }
            }
            ThemedTextField {
                objectName: "riskMitigationField"
                Layout.fillWidth: true
                placeholderText: "Mitigation (optional)"
                text: composer.tab.newRiskMitigation
                onTextEdited: composer.tab.newRiskMitigation = text
                onAccepted: composer.tab.addManualRisk()
            }
        }
    }
}
