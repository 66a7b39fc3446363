pragma ComponentBehavior: Bound
import QtQuick
import Tanvo.Views

// The topic chips of the preparation brief's Recurring Topics card: each topic in the primary
// colour on a pale amber capsule, wrapping onto as many lines as the width needs. A topic wider
// than the card wraps inside its chip.
FlowLayout {
    id: chips
    property var topics: []
    spacing: 8
    lineSpacing: 8

    // The first topics, and "+N more" for the next ones: an answer may name thousands.
    ChipsShown {
        id: chipsShown
        texts: chips.topics
    }
    Repeater {
        model: chipsShown.shown
        delegate: Rectangle {
            id: chip
            required property string modelData
            objectName: "prepTopicChip"
            implicitWidth: Math.min(label.implicitWidth, Math.max(40, chips.width - 20)) + 20
            implicitHeight: label.height + 10
            radius: Math.min(height / 2, 14)
            color: Theme.alpha(Theme.amber, 0.15)
            Text {
                id: label
                objectName: "prepTopicText"
                x: 10
                y: 5
                width: chip.implicitWidth - 20
                text: chip.modelData
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                color: Theme.label
            }
        }
    }
    MoreChipsButton {
        chips: chipsShown
        tint: Theme.amber
    }
}
