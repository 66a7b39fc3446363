pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.MeetingDetail

// Inside the Key Decisions card: the manual composer (collapsed or open), then the decisions in
// stored order, or a one-line hint when there are none. Only the decisions in the page's view are
// made (an answer may hold thousands); the one delete confirmation asks about the row whose menu
// chose Delete.
ColumnLayout {
    id: content
    required property OverviewTabModel tab
    // The page's scrolling area, which the list of decisions follows.
    property Flickable flickable
    Layout.fillWidth: true
    spacing: 10

    ComposerOpenButton {
        objectName: "addDecisionButton"
        visible: !content.tab.isComposingDecision
        title: "Add decision manually"
        toolTip: "Add a decision by hand. Manual decisions are kept across re-runs of the AI analyzer."
        tint: Theme.systemGreen
        symbolSize: 13
        cornerRadius: 8
        leftPadding: 10
        rightPadding: 10
        topPadding: 8
        bottomPadding: 8
        onClicked: content.tab.isComposingDecision = true
    }

    Rectangle {
        objectName: "decisionComposerForm"
        Layout.fillWidth: true
        visible: content.tab.isComposingDecision
        implicitHeight: form.implicitHeight + 20
        radius: 10
        color: Theme.alpha(Theme.cardBackground, 0.35)
        border.width: 1
        border.color: Theme.alpha(Theme.systemGreen, 0.25)
        ColumnLayout {
            id: form
            anchors.fill: parent
            anchors.margins: 10
            spacing: 10
            RowLayout {
                spacing: 8
                Icon { name: "plus.circle.fill"; size: 14; color: Theme.systemGreen }
                TextArea {
                    id: decisionField
                    objectName: "decisionTextField"
                    Layout.fillWidth: true
                    Layout.maximumHeight: 4 * (font.pixelSize + 6) + topPadding + bottomPadding
                    placeholderText: "What was decided?"
                    placeholderTextColor: Theme.tertiaryLabel
                    text: content.tab.newDecisionText
                    onTextChanged: content.tab.newDecisionText = text
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    padding: 0
                    background: null
                    color: Theme.label
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                    // One line, wrapped: Return adds the decision, Tab goes on to the next control.
                    TextEntry.mode: TextEntry.OneLine
                    Keys.onReturnPressed: content.tab.addManualDecision()
                    Keys.onEnterPressed: content.tab.addManualDecision()
                }
                AbstractButton {
                    objectName: "cancelDecisionButton"
                    hoverEnabled: true
                    ToolTip.visible: hovered && Window.window !== null
                    ToolTip.text: "Cancel"
                    onClicked: content.tab.resetDecisionComposer()
                    contentItem: Icon { name: "xmark.circle.fill"; size: Theme.fontBody; color: Theme.secondaryLabel }
                    background: Item {}
                }
            }
            RowLayout {
                spacing: 8
                ThemedTextField {
                    objectName: "decisionMadeByField"
                    Layout.preferredWidth: 200
                    placeholderText: "Decided by (optional)"
                    text: content.tab.newDecisionMadeBy
                    onTextEdited: content.tab.newDecisionMadeBy = text
                }
                Item { Layout.fillWidth: true }
                ThemedButton {
                    objectName: "addDecisionConfirmButton"
                    label: "Add"
                    style: "prominent"
                    small: true
                    enabled: content.tab.canAddDecision
                    onClicked: content.tab.addManualDecision()
                }
            }
        }
    }

    Row {
        objectName: "decisionsEmptyHint"
        Layout.topMargin: 2
        visible: content.tab.decisions.count === 0
        spacing: 6
        Icon { anchors.verticalCenter: parent.verticalCenter; name: "info.circle"; size: Theme.fontCaption2; color: Theme.tertiaryLabel }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "No decisions yet — add one above or generate from the transcript."
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            color: Theme.secondaryLabel
        }
    }

    NestedListView {
        objectName: "decisionsList"
        Layout.fillWidth: true
        Layout.preferredHeight: implicitHeight
        // Kept at the top of its cell, as the rows in view would otherwise be made again while
        // the card follows a change of the list's height.
        Layout.alignment: Qt.AlignTop
        visible: content.tab.decisions.count > 0
        flickable: content.flickable
        spacing: 10
        model: content.tab.decisions
        delegate: DecisionRow {
            id: decisionRow
            // Laid out before the list places it: its height is final (see DelegateLayout).
            Component.onCompleted: DelegateLayout.settle(decisionRow)
            required rowID
            required description
            required madeBy
            required isManual
            required showsDetailLine
            objectName: "decisionRow"
            width: ListView.view.width
            onDeleteAsked: content.tab.askToDeleteDecision(rowID, description)
        }
    }

    DetailAlert {
        objectName: "decisionDeleteConfirmation"
        presented: content.tab.isConfirmingDecisionDeletion
        title: "Delete this decision?"
        message: content.tab.decisionDeletionMessage
        buttons: ["Cancel", "Delete"]
        defaultIndex: 0
        destructiveIndex: 1
        onButtonClicked: function(index) {
            if (index === 1)
                content.tab.confirmDecisionDeletion()
            else
                content.tab.cancelDecisionDeletion()
        }
        onDismissed: content.tab.cancelDecisionDeletion()
    }
}
