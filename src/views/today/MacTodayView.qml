import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views
import Tanvo.Views.MeetingDetail
import Tanvo.Views.Compose
import Tanvo.Views.Today

// The home dashboard: a fixed 380-wide column with the greeting and the scrolling sections
// (quick actions, the next meeting's preparation, the import zone, active projects, today's
// calendar, the open action items, the week ahead and recent meetings), and a right pane with
// the meeting picked from the dashboard or, until one is picked, the digest column.
Rectangle {
    id: view
    objectName: "todayView"
    color: Theme.windowBackground

    MacTodayViewModel { id: todayModel }
    property alias viewModel: todayModel

    Component.onCompleted: todayModel.start()
    // A window keeps the page while other sections show: shown again, it starts over as a new
    // page would, from the meetings it holds.
    onVisibleChanged: if (visible) todayModel.reopen()

    Rectangle {
        id: leftColumn
        objectName: "todayLeftColumn"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 380
        color: Theme.windowBackground

        Rectangle {
            id: header
            objectName: "todayHeader"
            anchors.left: parent.left
            anchors.right: parent.right
            height: headerText.implicitHeight + 24 + 14
            color: Theme.alpha(Theme.cardBackground, 0.55)
            Column {
                id: headerText
                x: 20
                y: 24
                width: parent.width - 40
                spacing: 4
                Text {
                    objectName: "greeting"
                    width: parent.width
                    text: todayModel.greetingText
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.family: Theme.fontFamily
                    font.pixelSize: 22
                    font.weight: Font.Bold
                    color: Theme.label
                }
                Text {
                    objectName: "todayDate"
                    width: parent.width
                    text: todayModel.dateText
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSubheadline
                    color: Theme.secondaryLabel
                }
            }
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: Theme.hairline
                color: Theme.divider
            }
        }

        ThemedScrollView {
            id: sectionsScroll
            objectName: "todaySections"
            anchors.top: header.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            clip: true

            Column {
                id: sections
                x: 20
                y: 20
                width: sectionsScroll.availableWidth - 40
                spacing: 18
                // The bottom padding of the scrolled stack.
                bottomPadding: 20

                // Quick actions.
                Column {
                    objectName: "quickActionsSection"
                    width: parent.width
                    spacing: 10
                    TodaySectionHeader { icon: "bolt.fill"; tint: Theme.indigo; title: "Quick Actions" }
                    Column {
                        width: parent.width
                        spacing: 8
                        QuickActionButton {
                            objectName: "quickActionStartRecording"
                            width: parent.width
                            title: "Start Recording"
                            subtitle: "Capture a new meeting now"
                            systemImage: "record.circle.fill"
                            accent: Theme.rose
                            onClicked: todayModel.startRecording()
                        }
                        QuickActionButton {
                            objectName: "quickActionQuickNote"
                            width: parent.width
                            title: "Quick Note"
                            subtitle: "Jot down a thought"
                            systemImage: "square.and.pencil"
                            accent: Theme.indigo
                            onClicked: todayModel.createQuickNote()
                        }
                        QuickActionButton {
                            objectName: "quickActionOpenChat"
                            width: parent.width
                            title: "Open AI Chat"
                            subtitle: "Ask anything about your meetings"
                            systemImage: "bubble.left.and.bubble.right.fill"
                            accent: Theme.systemPurple
                            onClicked: todayModel.openChat()
                        }
                        QuickActionButton {
                            objectName: "quickActionComposeDraft"
                            width: parent.width
                            title: "Compose Draft"
                            subtitle: "Status report, RFP, project plan…"
                            systemImage: "wand.and.stars.inverse"
                            accent: Theme.violet
                            onClicked: todayModel.composeDraft()
                        }
                    }
                }

                // The next meeting's preparation.
                Loader {
                    objectName: "prepCardLoader"
                    width: parent.width
                    active: todayModel.hasPrepEvent
                    visible: active
                    sourceComponent: MacUpcomingPrepCard {
                        width: sections.width
                        event: todayModel.prepEvent
                        resolvedMeetingID: todayModel.prepMeetingID
                    }
                }

                MacUniversalCaptureZone {
                    objectName: "captureZone"
                    width: parent.width
                }

                // Active projects.
                Column {
                    objectName: "activeProjectsSection"
                    width: parent.width
                    spacing: 10
                    visible: todayModel.hasActiveProjects
                    Item {
                        width: parent.width
                        implicitHeight: Math.max(projectsHeader.implicitHeight, seeAll.implicitHeight)
                        TodaySectionHeader {
                            id: projectsHeader
                            anchors.verticalCenter: parent.verticalCenter
                            icon: "folder.badge.gearshape"
                            tint: Theme.violet
                            title: "Active Projects"
                        }
                        ThemedButton {
                            id: seeAll
                            objectName: "seeAllProjects"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            visible: todayModel.showsAllProjectsLink
                            style: "plain"
                            label: "See All"
                            tint: Theme.violet
                            fontSize: Theme.fontCaption
                            onClicked: todayModel.openProjects()
                        }
                    }
                    Column {
                        width: parent.width
                        spacing: 6
                        Repeater {
                            model: todayModel.projectRows
                            delegate: TodayProjectCard {
                                required property string rowId
                                required name
                                required clientName
                                required statusText
                                required statusColor
                                required healthColor
                                required healthText
                                required projectColor
                                required iconName
                                required isFavorite
                                required openItemCount
                                required meetingCount
                                objectName: "projectCard"
                                width: sections.width
                                onClicked: todayModel.openProjects()
                            }
                        }
                    }
                }

                // Today's calendar.
                Column {
                    objectName: "calendarSection"
                    width: parent.width
                    spacing: 10
                    Item {
                        width: parent.width
                        implicitHeight: Math.max(calendarHeader.implicitHeight, refresh.implicitHeight)
                        TodaySectionHeader {
                            id: calendarHeader
                            anchors.verticalCenter: parent.verticalCenter
                            icon: "calendar"
                            tint: Theme.sky
                            title: "Today"
                        }
                        BusyIndicator {
                            objectName: "calendarLoading"
                            anchors.right: refresh.left
                            anchors.rightMargin: 6
                            anchors.verticalCenter: parent.verticalCenter
                            width: 14
                            height: 14
                            visible: todayModel.loadingCalendar
                            running: visible
                        }
                        ThemedButton {
                            id: refresh
                            objectName: "refreshCalendar"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            style: "plain"
                            systemImage: "arrow.clockwise"
                            tint: Theme.secondaryLabel
                            fontSize: Theme.fontCaption
                            toolTip: "Refresh calendar"
                            onClicked: todayModel.refreshCalendar()
                        }
                    }
                    CalendarPermissionCard {
                        objectName: "calendarPermissionCard"
                        width: parent.width
                        visible: todayModel.calendarState === "permission"
                        onSourcesChosen: function(locations) { todayModel.addCalendarSources(locations) }
                    }
                    EmptyStateCard {
                        objectName: "calendarEmpty"
                        width: parent.width
                        visible: todayModel.calendarState === "empty"
                        icon: "calendar.badge.checkmark"
                        text: "Nothing on your calendar today."
                    }
                    // A busy day's hundreds of events and meetings: made as they scroll into view.
                    NestedListView {
                        objectName: "todayEventList"
                        width: parent.width
                        visible: count > 0
                        flickable: sectionsScroll.contentItem
                        spacing: 10
                        model: todayModel.eventRows
                        delegate: UpcomingEventCard {
                            required property string rowId
                            required title
                            required timeText
                            required barColor
                            required location
                            required isRecurring
                            objectName: "upcomingEventCard"
                            width: sections.width
                        }
                    }
                    NestedListView {
                        objectName: "todayMeetingList"
                        width: parent.width
                        visible: count > 0
                        flickable: sectionsScroll.contentItem
                        spacing: 10
                        model: todayModel.todayMeetingRows
                        delegate: TodayMeetingCard {
                            required property string rowId
                            required title
                            required isFavorite
                            required dateText
                            required clientName
                            required openCount
                            required isSelected
                            objectName: "todayMeetingCard"
                            width: sections.width
                            onClicked: todayModel.selectMeeting(rowId)
                        }
                    }
                }

                // On Your Plate.
                Column {
                    objectName: "plateSection"
                    width: parent.width
                    spacing: 10
                    Item {
                        width: parent.width
                        implicitHeight: plateHeader.implicitHeight
                        TodaySectionHeader {
                            id: plateHeader
                            anchors.verticalCenter: parent.verticalCenter
                            icon: "checklist"
                            tint: Theme.amber
                            title: "On Your Plate"
                        }
                        Row {
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 6
                            CountBadge {
                                objectName: "overdueBadge"
                                visible: todayModel.overdueCount > 0
                                text: todayModel.overdueCount + " overdue"
                                tint: Theme.rose
                            }
                            CountBadge {
                                objectName: "dueTodayBadge"
                                visible: todayModel.dueTodayCount > 0
                                text: todayModel.dueTodayCount + " today"
                                tint: Theme.amber
                            }
                        }
                    }
                    EmptyStateCard {
                        objectName: "plateEmpty"
                        width: parent.width
                        visible: todayModel.openItemCount === 0
                        icon: "checkmark.seal.fill"
                        text: "No open action items. Inbox zero!"
                    }
                    Column {
                        width: parent.width
                        spacing: 4
                        visible: todayModel.openItemCount > 0
                        Repeater {
                            model: todayModel.plateRows
                            delegate: TodayActionItemCard {
                                required property string rowId
                                required property string itemID
                                required property string meetingID
                                required property string description
                                required isCompleted
                                required dueText
                                required dueTint
                                required assignee
                                required meetingTitle
                                objectName: "actionItemCard"
                                width: sections.width
                                itemDescription: description
                                onClicked: todayModel.selectMeeting(meetingID)
                                onToggleRequested: todayModel.toggleActionItem(meetingID, itemID)
                            }
                        }
                        ThemedButton {
                            objectName: "viewAllOpenTasks"
                            visible: todayModel.showsAllItemsLink
                            topPadding: 4
                            style: "plain"
                            label: todayModel.allItemsLinkText
                            tint: Theme.indigo
                            fontSize: Theme.fontCaption
                            fontWeight: Font.Normal
                            onClicked: todayModel.openAllActionItems()
                        }
                    }
                }

                MacWeekAtAGlanceCard {
                    objectName: "weekAtAGlanceCard"
                    width: parent.width
                    flickable: sectionsScroll.contentItem
                }

                // Recent.
                Column {
                    objectName: "recentSection"
                    width: parent.width
                    spacing: 10
                    TodaySectionHeader { icon: "clock.arrow.circlepath"; tint: Theme.indigo; title: "Recent" }
                    EmptyStateCard {
                        objectName: "recentEmpty"
                        width: parent.width
                        visible: todayModel.recentRows.count === 0
                        icon: "tray"
                        text: "No recent meetings."
                    }
                    Repeater {
                        model: todayModel.recentRows
                        delegate: TodayMeetingCard {
                            required property string rowId
                            required title
                            required isFavorite
                            required dateText
                            required clientName
                            required openCount
                            required isSelected
                            objectName: "recentMeetingCard"
                            width: sections.width
                            onClicked: todayModel.selectMeeting(rowId)
                        }
                    }
                }
            }
        }
    }

    Rectangle {
        id: divider
        anchors.left: leftColumn.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: Theme.hairline
        color: Theme.divider
    }

    // The right pane: a fresh detail view for each picked meeting, else the digest column.
    Loader {
        id: rightPane
        objectName: "todayRightPane"
        anchors.left: divider.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        readonly property string meetingKey: todayModel.selectedMeetingID
        sourceComponent: rightPane.meetingKey.length > 0 ? meetingDetail : digestColumn
        onMeetingKeyChanged: {
            rightPane.active = false
            rightPane.active = true
        }
    }
    Component {
        id: meetingDetail
        MacMeetingDetailView {
            meetingID: todayModel.selectedMeetingID
        }
    }
    Component {
        id: digestColumn
        Rectangle {
            objectName: "digestColumn"
            color: Theme.windowBackground
            ThemedScrollView {
                id: digestScroll
                anchors.fill: parent
                clip: true
                Column {
                    id: digestStack
                    width: Math.min(880, digestScroll.availableWidth - 56)
                    x: Math.max(28, (digestScroll.availableWidth - width) / 2)
                    y: 28
                    bottomPadding: 28
                    spacing: 18
                    // The week-over-week changes of the whole workspace, above the weekly digest.
                    MacDeltaDigestCard {
                        width: parent.width
                    }
                    MacWeeklyDigestCard {
                        objectName: "weeklyDigestCard"
                        width: parent.width
                        allMeetings: todayModel.visibleMeetings
                    }
                }
            }
        }
    }

    // The compose sheet of the "Compose Draft" quick action, over the whole workspace; a fresh
    // sheet for every presentation, hidden on its close request.
    MacComposeSheetPopup {
        id: composeSheet
        originKind: "global"
        visible: todayModel.showComposeSheet
        onClosed: todayModel.showComposeSheet = false
    }
}
