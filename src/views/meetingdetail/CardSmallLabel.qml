import QtQuick
import Tanvo.Views

// A small label inside a card: capitals, semibold, tracked 0.4, at the secondary level.
Text {
    textFormat: Text.PlainText
    font.family: Theme.fontFamily
    font.pixelSize: Theme.fontCaption2
    font.weight: Font.DemiBold
    font.capitalization: Font.AllUppercase
    font.letterSpacing: 0.4
    color: Theme.secondaryLabel
}
