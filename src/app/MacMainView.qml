import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.App
import Tanvo.Views
import Tanvo.Views.Ledger
import Tanvo.Views.People
import Tanvo.Views.ActionItems
import Tanvo.Views.Chat
import Tanvo.Views.Compose
import Tanvo.Views.Analytics
import Tanvo.Views.Meetings
import Tanvo.Views.Notes
import Tanvo.Views.Projects
import Tanvo.Views.Search
import Tanvo.Views.Today

// The sidebar and the detail column, the update banner across the top and the palette on
// Ctrl+K. The app commands reach the view model, which switches sections.
Item {
    id: mainView
    objectName: "mainView"

    MacMainViewModel {
        id: viewModel
        onOpenCopilotWindowRequested: AppShell.openCopilotWindow()
    }
    property alias viewModel: viewModel
    property bool sidebarVisible: true

    Component.onCompleted: viewModel.start()

    Connections {
        target: AppShell
        function onSidebarToggleRequested() { mainView.sidebarVisible = !mainView.sidebarVisible }
    }

    Shortcut {
        sequence: "Ctrl+K"
        onActivated: viewModel.togglePalette()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // A recording that did not end as recordings do is told across the top, in room of its
        // own: the sidebar's search, the list headers and the meeting toolbar move down under it
        // rather than lying hidden until it is closed. Under the update banner when both show.
        RecordingNoticeBanner {
            objectName: "recordingNotice"
            Layout.fillWidth: true
            Layout.topMargin: banner.visible ? Math.max(0, banner.y + banner.height) : 0
            visible: viewModel.recordingNotice !== ""
            text: viewModel.recordingNotice
            onCloseClicked: viewModel.dismissRecordingNotice()
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            MacSidebarView {
                id: sidebar
                objectName: "sidebar"
                Layout.fillHeight: true
                Layout.preferredWidth: 220
                Layout.minimumWidth: 200
                Layout.maximumWidth: 280
                visible: mainView.sidebarVisible
                selection: viewModel.selectedSidebar
                searchText: viewModel.searchText
                pageArea: detailColumn
                onSelectionChosen: function(section) { viewModel.selectedSidebar = section }
                onSearchEdited: function(text) { viewModel.searchText = text }
            }
            Rectangle {
                Layout.fillHeight: true
                Layout.preferredWidth: Theme.hairline
                visible: mainView.sidebarVisible
                color: Theme.divider
            }

            Item {
                id: detailColumn
                objectName: "detailColumn"
                Layout.fillWidth: true
                Layout.fillHeight: true
                readonly property bool showsToday: viewModel.detailKind === MacMainViewModel.Section
                                                   && viewModel.detailTitle === "Today"

                // Today's page is built once, over several turns, the first time it shows, and then
                // kept with its view model, hidden while another page shows: built afresh on each
                // visit, it read its window of meetings and made every card again in one turn.
                Loader {
                    id: todayPage
                    objectName: "todayPage"
                    anchors.fill: parent
                    asynchronous: true
                    active: false
                    visible: detailColumn.showsToday
                    sourceComponent: todaySection
                    function showIfWanted() {
                        if (detailColumn.showsToday)
                            active = true
                    }
                    Component.onCompleted: showIfWanted()
                    Connections {
                        target: detailColumn
                        function onShowsTodayChanged() { todayPage.showIfWanted() }
                    }
                }

                Loader {
                    id: detail
                    objectName: "detailLoader"
                    anchors.fill: parent
                    visible: !detailColumn.showsToday
                    // Each section's page is built afresh whenever it becomes the content again, and only
                    // the new content's page is built: with a bound source the old page was built once more
                    // before the new one replaced it, whenever the key changed ahead of the source. The
                    // search results stay one page while the query is typed: it searches each new text
                    // itself.
                    readonly property string contentKey: viewModel.detailKind === MacMainViewModel.SearchResults
                                                         ? "search" : viewModel.detailKind + "|" + viewModel.detailTitle
                    function pageComponent() {
                        if (detailColumn.showsToday)
                            return null
                        return viewModel.detailKind === MacMainViewModel.SearchResults ? searchResults
                             : viewModel.detailKind === MacMainViewModel.Section ? (mainView.sectionViews[viewModel.detailTitle] ?? sectionPage)
                             : selectSection
                    }
                    function showContent() {
                        detail.active = false
                        detail.sourceComponent = detail.pageComponent()
                        detail.active = true
                    }
                    onContentKeyChanged: showContent()
                    Component.onCompleted: showContent()
                    onLoaded: detailFade.restart()
                    NumberAnimation {
                        id: detailFade
                        target: detail.item
                        property: "opacity"
                        from: 0
                        to: 1
                        duration: 200
                        easing.type: Easing.InOutQuad
                    }
                }
            }
        }
    }

    // The one routing table from a section (by its title) to the view its page shows. Each view
    // is built without arguments and owns its queries and state. A section without a row shows
    // its titled placeholder.
    readonly property var sectionViews: ({
        "Today": todaySection,
        "Meetings": meetingsSection,
        "Notes": notesSection,
        "Favorites": favoritesSection,
        "Decisions": decisionsSection,
        "Follow-ups": followUpsSection,
        "Clients": clientsSection,
        "Contacts": contactsSection,
        "Action Items": actionItemsSection,
        "Commitments": commitmentsSection,
        "Chat": chatSection,
        "Projects": projectsSection,
        "Analytics": analyticsSection,
    })

    Component {
        id: todaySection
        MacTodayView {}
    }

    Component {
        id: meetingsSection
        MacMeetingListView {}
    }
    Component {
        id: notesSection
        MacNoteListView {}
    }
    Component {
        id: favoritesSection
        MacFavoritesView {}
    }
    Component {
        id: decisionsSection
        MacDecisionLedgerView {}
    }
    Component {
        id: followUpsSection
        MacFollowUpsView {}
    }
    Component {
        id: clientsSection
        // The client pages open the compose sheet, made for their client, that is handed in here.
        MacClientListView {
            composeSheet: Component {
                MacComposeSheet { originKind: "client" }
            }
        }
    }
    Component {
        id: contactsSection
        MacContactListView {}
    }
    Component {
        id: actionItemsSection
        MacActionItemsView {}
    }
    Component {
        id: commitmentsSection
        MacCommitmentsView {}
    }
    Component {
        id: chatSection
        MacChatView {}
    }
    Component {
        id: projectsSection
        MacProjectListView {}
    }
    Component {
        id: analyticsSection
        MacAnalyticsView {}
    }
    Component {
        id: sectionPage
        SectionPlaceholderView {
            title: viewModel.detailTitle
        }
    }
    Component {
        id: searchResults
        MacGlobalSearchView {
            objectName: "searchResults"
            query: viewModel.searchQuery
            perSectionLimit: 8
            onSelected: function(kind, identifier) { viewModel.selectSearchResult(kind, identifier) }
        }
    }
    Component {
        id: selectSection
        SelectSectionPlaceholder {}
    }

    UpdateBanner {
        id: banner
        objectName: "updateBanner"
        anchors.left: parent.left
        anchors.right: parent.right
        y: viewModel.isUpdateBannerVisible ? 0 : -height
        z: 100
        opacity: viewModel.isUpdateBannerVisible ? 1 : 0
        visible: opacity > 0
        text: viewModel.updateBannerText
        onRestartClicked: viewModel.restartToUpdate()
        onCloseClicked: viewModel.closeUpdateBanner()
        Behavior on y { NumberAnimation { duration: 250; easing.type: Easing.InOutQuad } }
        Behavior on opacity { NumberAnimation { duration: 250; easing.type: Easing.InOutQuad } }
    }

    // A search hit that names an indexed document opens its chat, drawn in teal; closing it
    // clears the document.
    Loader {
        id: documentChat
        active: viewModel.pendingPDFChat !== ""
        sourceComponent: MacPDFChatSheet {
            objectName: "pendingDocumentChat"
            documentId: viewModel.pendingPDFChat
            tint: Theme.teal
            onClosed: viewModel.pendingPDFChat = ""
            Component.onCompleted: open()
        }
    }

    Popup {
        id: palette
        objectName: "semanticPalette"
        anchors.centerIn: parent
        width: 640
        height: paletteLoader.item ? paletteLoader.item.implicitHeight : 400
        padding: 0
        modal: true
        visible: viewModel.showSemanticPalette
        onClosed: viewModel.showSemanticPalette = false
        background: Item {}
        // A fresh palette for every presentation: empty query, no hits, no highlight.
        contentItem: Loader {
            id: paletteLoader
            active: palette.visible
            sourceComponent: MacGlobalSemanticPalette {
                onPicked: function(kind, identifier) { viewModel.handlePalettePick(kind, identifier) }
            }
        }
    }
}
