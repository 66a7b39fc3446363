import QtQuick
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.MeetingDetail

// The Highlights tab: the generator row, the last failure, and the meeting's highlights on their
// timeline, or an empty state.
ColumnLayout {
    id: highlights
    required property MacMeetingDetailViewModel viewModel
    // The page's scrolling area, which the timeline follows.
    property Flickable flickable
    readonly property HighlightsTabModel tab: highlights.viewModel.highlightsTab
    spacing: 16

    GeneratorCard {
        objectName: "highlightsGenerator"
        tint: Theme.pink
        symbol: "sparkles"
        title: highlights.tab.generatorTitle
        subtitle: highlights.tab.generatorSubtitle
        isGenerating: highlights.tab.isGenerating
        status: highlights.tab.status
        buttonSymbol: highlights.tab.generatorSymbol
        buttonLabel: highlights.tab.generatorLabel
        canGenerate: highlights.tab.canGenerate
        onGenerate: highlights.tab.generate()
    }
    SectionErrorLine {
        objectName: "highlightsError"
        text: highlights.tab.generationError
    }

    MacHighlightsTimeline {
        objectName: "highlightsTimeline"
        Layout.fillWidth: true
        Layout.preferredHeight: implicitHeight
        Layout.alignment: Qt.AlignTop
        flickable: highlights.flickable
        visible: highlights.tab.body === "timeline"
        tab: highlights.tab
    }
    MacEmptyStateView {
        objectName: "highlightsNotGeneratedState"
        Layout.fillWidth: true
        Layout.preferredHeight: 280
        visible: highlights.tab.body === "emptyWithTranscript"
        icon: "sparkles"
        title: "No Highlights Generated"
        subtitle: "Tap “Generate Highlights” to scan the transcript for the most important moments — decisions, action items, surprising insights, and open questions."
        accentColor: Theme.indigo
    }
    MacEmptyStateView {
        objectName: "highlightsEmptyState"
        Layout.fillWidth: true
        Layout.preferredHeight: 280
        visible: highlights.tab.body === "emptyWithoutTranscript"
        icon: "sparkles"
        title: "No Highlights Yet"
        subtitle: "Record this meeting to enable AI highlight detection."
        accentColor: Theme.indigo
    }
}
