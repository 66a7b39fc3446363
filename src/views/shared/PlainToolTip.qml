import QtQuick
import QtQuick.Controls.Basic

// A tool tip whose text is never read as markup. The attached ToolTip reads its text as rich
// text when it looks like HTML; texts of meetings, calendars, models and users go here instead:
//     PlainToolTip { visible: button.hovered; text: modelData.excerpt }
ToolTip {
    id: tip
    contentItem: Text {
        text: tip.text
        textFormat: Text.PlainText
        font: tip.font
        wrapMode: Text.Wrap
        color: tip.palette.toolTipText
    }
}
