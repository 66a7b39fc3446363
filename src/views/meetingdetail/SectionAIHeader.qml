import QtQuick
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.MeetingDetail

// The AI row above an analysis section: sparkles, the section's title with what a run does (or
// the run's status while it runs), and the button that runs the model for this section alone.
// The caller shows it only while the meeting has a transcript.
Rectangle {
    id: header
    required property MacMeetingDetailViewModel viewModel
    // A MacMeetingDetailViewModel.Section value.
    property int section
    property string title
    property string emptyDescription
    property string resultsDescription
    property bool hasResults: false
    property color tint: Theme.indigo

    readonly property bool running: header.viewModel.runningSections.indexOf(header.section) >= 0
    readonly property string status: header.viewModel.sectionStatuses[String(header.section)] ?? ""

    Layout.fillWidth: true
    implicitHeight: row.implicitHeight + 16
    radius: 10
    color: Theme.alpha(header.tint, 0.06)
    border.width: 0.5
    border.color: Theme.alpha(header.tint, 0.18)

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 8
        anchors.bottomMargin: 8
        spacing: 12
        Icon {
            name: "sparkles"
            size: Theme.fontSubheadline
            color: header.tint
        }
        SectionHeaderLabel {
            Layout.fillWidth: true
            title: header.title
            running: header.running
            status: header.status
            subtitle: header.hasResults ? header.resultsDescription : header.emptyDescription
        }
        SectionRunButton {
            objectName: "sectionRunButton"
            running: header.running
            hasContent: header.hasResults
            dimmed: header.running
            enabled: !header.running
            tint: header.tint
            onClicked: header.viewModel.runSection(header.section)
        }
    }
}
