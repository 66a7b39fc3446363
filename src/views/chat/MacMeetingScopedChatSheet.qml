import QtQuick
import Tanvo.Views
import Tanvo.Views.Chat

// The chat sheet about one meeting: `MacMeetingScopedChatSheet { meetingId: <UUID text> }`,
// then `open()`. A fresh conversation with the default assistant each time it is made.
ScopedChatSheet {
    id: sheet
    objectName: "meetingChatSheet"
    property alias meetingId: model.meetingId

    viewModel: MacMeetingScopedChatSheetViewModel { id: model }
    minimumWidth: 560
    idealWidth: 720
    minimumHeight: 520
    idealHeight: 640
    chipWidth: 420
}
