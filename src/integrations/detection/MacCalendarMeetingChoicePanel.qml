import QtQuick
import QtQuick.Window
import Tanvo.Views
import Tanvo.Detection

// The window of the calendar-meeting choice: titled, floating above other windows.
Window {
    id: panel
    objectName: "calendarMeetingChoicePanel"
    title: "Choose Calendar Meeting"
    flags: Qt.Dialog | Qt.WindowStaysOnTopHint
    color: Theme.windowBackground
    width: 460
    height: 256

    property alias view: choiceView

    MacCalendarMeetingChoiceView {
        id: choiceView
        anchors.fill: parent
    }
}
