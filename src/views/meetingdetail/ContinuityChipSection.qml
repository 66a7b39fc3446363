pragma ComponentBehavior: Bound
import QtQuick
import Tanvo.Views

// A small label over a wrapping flow of chips, one per text: topic chips, or person chips when
// a symbol is given. The first ones show, with "+N more" for the next.
Column {
    id: section
    property string title
    property var texts: []
    property color tint: Theme.indigo
    property string symbol
    property real chipSpacing: 4
    property string emptyText
    property color emptyColor: Theme.tertiaryLabel
    spacing: 6

    Text {
        visible: section.title.length > 0
        text: section.title
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontCaption2
        font.weight: Font.DemiBold
        color: Theme.secondaryLabel
    }
    Text {
        objectName: "chipSectionEmptyText"
        visible: section.texts.length === 0 && section.emptyText.length > 0
        width: section.width
        wrapMode: Text.Wrap
        text: section.emptyText
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontCaption
        color: section.emptyColor
    }
    // The first chips, and "+N more" for the next ones: an answer may name thousands.
    ChipsShown {
        id: chipsShown
        texts: section.texts
    }
    FlowLayout {
        visible: section.texts.length > 0
        width: section.width
        spacing: section.chipSpacing
        lineSpacing: 4
        Repeater {
            model: chipsShown.shown
            delegate: ContinuityChip {
                required property string modelData
                text: modelData
                symbol: section.symbol
                tint: section.tint
            }
        }
        MoreChipsButton {
            chips: chipsShown
            tint: section.tint
        }
    }
}
