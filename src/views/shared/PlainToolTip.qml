import QtQuick
import QtQuick.Controls.Basic

// A tool tip whose text is never read as markup. The attached ToolTip reads its text as rich
// text when it looks like HTML; texts of meetings, calendars, models and users go here instead:
//     PlainToolTip { visible: button.hovered; text: modelData.excerpt }
ToolTip {
    id: tip
    // A tip whose item leaves the window while the pointer is on it (a list's row taken away
    // before it is destroyed) has no window to open in once its delay is over: it closes then.
    readonly property bool itemInWindow: parent !== null && parent.Window.window !== null
    onItemInWindowChanged: if (!itemInWindow) close()
    contentItem: Text {
        text: tip.text
        textFormat: Text.PlainText
        font: tip.font
        wrapMode: Text.Wrap
        color: tip.palette.toolTipText
    }
}
