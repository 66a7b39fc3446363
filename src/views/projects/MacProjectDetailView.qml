import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Projects
import Tanvo.Views.Chat
import Tanvo.Views.Compose

// The workspace of one project: the header band on a wash of the project colour, the tab bar,
// and the selected tab's content; the editing sheets it presents write back into the project.
Rectangle {
    id: view
    objectName: "projectDetailView"
    property string projectID
    color: Theme.windowBackground

    MacProjectDetailViewModel {
        id: detailModel
        projectID: view.projectID
    }
    property alias viewModel: detailModel
    readonly property color tint: Theme.fromHex(detailModel.colorHex)

    Shortcut {
        sequence: "Ctrl+Shift+K"
        onActivated: detailModel.sheet = "chat"
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            objectName: "headerBand"
            Layout.fillWidth: true
            implicitHeight: header.implicitHeight + 40
            gradient: Gradient {
                GradientStop { position: 0; color: Theme.alpha(view.tint, 0.12) }
                GradientStop { position: 1; color: "transparent" }
            }
            ProjectHeader {
                id: header
                x: 20
                y: 20
                width: parent.width - 40
                viewModel: detailModel
            }
        }

        ProjectTabBar {
            objectName: "projectTabBar"
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            viewModel: detailModel
        }
        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: Theme.hairline; color: Theme.divider }

        ThemedScrollView {
            id: scroll
            objectName: "tabScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            Item {
                width: scroll.availableWidth
                implicitHeight: tabContent.implicitHeight + 40
                Loader {
                    id: tabContent
                    objectName: "tabContent"
                    x: 20
                    y: 20
                    width: parent.width - 40
                    // A project of long lists shows its tabs once they are decoded.
                    sourceComponent: detailModel.isDecodingLists ? pendingTab : view.tabComponents[detailModel.selectedTab] ?? pendingTab
                }
            }
        }
    }

    readonly property var tabComponents: ({
        "overview": overviewTab,
        "meetings": meetingsTab,
        "tasks": tasksTab,
        "decisions": decisionsTab,
        "risks": risksTab,
        "milestones": milestonesTab,
        "notes": notesTab,
        "documents": documentsTab,
        "insights": insightsTab,
    })

    Component {
        id: overviewTab
        ProjectOverviewTab { viewModel: detailModel }
    }
    Component {
        id: meetingsTab
        ProjectMeetingsTab { viewModel: detailModel; flickable: scroll.contentItem }
    }
    Component {
        id: tasksTab
        ProjectTasksTab { viewModel: detailModel; flickable: scroll.contentItem }
    }
    Component {
        id: decisionsTab
        ProjectDecisionsTab { viewModel: detailModel; flickable: scroll.contentItem }
    }
    Component {
        id: risksTab
        ProjectRisksTab { viewModel: detailModel; flickable: scroll.contentItem }
    }
    Component {
        id: milestonesTab
        ProjectMilestonesTab { viewModel: detailModel; flickable: scroll.contentItem }
    }
    Component {
        id: notesTab
        ProjectNotesTab { viewModel: detailModel }
    }
    Component {
        id: documentsTab
        ProjectDocumentsTab { viewModel: detailModel; flickable: scroll.contentItem }
    }
    Component {
        id: insightsTab
        ProjectInsightsTab { viewModel: detailModel }
    }
    Component {
        id: pendingTab
        Item {}
    }

    ProjectSheetPopup {
        objectName: "editProjectSheet"
        shown: detailModel.sheet === "edit"
        onDismissed: detailModel.closeSheet()
        sheet: MacProjectFormSheet {
            projectID: detailModel.projectID
            onSaved: detailModel.closeSheet()
            onCancelled: detailModel.closeSheet()
        }
    }

    // The item editors, each presented while the workspace names it; they close through the
    // workspace once it has stored their result.
    readonly property var itemSheets: ({
        "addMilestone": "milestone", "editMilestone": "milestone", "addRisk": "risk", "editRisk": "risk",
        "addTask": "task", "editTask": "task", "addDecision": "decision", "addDocument": "document",
    })
    ProjectSheetPopup {
        objectName: "itemEditorPopup"
        shown: view.itemSheets[detailModel.sheet] !== undefined
        onDismissed: detailModel.closeSheet()
        sheet: ProjectItemEditorSheet {
            workspace: detailModel
            kind: view.itemSheets[detailModel.sheet] ?? "task"
        }
    }
    ProjectSheetPopup {
        objectName: "teamSheetPopup"
        shown: detailModel.sheet === "team"
        onDismissed: detailModel.closeSheet()
        sheet: MacProjectTeamSheet {
            projectID: detailModel.projectID
            onClosed: detailModel.closeSheet()
        }
    }
    ProjectSheetPopup {
        objectName: "linkMeetingPopup"
        shown: detailModel.sheet === "linkMeeting"
        onDismissed: detailModel.closeSheet()
        sheet: MacLinkMeetingSheet {
            projectID: detailModel.projectID
            onClosed: detailModel.closeSheet()
        }
    }
    // The compose sheet for this project: fresh for every presentation, closed through the
    // workspace on its close request.
    ProjectSheetPopup {
        objectName: "composeSheetPopup"
        shown: detailModel.sheet === "compose"
        onDismissed: detailModel.closeSheet()
        sheet: MacComposeSheet {
            originKind: "project"
            originID: detailModel.projectID
            originName: detailModel.name
            onClose: detailModel.closeSheet()
        }
    }
    // The chat about this project and the chat about one of its indexed documents: a fresh
    // sheet (and conversation) each time one is opened; closing it clears the workspace's flag.
    Loader {
        objectName: "projectChatLoader"
        active: detailModel.sheet === "chat"
        sourceComponent: MacProjectScopedChatSheet {
            projectId: detailModel.projectID
            onClosed: detailModel.closeSheet()
            Component.onCompleted: open()
        }
    }
    Loader {
        objectName: "documentChatLoader"
        active: detailModel.sheet === "pdfChat" && detailModel.pdfChatDocumentID.length > 0
        sourceComponent: MacPDFChatSheet {
            documentId: detailModel.pdfChatDocumentID
            tint: view.tint
            onClosed: detailModel.closeSheet()
            Component.onCompleted: open()
        }
    }

    AlertDialog {
        id: saveErrorAlert
        objectName: "detailSaveErrorAlert"
        titleText: "Could Not Save"
        message: detailModel.saveError
        showsCancel: false
    }
    Connections {
        target: detailModel
        function onSaveErrorChanged() {
            if (detailModel.saveError.length > 0)
                saveErrorAlert.open()
        }
    }

}
