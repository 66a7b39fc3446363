import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.App
import Tanvo.Views

// Asked at quit when changes could not be saved (a full disk): what failed, and the choice
// between keeping Tanvo running, which goes on trying to save what still waits (an edit undone
// by its failed write waits no more, but can be made again), and quitting without them.
ThemedApplicationWindow {
    id: dialog
    objectName: "unsavedChangesDialog"
    required property UnsavedChangesQuestion question
    // A question, not a window to work in: a declined quit brings a main window back before
    // the question goes, so its going is not the last window closing (which would ask again).
    property bool isPanel: true

    title: "Changes not saved"
    width: 460
    height: column.implicitHeight + 2 * Theme.spacingHuge
    modality: Qt.ApplicationModal
    color: Theme.windowBackground
    flags: Qt.Dialog

    // Closing the window is no answer to quit: Tanvo keeps trying.
    onClosing: dialog.question.answer(false)
    // Escape closes it as "Keep Trying" does.
    Shortcut { sequence: StandardKey.Cancel; onActivated: dialog.close() }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: Theme.spacingHuge
        spacing: Theme.spacingLarge
        Text {
            objectName: "unsavedChangesMessage"
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: "Your latest changes could not be saved."
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontTitle3
            font.weight: Font.Bold
            color: Theme.primaryText
        }
        Text {
            objectName: "unsavedChangesReason"
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: dialog.question.reason
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
            color: Theme.secondaryText
        }
        Text {
            objectName: "unsavedChangesAdvice"
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: "Keep Tanvo running and free some disk space: changes still waiting are saved as soon as there is room, and an undone change can be made again. Quitting now loses them."
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
            color: Theme.secondaryText
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: Theme.spacingMedium
            ThemedButton {
                objectName: "unsavedChangesQuit"
                label: "Quit Anyway"
                destructive: true
                onClicked: {
                    dialog.question.answer(true)
                    dialog.hide()
                }
            }
            ThemedButton {
                objectName: "unsavedChangesKeepTrying"
                label: "Keep Trying"
                style: "prominent"
                focus: true
                onClicked: dialog.close()
            }
        }
    }
}
