pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.MeetingDetail

// The rows of one risk card; each row's resolve item sets `resolvesTo` (true in the Open card,
// false in the Resolved card). Only the rows in the page's view are made: an answer may hold
// thousands of risks.
NestedListView {
    id: list
    required property RisksTabModel tab
    required property DetailRowsModel rows
    property bool resolvesTo: true
    property string rowName

    Layout.fillWidth: true
    Layout.preferredHeight: implicitHeight
    // Kept at the top of its cell, as the rows in view would otherwise be made again while the
    // card follows a change of the list's height.
    Layout.alignment: Qt.AlignTop
    spacing: 10
    model: list.rows
    delegate: MeetingRiskRow {
        id: riskRow
        // Laid out before the list places it: its height is final (see DelegateLayout).
        Component.onCompleted: DelegateLayout.settle(riskRow)
        required rowID
        required description
        required isResolved
        required isManual
        required symbol
        required tint
        required badgeWord
        required owner
        required resolvedText
        required mitigation
        required menuTitle
        required menuSymbol
        objectName: list.rowName
        width: ListView.view.width
        onResolveRequested: list.tab.setRiskResolved(rowID, list.resolvesTo)
        onDeleteRequested: list.tab.deleteRisk(rowID)
    }
}
