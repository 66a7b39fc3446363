pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views
import Tanvo.Views.Onboarding

// Step 2: the recommended on-device models; a tap downloads (when needed) and loads one, with
// the progress in its row. One row is highlighted when the step first shows. From the keyboard
// the list is one stop of Tab: the arrow, page, Home and End keys move the highlight (outlined
// while the list has the focus) and start nothing; Return, Enter or Space chooses the
// highlighted model as a tap does.
Column {
    id: step
    required property OnboardingModelChoice choice
    width: parent ? parent.width : 640
    spacing: 24

    Component.onCompleted: step.choice.preselect()

    StepHeader {
        width: parent.width
        icon: "cpu"
        title: "Choose Your AI Model"
        subtitle: "Models run locally on your computer. Choose one to get started."
    }
    ListView {
        id: list
        objectName: "modelList"
        width: parent.width
        height: Math.min(contentHeight, 320)
        clip: true
        spacing: 8
        boundsBehavior: Flickable.StopAtBounds
        model: step.choice
        // Whether the highlight is outlined: once the keyboard brought the focus here or moved
        // the highlight, not after a tap.
        property bool showsKeyboardHighlight: false
        onActiveFocusChanged: if (activeFocus) showsKeyboardHighlight = true
        ScrollBar.vertical: ScrollBar { policy: list.contentHeight > list.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded }
        ListSelectionKeys {
            view: list
            selectedRole: "isSelected"
            keyRole: "modelID"
            onSelected: function(row, key) {
                list.showsKeyboardHighlight = true
                step.choice.highlight(key)
            }
            onOpened: function(row, key) { step.choice.select(key) }
        }
        Keys.onSpacePressed: step.choice.select(step.choice.selectedModelID)
        delegate: OnboardingModelRow {
            id: listRow
            // Laid out before the list places it: its height is final (see DelegateLayout).
            Component.onCompleted: DelegateLayout.settle(listRow)
            required property string modelID
            required name
            required descriptionLine
            required sizeText
            required showsRecommendedBadge
            required showsVisionBadge
            required isSelected
            required isDownloaded
            required isDownloading
            required progressFraction
            required percentText
            required progressText
            required errorText
            showsKeyboardHighlight: isSelected && list.activeFocus && list.showsKeyboardHighlight
            openSettingsTitle: step.choice.openModelSettingsTitle()
            onOpenSettingsClicked: step.choice.openModelSettings()
            objectName: "modelRow_" + modelID
            x: 2
            width: list.width - 4 - (list.contentHeight > list.height ? 10 : 0)
            onTapped: {
                list.forceActiveFocus(Qt.MouseFocusReason)
                list.showsKeyboardHighlight = false
                step.choice.select(modelID)
            }
        }
    }
    OnboardingLabel {
        objectName: "modelCaption"
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: "Models run on-device. Bigger = smarter; smaller = faster. You can switch any time in Settings."
        opacityLevel: 0.4
        font.pixelSize: Theme.fontCaption + 1
        wrapMode: Text.Wrap
    }
}
