import QtQuick
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.MeetingDetail

// The Drafts tab: the generator row, the last failure, and the meeting's follow-up drafts, or an
// empty state. The view that shows the drafts (with its staleness notice, sending and copying) is
// a view of its own and shows its titled placeholder until it exists.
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

    DetailSectionPlaceholder {
        objectName: "draftsViewPlaceholder"
        visible: drafts.tab.body === "drafts"
        title: "Follow-up Drafts"
        subtitle: drafts.tab.isStale ? "These drafts were made before the meeting's last edit. The drafts view is not available yet."
                                     : "The drafts view is not available yet."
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
