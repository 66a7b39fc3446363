import QtQuick
import Tanvo.Views
import Tanvo.Views.MeetingDetail

Rectangle {
    id: view
    required property string meetingID
    MacMeetingDetailViewModel {
        id: viewModel
        meetingID: view.meetingID
    }
}
