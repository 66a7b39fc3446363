import QtQuick
import QtQuick.Layouts
import Tanvo.Views

// The row of the settings tabs: an optional symbol, a title with an optional caption and detail
// line under it, and the row's control at the trailing edge. Placed with anchors and a
// column, not with layouts nested in the tab's layout: a wrapping title or caption changes the
// row's height at once at every width, so the control always stands on its own row and the rows
// below move down with it.
Item {
    id: row
    property string symbol
    // The symbol drawn: `symbol`, unless a kind of row chooses another by its state.
    property string shownSymbol: row.symbol
    property color symbolColor: Theme.secondaryLabel
    property int symbolSize: 18
    // The width of the symbol's column (the texts begin after it and the spacing).
    property real symbolWidth: 22
    property real symbolTopMargin: 0
    property string title
    property int titleSize: Theme.fontBody
    property int titleWeight: Font.Normal
    property color titleColor: Theme.label
    property string caption
    property color captionColor: Theme.secondaryLabel
    // A second caption line, as a warning in its own colour.
    property string detail
    property color detailColor: Theme.systemOrange
    property real spacing: Theme.spacingLarge
    // Space between the title and the caption.
    property real textSpacing: 2
    // The texts' opacity (a row whose control is off bounds dims its words).
    property real textOpacity: 1
    property real horizontalPadding: 0
    property real verticalPadding: 0
    // The control in the middle of the row's height, or at its top.
    property bool controlAtTop: false
    // The control, at the trailing edge.
    default property alias control: trailing.data
    readonly property alias titleItem: titleText
    readonly property alias captionItem: captionText
    readonly property alias detailItem: detailText

    Layout.fillWidth: true
    implicitWidth: 2 * row.horizontalPadding + textStart + titleText.implicitWidth
                   + (trailing.implicitWidth > 0 ? row.spacing + trailing.implicitWidth : 0)
    implicitHeight: 2 * row.verticalPadding
                    + Math.max(texts.implicitHeight, trailing.implicitHeight,
                               symbolItem.visible ? symbolItem.implicitHeight + row.symbolTopMargin : 0)

    readonly property real textStart: symbolItem.visible ? row.symbolWidth + row.spacing : 0

    Icon {
        id: symbolItem
        visible: row.shownSymbol.length > 0
        x: row.horizontalPadding + (row.symbolWidth - width) / 2
        y: row.verticalPadding + (row.controlAtTop ? row.symbolTopMargin
                                  : Math.max(row.symbolTopMargin, (row.height - 2 * row.verticalPadding - height) / 2))
        name: row.shownSymbol
        size: row.symbolSize
        color: row.symbolColor
    }
    Column {
        id: texts
        x: row.horizontalPadding + row.textStart
        y: row.verticalPadding + (row.controlAtTop ? 0 : Math.max(0, (row.height - 2 * row.verticalPadding - height) / 2))
        width: Math.max(0, row.width - 2 * row.horizontalPadding - row.textStart
                           - (trailing.implicitWidth > 0 ? trailing.implicitWidth + row.spacing : 0))
        spacing: row.textSpacing
        opacity: row.textOpacity
        Text {
            id: titleText
            objectName: "settingsRowTitle"
            visible: row.title.length > 0
            width: texts.width
            textFormat: Text.PlainText
            text: row.title
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: row.titleSize
            font.weight: row.titleWeight
            color: row.titleColor
        }
        CaptionText {
            id: captionText
            objectName: "settingsRowCaption"
            visible: row.caption.length > 0
            width: texts.width
            text: row.caption
            color: row.captionColor
        }
        CaptionText {
            id: detailText
            objectName: "settingsRowDetail"
            visible: row.detail.length > 0
            width: texts.width
            text: row.detail
            color: row.detailColor
        }
    }
    RowLayout {
        id: trailing
        anchors.right: parent.right
        anchors.rightMargin: row.horizontalPadding
        y: row.verticalPadding + (row.controlAtTop ? 0 : (row.height - 2 * row.verticalPadding - height) / 2)
        spacing: Theme.spacingMedium
    }
}
