pragma ComponentBehavior: Bound
import QtQuick
import Tanvo.Views

// One numbered section of the terms: the number in a 24-point column beside the title (on one
// baseline), then its blocks, each starting under the first letter of the title.
Column {
    id: section
    property string number
    property string title
    property var blocks: []
    spacing: 12

    Item {
        width: parent.width
        height: Math.max(titleText.height, numberText.y + numberText.height)
        OnboardingLabel {
            id: numberText
            objectName: "sectionNumber"
            width: 24
            y: titleText.baselineOffset - baselineOffset
            text: section.number
            opacityLevel: 0.4
            font.family: "monospace"
            font.pixelSize: 11
            font.weight: Font.DemiBold
        }
        OnboardingLabel {
            id: titleText
            objectName: "sectionTitle"
            x: 36
            width: parent.width - x
            text: section.title
            font.pixelSize: 18
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
        }
    }
    Column {
        x: 36
        width: parent.width - 36
        spacing: 12
        Repeater {
            model: section.blocks
            TermsBlockView {
                required property var modelData
                objectName: "termsBlock"
                width: parent.width
                kind: modelData.kind
                text: modelData.text
                items: modelData.items
            }
        }
    }
}
