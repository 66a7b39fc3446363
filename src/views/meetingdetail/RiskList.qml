pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.MeetingDetail

// The rows of one risk card; each row's resolve item sets `resolvesTo` (true in the Open card,
// false in the Resolved card).
ColumnLayout {
    id: list
    required property RisksTabModel tab
    required property DetailRowsModel rows
    property bool resolvesTo: true
    property string rowName

    Layout.fillWidth: true
    spacing: 10
    Repeater {
        model: list.rows
        MeetingRiskRow {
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
            Layout.fillWidth: true
            onResolveRequested: list.tab.setRiskResolved(rowID, list.resolvesTo)
            onDeleteRequested: list.tab.deleteRisk(rowID)
        }
    }
}
