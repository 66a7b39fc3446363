import QtQuick
import QtCharts
import Tanvo.Views

// A day-by-day chart of the velocity cards: meetings per day as a filled line, or action items
// created and closed per day as two lines with point symbols and a legend.
Item {
    id: velocity
    // The "velocity" section of the page's figures.
    property var figures: ({})
    // "meetings" or "actions".
    property string kind: "meetings"
    readonly property var days: velocity.figures.days ?? []
    readonly property bool isEmpty: velocity.days.length === 0
                                    || (velocity.kind === "actions" && velocity.figures.hasActionFlow !== true)
    implicitHeight: velocity.isEmpty ? placeholder.implicitHeight : 200

    function rebuild() {
        if (velocity.isEmpty || !chart.visible)
            return
        chart.removeAllSeries()
        axisX.min = new Date(velocity.figures.domainStart)
        axisX.max = new Date(velocity.figures.domainEnd)
        const top = velocity.kind === "meetings" ? velocity.figures.meetingMax : velocity.figures.actionMax
        // Whole numbers only: a step of at least one meeting or task.
        const step = Math.max(1, Math.ceil(top / 4))
        axisY.max = Math.max(1, step * Math.ceil(Math.max(1, top) / step))
        axisY.tickInterval = step
        if (velocity.kind === "meetings") {
            const area = chart.createSeries(ChartView.SeriesTypeArea, "Meetings", axisX, axisY)
            area.color = Theme.alpha(Theme.indigo, 0.3)
            area.borderColor = Theme.indigo
            area.borderWidth = 2
            for (const day of velocity.days)
                area.upperSeries.append(day.date, day.meetings)
            return
        }
        const created = chart.createSeries(ChartView.SeriesTypeLine, "Created", axisX, axisY)
        const closed = chart.createSeries(ChartView.SeriesTypeLine, "Closed", axisX, axisY)
        created.color = Theme.amber
        closed.color = Theme.emerald
        for (const series of [created, closed]) {
            series.width = 2
            series.pointsVisible = true
        }
        for (const day of velocity.days) {
            created.append(day.date, day.created)
            closed.append(day.date, day.completed)
        }
    }
    onFiguresChanged: rebuild()
    Component.onCompleted: rebuild()

    EmptyChartPlaceholder {
        id: placeholder
        visible: velocity.isEmpty
        width: parent.width
    }

    ChartView {
        id: chart
        objectName: velocity.kind === "meetings" ? "meetingVelocityChart" : "actionVelocityChart"
        visible: !velocity.isEmpty
        anchors.fill: parent
        margins.top: 0
        margins.bottom: 0
        margins.left: 0
        margins.right: 0
        backgroundColor: "transparent"
        plotAreaColor: "transparent"
        antialiasing: true
        legend.visible: velocity.kind === "actions"
        legend.alignment: Qt.AlignTop
        legend.labelColor: Theme.secondaryLabel
        legend.font.pixelSize: Theme.fontCaption2
        onVisibleChanged: velocity.rebuild()
    }

    DateTimeAxis {
        id: axisX
        format: "MMM d"
        tickCount: Math.max(2, (velocity.figures.axisDates ?? []).length)
        labelsFont.pixelSize: Theme.fontCaption2
        labelsColor: Theme.secondaryLabel
        gridLineColor: Theme.alpha(Theme.secondaryLabel, 0.12)
        lineVisible: false
    }
    ValueAxis {
        id: axisY
        min: 0
        tickType: ValueAxis.TicksDynamic
        tickAnchor: 0
        tickInterval: 1
        labelFormat: "%d"
        labelsFont.pixelSize: Theme.fontCaption2
        labelsColor: Theme.secondaryLabel
        gridLineColor: Theme.alpha(Theme.secondaryLabel, 0.12)
        lineVisible: false
    }
}
