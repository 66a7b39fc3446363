pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Compose

// The compose sheet: a long-form draft (status report, RFP response, project plan, executive
// brief, multi-meeting digest) from the meetings of one project or client in a time window, then
// its preview with copy, export, e-mail and a new draft. The presenter sets the origin
// ("global", or "project"/"client" with the record's id and name) and hides the sheet on `close`.
MacThemedPane {
    id: sheet
    objectName: "composeSheet"
    property alias originKind: composeModel.originKind
    property alias originID: composeModel.originID
    property alias originName: composeModel.originName
    readonly property alias viewModel: composeModel
    // Asked by the close button, Escape, Cancel and Done; the sheet never closes itself.
    signal close()

    implicitWidth: 760
    implicitHeight: 640
    fill: Theme.windowBackground

    MacComposeSheetViewModel {
        id: composeModel
    }
    Component.onCompleted: composeModel.appear()

    Shortcut {
        sequence: "Escape"
        onActivated: sheet.close()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Header: symbol, title and subtitle, close button.
        Item {
            objectName: "composeHeader"
            Layout.fillWidth: true
            implicitHeight: headerTexts.implicitHeight + 28
            Icon {
                id: headerIcon
                anchors.left: parent.left
                anchors.leftMargin: 18
                anchors.verticalCenter: parent.verticalCenter
                name: "wand.and.stars.inverse"
                size: 24
                color: Theme.violet
            }
            Column {
                id: headerTexts
                anchors.left: headerIcon.right
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    text: "Compose"
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontTitle2
                    font.weight: Font.Bold
                    color: Theme.label
                }
                Text {
                    objectName: "composeSubtitle"
                    text: composeModel.headerSubtitle
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSubheadline
                    color: Theme.secondaryLabel
                }
            }
            AbstractButton {
                objectName: "composeCloseButton"
                anchors.right: parent.right
                anchors.rightMargin: 18
                anchors.verticalCenter: parent.verticalCenter
                onClicked: sheet.close()
                contentItem: Icon {
                    name: "xmark.circle.fill"
                    size: 20
                    color: Theme.tertiaryLabel
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: Theme.hairline
            color: Theme.divider
        }

        // A failed generation's banner stands below the form: the form scrolls to bring it into view.
        Connections {
            target: composeModel
            function onErrorTextChanged() {
                if (composeModel.errorText.length > 0)
                    Qt.callLater(scroll.revealErrorBanner)
            }
        }
        ThemedScrollView {
            id: scroll
            objectName: "composeScroll"
            function revealErrorBanner() {
                if (!errorBanner.visible)
                    return
                contentColumn.forceLayout()
                const flick = scroll.contentItem
                const top = contentColumn.y + errorBanner.y - 12
                const bottom = contentColumn.y + errorBanner.y + errorBanner.height + 20
                const furthest = Math.max(0, flick.contentHeight - flick.height)
                if (bottom > flick.contentY + flick.height)
                    flick.contentY = Math.min(furthest, bottom - flick.height)
                if (top < flick.contentY)
                    flick.contentY = Math.max(0, top)
            }
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            ScrollBar.vertical.policy: ScrollBar.AsNeeded

            Column {
                id: contentColumn
                objectName: "composeContent"
                x: 20
                y: 20
                width: scroll.availableWidth - 40
                spacing: 22
                bottomPadding: 40

                // --- The form ---------------------------------------------------------------

                Column {
                    objectName: "scopeSection"
                    visible: !composeModel.hasDraft
                    width: parent.width
                    spacing: 8
                    ComposeSectionCaption { text: "Scope" }
                    ComposeScopeRow {
                        id: scopeRow
                        objectName: "scopeRow"
                        symbol: composeModel.scopeSymbol
                        caption: composeModel.scopeKindCaption
                        name: composeModel.scopeName
                        isMenu: composeModel.showsScopeMenu
                        TapHandler {
                            enabled: composeModel.showsScopeMenu
                            onTapped: scopeMenu.popup(scopeRow, 0, scopeRow.height + 2)
                        }
                        MacMenu {
                            id: scopeMenu
                            objectName: "scopeMenu"
                            Instantiator {
                                model: composeModel.scopeOptions
                                delegate: MacMenuItem {
                                    required property var modelData
                                    objectName: "scopeMenuItem"
                                    text: modelData.name
                                    symbol: modelData.symbol
                                    onTriggered: composeModel.chooseScope(modelData.id)
                                }
                                onObjectAdded: function(index, object) { scopeMenu.insertItem(index, object) }
                                onObjectRemoved: function(index, object) { scopeMenu.removeItem(object) }
                            }
                        }
                    }
                }

                Column {
                    objectName: "templateSection"
                    visible: !composeModel.hasDraft
                    width: parent.width
                    spacing: 10
                    ComposeSectionCaption { text: "Template" }
                    Grid {
                        id: templateGrid
                        width: parent.width
                        columns: 3
                        columnSpacing: 12
                        rowSpacing: 12
                        readonly property real cellWidth: (width - 2 * columnSpacing) / 3
                        Repeater {
                            model: composeModel.templateOptions
                            delegate: AbstractButton {
                                id: card
                                required property var modelData
                                objectName: "templateCard"
                                width: templateGrid.cellWidth
                                implicitHeight: cardContent.implicitHeight + 24
                                readonly property bool isSelected: modelData.isSelected
                                onClicked: composeModel.selectedTemplate = modelData.raw
                                background: Rectangle {
                                    radius: 10
                                    color: card.isSelected ? Theme.violet : Theme.alpha(Theme.cardBackground, 0.7)
                                    border.width: 1
                                    border.color: card.isSelected ? Theme.violet : Theme.alpha(Theme.white, 0.06)
                                }
                                contentItem: Item {
                                    Column {
                                        id: cardContent
                                        x: 12
                                        y: 12
                                        width: card.width - 24
                                        spacing: 6
                                        Item {
                                            width: parent.width
                                            height: templateIcon.implicitHeight
                                            Icon {
                                                id: templateIcon
                                                name: card.modelData.icon
                                                size: Theme.fontTitle3
                                                color: card.isSelected ? Theme.white : Theme.violet
                                            }
                                            Icon {
                                                objectName: "templateCheckmark"
                                                anchors.right: parent.right
                                                anchors.verticalCenter: parent.verticalCenter
                                                visible: card.isSelected
                                                name: "checkmark.circle.fill"
                                                size: Theme.fontBody
                                                color: Theme.white
                                            }
                                        }
                                        Text {
                                            objectName: "templateTitle"
                                            width: parent.width
                                            text: card.modelData.title
                                            textFormat: Text.PlainText
                                            elide: Text.ElideRight
                                            font.family: Theme.fontFamily
                                            font.pixelSize: Theme.fontSubheadline
                                            font.weight: Font.DemiBold
                                            color: card.isSelected ? Theme.white : Theme.label
                                        }
                                        Text {
                                            width: parent.width
                                            text: card.modelData.subtitle
                                            textFormat: Text.PlainText
                                            wrapMode: Text.Wrap
                                            maximumLineCount: 3
                                            elide: Text.ElideRight
                                            font.family: Theme.fontFamily
                                            font.pixelSize: Theme.fontCaption
                                            color: card.isSelected ? Theme.alpha(Theme.white, 0.9) : Theme.secondaryLabel
                                        }
                                    }
                                }
                            }
                        }
                    }
                }

                Column {
                    objectName: "timeWindowSection"
                    visible: !composeModel.hasDraft
                    width: parent.width
                    spacing: 10
                    ComposeSectionCaption { text: "Time Window" }
                    FlowChipRow {
                        objectName: "dateRangeChips"
                        width: parent.width
                        items: composeModel.dateRangeOptions
                        chip: AbstractButton {
                            id: dateChip
                            required property var modelData
                            objectName: "dateRangeChip"
                            readonly property bool isSelected: modelData.isSelected
                            hoverEnabled: true
                            leftPadding: 12
                            rightPadding: 12
                            topPadding: 7
                            bottomPadding: 7
                            ToolTip.visible: hovered && Window.window !== null
                            ToolTip.text: modelData.helpText
                            onClicked: composeModel.dateRangeMode = modelData.raw
                            contentItem: Row {
                                spacing: 6
                                Icon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: dateChip.modelData.icon
                                    size: 11
                                    font.weight: Font.DemiBold
                                    color: dateChip.isSelected ? Theme.white : Theme.violet
                                }
                                Text {
                                    objectName: "dateRangeChipLabel"
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: dateChip.modelData.label
                                    textFormat: Text.PlainText
                                    font.family: Theme.fontFamily
                                    font.pixelSize: 12
                                    font.weight: Font.DemiBold
                                    color: dateChip.isSelected ? Theme.white : Theme.label
                                }
                            }
                            background: Item {
                                // Only the selected chip glows.
                                Rectangle {
                                    anchors.fill: parent
                                    anchors.topMargin: 2
                                    anchors.bottomMargin: -2
                                    visible: dateChip.isSelected
                                    radius: height / 2
                                    color: Theme.alpha(Theme.violet, 0.28)
                                }
                                Rectangle {
                                    anchors.fill: parent
                                    radius: height / 2
                                    color: dateChip.isSelected ? Theme.violet : Theme.alpha(Theme.cardBackground, 0.7)
                                    border.width: 1
                                    border.color: dateChip.isSelected ? Theme.violet : Theme.alpha(Theme.white, 0.08)
                                }
                            }
                        }
                    }
                    Rectangle {
                        objectName: "customRangeRow"
                        width: parent.width
                        visible: opacity > 0
                        opacity: composeModel.isCustomRange ? 1 : 0
                        height: composeModel.isCustomRange ? customRow.implicitHeight + 24 : 0
                        clip: true
                        radius: 10
                        color: Theme.alpha(Theme.cardBackground, 0.55)
                        border.width: 1
                        border.color: Theme.alpha(Theme.white, 0.06)
                        Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.InOutQuad } }
                        Behavior on height { NumberAnimation { duration: 180; easing.type: Easing.InOutQuad } }
                        Row {
                            id: customRow
                            x: 12
                            y: 12
                            spacing: 14
                            Column {
                                spacing: 4
                                Text {
                                    text: "FROM"
                                    font.family: Theme.fontFamily
                                    font.pixelSize: 10
                                    font.weight: Font.DemiBold
                                    font.letterSpacing: 0.5
                                    color: Theme.secondaryLabel
                                }
                                DayPickerField {
                                    objectName: "fromDateField"
                                    value: composeModel.customStart
                                    dateText: composeModel.customStartText
                                    onPicked: function(day) { composeModel.setCustomStartDay(day) }
                                }
                            }
                            Icon {
                                topPadding: 14
                                name: "arrow.right"
                                size: 11
                                font.weight: Font.DemiBold
                                color: Theme.tertiaryLabel
                            }
                            Column {
                                spacing: 4
                                Text {
                                    text: "TO"
                                    font.family: Theme.fontFamily
                                    font.pixelSize: 10
                                    font.weight: Font.DemiBold
                                    font.letterSpacing: 0.5
                                    color: Theme.secondaryLabel
                                }
                                DayPickerField {
                                    objectName: "toDateField"
                                    value: composeModel.customEnd
                                    dateText: composeModel.customEndText
                                    isSelectable: function(day) { return composeModel.isSelectableEndDay(day) }
                                    onPicked: function(day) { composeModel.setCustomEndDay(day) }
                                }
                            }
                        }
                    }
                }

                Column {
                    objectName: "instructionsSection"
                    visible: !composeModel.hasDraft
                    width: parent.width
                    spacing: 8
                    ComposeSectionCaption { text: "Optional Instructions" }
                    Rectangle {
                        width: parent.width
                        height: Math.max(70, instructions.implicitHeight) + 16
                        radius: 8
                        color: Theme.alpha(Theme.cardBackground, 0.55)
                        border.width: 1
                        border.color: Theme.alpha(Theme.white, 0.06)
                        TextArea {
                            id: instructions
                            objectName: "instructionsEditor"
                            anchors.fill: parent
                            anchors.margins: 8
                            padding: 0
                            wrapMode: TextEdit.Wrap
                            textFormat: TextEdit.PlainText
                            selectByMouse: true
                            background: null
                            color: Theme.label
                            font.family: Theme.fontFamily
                            font.pixelSize: 13
                            text: composeModel.userPrompt
                            onTextChanged: composeModel.userPrompt = instructions.text
                        }
                        Text {
                            objectName: "instructionsPlaceholder"
                            x: 14
                            y: 14
                            width: parent.width - 28
                            visible: composeModel.userPrompt.length === 0
                            text: "e.g. 'Highlight blockers from engineering. Skip the marketing line item.'"
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.family: Theme.fontFamily
                            font.pixelSize: 12
                            color: Theme.tertiaryLabel
                        }
                    }
                }

                Rectangle {
                    id: errorBanner
                    objectName: "composeErrorBanner"
                    visible: !composeModel.hasDraft && composeModel.errorText.length > 0
                    width: parent.width
                    height: errorRow.implicitHeight + 24
                    radius: 8
                    color: Theme.alpha(Theme.systemOrange, 0.12)
                    border.width: 1
                    border.color: Theme.alpha(Theme.systemOrange, 0.4)
                    Row {
                        id: errorRow
                        x: 12
                        y: 12
                        width: parent.width - 24
                        spacing: 10
                        Icon {
                            id: errorIcon
                            name: "exclamationmark.triangle.fill"
                            size: Theme.fontBody
                            color: Theme.systemOrange
                        }
                        Text {
                            objectName: "composeErrorText"
                            width: parent.width - errorIcon.width - 10
                            text: composeModel.errorText
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontSubheadline
                            color: Theme.label
                        }
                    }
                }

                // --- The draft --------------------------------------------------------------

                Column {
                    objectName: "draftPreview"
                    visible: composeModel.hasDraft
                    width: parent.width
                    spacing: 14

                    Item {
                        width: parent.width
                        height: Math.max(draftTitle.implicitHeight, draftIcon.implicitHeight)
                        Icon {
                            id: draftIcon
                            anchors.verticalCenter: parent.verticalCenter
                            name: composeModel.draftIcon
                            size: Theme.fontTitle3
                            color: Theme.violet
                        }
                        Text {
                            id: draftTitle
                            objectName: "draftTitle"
                            anchors.left: draftIcon.right
                            anchors.leftMargin: 8
                            anchors.right: draftDate.left
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            text: composeModel.draftTitle
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontBody
                            font.weight: Font.DemiBold
                            color: Theme.label
                        }
                        Text {
                            id: draftDate
                            objectName: "draftGeneratedText"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            text: composeModel.draftGeneratedText
                            textFormat: Text.PlainText
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCaption
                            color: Theme.secondaryLabel
                        }
                    }

                    Rectangle {
                        objectName: "draftBodyBox"
                        width: parent.width
                        height: Math.min(380, Math.max(280, draftBody.implicitHeight)) + 24
                        radius: 10
                        color: Theme.alpha(Theme.cardBackground, 0.55)
                        border.width: 1
                        border.color: Theme.alpha(Theme.white, 0.06)
                        Flickable {
                            id: bodyScroll
                            anchors.fill: parent
                            anchors.margins: 12
                            clip: true
                            contentWidth: width
                            contentHeight: draftBody.implicitHeight
                            boundsBehavior: Flickable.StopAtBounds
                            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                            ComposeMarkdownText {
                                id: draftBody
                                objectName: "draftBody"
                                width: bodyScroll.width
                                markdown: composeModel.draftBody
                            }
                        }
                    }

                    Column {
                        objectName: "draftSources"
                        visible: composeModel.draftSourcesText.length > 0
                        width: parent.width
                        spacing: 4
                        ComposeSectionCaption { text: "Sources" }
                        Text {
                            objectName: "draftSourcesText"
                            width: parent.width
                            text: composeModel.draftSourcesText
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCaption
                            color: Theme.secondaryLabel
                        }
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: Theme.hairline
            color: Theme.divider
        }

        // Footer: progress, then the form's or the draft's buttons at the trailing edge.
        Item {
            objectName: "composeFooter"
            Layout.fillWidth: true
            implicitHeight: buttons.implicitHeight + 24

            Row {
                anchors.left: parent.left
                anchors.leftMargin: 18
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                visible: composeModel.isGenerating
                BusyIndicator {
                    anchors.verticalCenter: parent.verticalCenter
                    running: parent.visible
                    width: 16
                    height: 16
                }
                Text {
                    objectName: "composeStatusText"
                    anchors.verticalCenter: parent.verticalCenter
                    text: composeModel.statusText
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    color: Theme.secondaryLabel
                }
            }

            Row {
                id: buttons
                anchors.right: parent.right
                anchors.rightMargin: 18
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8

                ThemedButton {
                    objectName: "copyMarkdownButton"
                    visible: composeModel.hasDraft
                    label: "Copy Markdown"
                    onClicked: composeModel.copyDraftMarkdown()
                }
                ThemedButton {
                    id: exportButton
                    objectName: "draftExportButton"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: composeModel.hasDraft
                    label: "Export"
                    systemImage: "square.and.arrow.down"
                    style: "borderless"
                    tint: Theme.label
                    onClicked: exportMenu.popup(exportButton, 0, -exportMenu.implicitHeight - 4)
                    MacMenu {
                        id: exportMenu
                        objectName: "draftExportMenu"
                        Instantiator {
                            model: composeModel.exportOptions
                            delegate: MacMenuItem {
                                required property var modelData
                                objectName: "draftExportItem"
                                text: modelData.title
                                onTriggered: exportDialog.ask(modelData.format)
                            }
                            onObjectAdded: function(index, object) { exportMenu.insertItem(index, object) }
                            onObjectRemoved: function(index, object) { exportMenu.removeItem(object) }
                        }
                    }
                }
                ThemedButton {
                    objectName: "emailDraftButton"
                    visible: composeModel.hasDraft
                    label: "Email"
                    systemImage: "envelope"
                    onClicked: composeModel.emailDraft()
                }
                ThemedButton {
                    objectName: "newDraftButton"
                    visible: composeModel.hasDraft
                    label: "New Draft"
                    onClicked: composeModel.startNewDraft()
                }
                ThemedButton {
                    objectName: "doneButton"
                    visible: composeModel.hasDraft
                    label: "Done"
                    style: "prominent"
                    tint: Theme.violet
                    isDefault: true
                    onClicked: sheet.close()
                }
                ThemedButton {
                    objectName: "cancelButton"
                    visible: !composeModel.hasDraft
                    label: "Cancel"
                    onClicked: sheet.close()
                }
                ThemedButton {
                    objectName: "generateDraftButton"
                    visible: !composeModel.hasDraft
                    label: "Generate Draft"
                    systemImage: "wand.and.stars"
                    style: "prominent"
                    tint: Theme.violet
                    isDefault: true
                    leftPadding: 18
                    rightPadding: 18
                    enabled: composeModel.canGenerate
                    onClicked: composeModel.generate()
                }
            }
        }
    }

    SavePanel {
        id: exportDialog
        objectName: "exportDialog"
        property int format: 0
        function ask(chosen) {
            exportDialog.format = chosen
            exportDialog.selectedFile = composeModel.proposedExportLocation(chosen)
            exportDialog.extension = composeModel.exportFileExtension(chosen)
            exportDialog.open()
        }
        title: "Export Draft"
        onAccepted: composeModel.exportToLocation(exportDialog.format, exportDialog.selectedFile)
    }

    AlertDialog {
        objectName: "composeAlert"
        titleText: composeModel.noticeTitle
        message: composeModel.noticeText
        showsCancel: false
        visible: composeModel.noticeTitle.length > 0
        onClosed: composeModel.dismissNotice()
    }
}
