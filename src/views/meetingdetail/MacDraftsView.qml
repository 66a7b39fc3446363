pragma ComponentBehavior: Bound
import QtQuick
import Tanvo.Views
import Tanvo.Views.MeetingDetail

// The meeting's follow-up drafts: a notice when they predate the meeting's last edit, when they
// were made, and one card per draft with a body (e-mail, chat message, document update). Sending
// and copying go to the tab's model; the view changes nothing itself.
Column {
    id: view
    required property DraftsTabModel tab
    spacing: 12

    Rectangle {
        objectName: "draftsStaleBanner"
        visible: view.tab.isStale
        width: view.width
        implicitHeight: staleRow.implicitHeight + 16
        radius: 8
        color: Theme.alpha(Theme.systemOrange, 0.08)
        Row {
            id: staleRow
            x: 8
            y: 8
            width: parent.width - 16
            spacing: 8
            Icon {
                name: "clock.arrow.circlepath"
                size: Theme.fontCaption
                color: Theme.systemOrange
            }
            Text {
                width: parent.width - 24
                wrapMode: Text.Wrap
                text: "These drafts were generated before your last edit. Refresh to pick up the latest summary and action items."
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                color: Theme.secondaryLabel
            }
        }
    }
    Text {
        objectName: "draftsGeneratedLine"
        x: 4
        width: view.width - 8
        text: view.tab.generatedText
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontCaption2
        color: Theme.tertiaryLabel
    }
    Repeater {
        model: view.tab.drafts
        delegate: DraftCard {
            width: view.width
            tab: view.tab
        }
    }
}
