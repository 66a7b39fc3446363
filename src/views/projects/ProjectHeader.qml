pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Projects

// The workspace header: icon tile, name with pin mark, status and health badges, client, type,
// description and tags, and the project actions (pin, chat, compose, link meetings, the menu).
Column {
    id: header
    required property MacProjectDetailViewModel viewModel
    readonly property color tint: Theme.fromHex(header.viewModel.colorHex)
    // The name keeps room for a long word at its size; where the actions would leave it less,
    // they move under the name, to the trailing edge, rather than the name breaking letter by
    // letter (the detail column at the window's smallest size).
    readonly property real nameMinimumWidth: 220
    readonly property bool actionsBelow: header.width < 64 + 14 + header.nameMinimumWidth + 14 + actionRow.implicitWidth
    spacing: 14

    GridLayout {
        objectName: "headerMainRow"
        width: header.width
        columns: header.actionsBelow ? 2 : 3
        columnSpacing: 14
        rowSpacing: 10

        Rectangle {
            objectName: "headerIconTile"
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: 64
            Layout.preferredHeight: 64
            radius: 14
            color: Theme.alpha(header.tint, 0.18)
            Icon {
                anchors.centerIn: parent
                name: header.viewModel.iconName
                size: 28
                font.weight: Font.DemiBold
                color: header.tint
            }
        }

        Column {
            objectName: "headerIdentity"
            Layout.fillWidth: true
            Layout.minimumWidth: header.actionsBelow ? 0 : header.nameMinimumWidth
            Layout.alignment: Qt.AlignTop
            spacing: 4
            Row {
                width: parent.width
                spacing: 8
                Text {
                    id: nameText
                    objectName: "headerName"
                    width: Math.min(implicitWidth, parent.width - (pinMark.visible ? pinMark.width + 8 : 0))
                    text: header.viewModel.name
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.family: Theme.fontFamily
                    font.pixelSize: 24
                    font.weight: Font.Bold
                    color: Theme.label
                }
                Icon {
                    id: pinMark
                    objectName: "headerPinMark"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: header.viewModel.isFavorite
                    name: "star.fill"
                    size: Theme.fontSubheadline + 2
                    color: Theme.systemYellow
                }
            }
            Flow {
                width: parent.width
                spacing: 8
                Rectangle {
                    objectName: "statusBadge"
                    width: statusRow.implicitWidth + 16
                    height: statusRow.implicitHeight + 6
                    radius: height / 2
                    color: Theme.alpha(Theme.fromHex(header.viewModel.statusColor), 0.15)
                    ProjectCountLabel {
                        id: statusRow
                        anchors.centerIn: parent
                        symbol: header.viewModel.statusSymbol
                        title: header.viewModel.statusLabel
                        size: Theme.fontCaption
                        tint: Theme.fromHex(header.viewModel.statusColor)
                    }
                }
                Rectangle {
                    objectName: "healthBadge"
                    width: healthRow.implicitWidth + 16
                    height: healthRow.implicitHeight + 6
                    radius: height / 2
                    color: Theme.alpha(Theme.fromHex(header.viewModel.healthColor), 0.14)
                    Row {
                        id: healthRow
                        anchors.centerIn: parent
                        spacing: 4
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 8
                            height: 8
                            radius: 4
                            color: Theme.fromHex(header.viewModel.healthColor)
                        }
                        Text {
                            objectName: "healthLabel"
                            text: header.viewModel.healthLabel
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCaption
                            font.weight: Font.Medium
                            color: Theme.label
                        }
                    }
                }
                ProjectCountLabel {
                    objectName: "headerClient"
                    height: statusRow.implicitHeight + 6
                    visible: header.viewModel.clientName.length > 0
                    symbol: "briefcase"
                    title: header.viewModel.clientName
                    size: Theme.fontCaption
                    tint: Theme.secondaryLabel
                }
                ProjectCountLabel {
                    objectName: "headerType"
                    height: statusRow.implicitHeight + 6
                    visible: header.viewModel.projectType.length > 0
                    symbol: "tag"
                    title: header.viewModel.projectType
                    size: Theme.fontCaption
                    tint: Theme.tertiaryLabel
                }
            }
            Text {
                objectName: "headerDescription"
                width: parent.width
                topPadding: 2
                visible: header.viewModel.projectDescription.length > 0
                text: header.viewModel.projectDescription
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                color: Theme.secondaryLabel
            }
        }

        Row {
            id: actionRow
            objectName: "headerActions"
            Layout.alignment: Qt.AlignTop | Qt.AlignRight
            Layout.columnSpan: header.actionsBelow ? 2 : 1
            spacing: 6
            AbstractButton {
                id: pinButton
                objectName: "pinButton"
                anchors.verticalCenter: parent.verticalCenter
                hoverEnabled: true
                ToolTip.visible: pinButton.hovered && Window.window !== null
                ToolTip.text: header.viewModel.pinToolTip
                onClicked: header.viewModel.togglePin()
                contentItem: Icon {
                    name: header.viewModel.isFavorite ? "star.fill" : "star"
                    color: header.viewModel.isFavorite ? Theme.systemYellow : Theme.secondaryLabel
                }
            }
            ProjectPill {
                objectName: "chatButton"
                anchors.verticalCenter: parent.verticalCenter
                symbol: "bubble.left.and.bubble.right.fill"
                title: "Chat"
                weight: Font.DemiBold
                tint: header.tint
                toolTip: "Chat with AI about this project — sees milestones, risks, decisions, open tasks, team, and linked meetings."
                onClicked: header.viewModel.sheet = "chat"
            }
            ProjectPill {
                objectName: "composeButton"
                anchors.verticalCenter: parent.verticalCenter
                symbol: "wand.and.stars.inverse"
                title: "Compose"
                weight: Font.DemiBold
                tint: Theme.violet
                toolTip: "Compose a status report, RFP response, or project plan from every meeting linked to this project."
                onClicked: header.viewModel.sheet = "compose"
            }
            ProjectPill {
                objectName: "linkMeetingsButton"
                anchors.verticalCenter: parent.verticalCenter
                symbol: "link"
                title: "Link Meetings"
                tint: Theme.secondaryLabel
                foreground: Theme.label
                fillOpacity: 0.12
                onClicked: header.viewModel.sheet = "linkMeeting"
            }
            AbstractButton {
                id: menuButton
                objectName: "projectActionsMenuButton"
                anchors.verticalCenter: parent.verticalCenter
                padding: 4
                onClicked: actionsMenu.popup(menuButton, 0, menuButton.height + 2)
                contentItem: Icon {
                    name: "ellipsis.circle"
                    size: Theme.fontTitle3 + 2
                    color: Theme.secondaryLabel
                }
                MacMenu {
                    id: actionsMenu
                    objectName: "projectActionsMenu"
                    ProjectMenuItem {
                        objectName: "editProjectItem"
                        text: "Edit Project…"
                        symbol: "pencil"
                        onTriggered: header.viewModel.sheet = "edit"
                    }
                    MenuSeparator {}
                    ProjectMenuItem {
                        objectName: "copyDigestItem"
                        text: "Copy Weekly Digest"
                        symbol: "doc.on.doc"
                        onTriggered: header.viewModel.copyWeeklyDigest()
                    }
                    ProjectMenuItem {
                        objectName: "markCompletedItem"
                        text: "Mark as Completed"
                        symbol: "checkmark.circle.fill"
                        visible: header.viewModel.showsMarkCompleted
                        height: visible ? implicitHeight : 0
                        onTriggered: header.viewModel.markCompleted()
                    }
                    ProjectMenuItem {
                        objectName: "archiveItem"
                        text: "Archive"
                        symbol: "archivebox"
                        onTriggered: header.viewModel.archiveProject()
                    }
                }
            }
        }
    }

    // The tags, centred under the main row, each line from its leading edge: the first ones,
    // and "+N more" for the next ones (a project's tags may be thousands).
    Flow {
        objectName: "headerTags"
        visible: header.viewModel.tags.length > 0
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(header.width, implicitWidthOfTags.width)
        spacing: 6
        ChipsShown {
            id: tagsShown
            texts: header.viewModel.tags
        }
        Repeater {
            model: tagsShown.shown
            delegate: Rectangle {
                id: chip
                required property string modelData
                objectName: "tagChip"
                width: tagText.implicitWidth + 16
                height: tagText.implicitHeight + 6
                radius: height / 2
                color: Theme.alpha(header.tint, 0.14)
                Text {
                    id: tagText
                    objectName: "tagText"
                    anchors.centerIn: parent
                    text: chip.modelData
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption2
                    font.weight: Font.Medium
                    color: header.tint
                }
            }
        }
        MoreChipsButton {
            id: moreTags
            chips: tagsShown
            tint: header.tint
        }
        // The width of every chip laid out on one line, so that a short row of tags stays centred.
        Item {
            id: implicitWidthOfTags
            visible: false
            width: {
                const shown = tagsShown.shown
                let total = 0
                for (let i = 0; i < shown.length; ++i)
                    total += tagMetrics.advanceWidth(shown[i]) + 16 + (i > 0 ? 6 : 0)
                if (moreTags.visible)
                    total += moreTags.implicitWidth + 6
                return Math.ceil(total) + 1
            }
        }
        FontMetrics {
            id: tagMetrics
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption2
            font.weight: Font.Medium
        }
    }
}
