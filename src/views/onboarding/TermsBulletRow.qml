import QtQuick
import Tanvo.Views

// One item of a bulleted list of the terms: the bullet at the top, the text wrapping beside it
// with its continuation lines under its own first line.
Item {
    id: row
    property string text
    height: Math.max(glyph.height, itemText.height)

    OnboardingLabel {
        id: glyph
        text: "•"
        opacityLevel: 0.5
        font.pixelSize: 13
        font.weight: Font.Bold
    }
    OnboardingLabel {
        id: itemText
        objectName: "bulletText"
        x: glyph.width + 8
        width: row.width - x
        text: row.text
        opacityLevel: 0.78
        font.pixelSize: 13
        wrapMode: Text.Wrap
        lineHeightMode: Text.FixedHeight
        lineHeight: font.pixelSize * 1.3 + 3
    }
}
