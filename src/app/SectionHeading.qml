import QtQuick
import Tanvo.Views

Text {
    font.family: Theme.fontFamily
    font.pixelSize: Theme.fontCaption
    font.weight: Font.DemiBold
    font.capitalization: Font.AllUppercase
    font.letterSpacing: 0.4
    color: Theme.secondaryText
}
