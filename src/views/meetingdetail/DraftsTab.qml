import QtQuick
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.MeetingDetail

// The Drafts tab: the generator row, the last failure, and the meeting's follow-up drafts, or an
// empty state.
ColumnLayout {
    id: drafts
    required property MacMeetingDetailViewModel viewModel
    readonly property DraftsTabModel tab: drafts.viewModel.draftsTab
    spacing: 16

    GeneratorCard {
        objectName: "draftsGenerator"
        tint: Theme.blue
        symbol: "envelope.badge.fill"
        title: drafts.tab.generatorTitle
        subtitle: drafts.tab.generatorSubtitle
        isGenerating: drafts.tab.isGenerating
        status: drafts.tab.status
        buttonSymbol: drafts.tab.generatorSymbol
        buttonLabel: drafts.tab.generatorLabel
        canGenerate: drafts.tab.hasDraftContext
        onGenerate: drafts.tab.generate()
    }
    SectionErrorLine {
        objectName: "draftsError"
        text: drafts.tab.generationError
    }

    MacDraftsView {
        objectName: "draftsView"
        Layout.fillWidth: true
        visible: drafts.tab.body === "drafts"
        tab: drafts.tab
    }
    MacEmptyStateView {
        objectName: "draftsEmptyState"
        Layout.fillWidth: true
        Layout.preferredHeight: 280
        visible: drafts.tab.body === "emptyWithContext"
        icon: "envelope.badge"
        title: "No Drafts Yet"
        subtitle: "Tap “Generate Drafts” to create a follow-up email, team chat message, and doc update from this meeting."
        accentColor: Theme.indigo
    }
    MacEmptyStateView {
        objectName: "draftsNoContextState"
        Layout.fillWidth: true
        Layout.preferredHeight: 280
        visible: drafts.tab.body === "emptyWithoutContext"
        icon: "envelope.badge"
        title: "Not Enough Context"
        subtitle: "Add a summary, action items, decisions, or transcript to this meeting first — drafts are built from those."
        accentColor: Theme.indigo
    }
}
