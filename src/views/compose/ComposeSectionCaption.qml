import QtQuick
import Tanvo.Views

// The caption of a compose section or block: short title-case text shown in capitals.
Text {
    textFormat: Text.PlainText
    font.family: Theme.fontFamily
    font.pixelSize: Theme.fontCaption
    font.weight: Font.DemiBold
    font.letterSpacing: 0.6
    font.capitalization: Font.AllUppercase
    color: Theme.secondaryLabel
}
