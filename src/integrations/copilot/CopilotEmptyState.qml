import QtQuick
import QtQuick.Layouts
import Tanvo.Copilot
import Tanvo.Views

// The co-pilot window's empty state: a symbol, a title and a subtitle whose Markdown emphasis
// is rendered, centred, 32 points below the top.
ColumnLayout {
    id: emptyState
    property string symbol
    property string title
    property string subtitle

    Layout.fillWidth: true
    Layout.topMargin: 32
    spacing: Theme.spacingSmall

    Icon {
        Layout.alignment: Qt.AlignHCenter
        name: emptyState.symbol
        size: 26
        color: Theme.tertiaryLabel
    }
    Text {
        objectName: "emptyStateTitle"
        Layout.alignment: Qt.AlignHCenter
        text: emptyState.title
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontSubheadline
        font.weight: Font.DemiBold
        color: Theme.secondaryLabel
    }
    Text {
        objectName: "emptyStateSubtitle"
        Layout.alignment: Qt.AlignHCenter
        Layout.maximumWidth: 280
        Layout.preferredWidth: 280
        text: emptyState.subtitle
        textFormat: Text.MarkdownText
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontCaption
        color: Theme.tertiaryLabel
    }
}
