import QtQuick
import QtQuick.Dialogs

// Where the calendars come from on this desktop: the user picks ICS files, which become
// calendar sources (the "access" the calendar rows ask for).
FileDialog {
    title: "Choose Calendar Files"
    fileMode: FileDialog.OpenFiles
    nameFilters: ["Calendar files (*.ics)", "All files (*)"]
}
