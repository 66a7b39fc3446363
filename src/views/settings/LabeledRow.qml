import QtQuick
import Tanvo.Views

// A form row: the label at the leading edge, the control at the trailing edge, in the middle of
// the label's height however many lines it wraps onto.
SettingsRow {
    id: row
    property alias label: row.title
}
