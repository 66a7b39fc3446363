pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.MeetingDetail

// The Risks tab: the section's AI row (with a transcript), a failed risks run's message, the
// manual composer, then the Open and Resolved cards, or an empty state.
ColumnLayout {
    id: risks
    required property MacMeetingDetailViewModel viewModel
    // The page's scrolling area, which the lists of risks follow.
    property Flickable flickable
    readonly property RisksTabModel tab: risks.viewModel.risksTab
    spacing: 16

    SectionAIHeader {
        objectName: "risksRunRow"
        visible: risks.tab.hasTranscript
        viewModel: risks.viewModel
        section: MacMeetingDetailViewModel.Section.risks
        title: "Risks"
        emptyDescription: "Surface blockers, dependencies, and concerns from the transcript."
        resultsDescription: "Re-extract risks only (resolved items keep their state)."
        hasResults: risks.tab.hasRisks
        tint: Theme.rose
    }
    SectionErrorLine {
        objectName: "risksError"
        text: risks.tab.risksError
    }
    RiskComposer { tab: risks.tab }

    SectionEmptyState {
        objectName: "risksNotFoundState"
        Layout.fillWidth: true
        Layout.topMargin: 40
        Layout.bottomMargin: 40
        visible: !risks.tab.hasRisks && risks.tab.hasTranscript
        icon: "exclamationmark.triangle"
        title: "No Risks Detected"
        message: "Tap Generate above to extract blockers, dependencies, and open concerns from the transcript — or add one manually below."
    }
    MacEmptyStateView {
        objectName: "risksEmptyState"
        Layout.fillWidth: true
        Layout.preferredHeight: 220
        visible: !risks.tab.hasRisks && !risks.tab.hasTranscript
        icon: "exclamationmark.triangle"
        title: "Meeting Risks"
        subtitle: "Add risks manually above, or record a meeting and generate them from the transcript."
        accentColor: Theme.indigo
    }

    MacDetailCard {
        objectName: "openRisksCard"
        visible: risks.tab.openRisks.count > 0
        title: risks.tab.openCardTitle
        icon: "exclamationmark.triangle.fill"
        RiskList { tab: risks.tab; flickable: risks.flickable; rows: risks.tab.openRisks; resolvesTo: true; rowName: "openRiskRow" }
    }
    MacDetailCard {
        objectName: "resolvedRisksCard"
        visible: risks.tab.resolvedRisks.count > 0
        title: risks.tab.resolvedCardTitle
        icon: "checkmark.circle"
        RiskList { tab: risks.tab; flickable: risks.flickable; rows: risks.tab.resolvedRisks; resolvesTo: false; rowName: "resolvedRiskRow" }
    }
}
