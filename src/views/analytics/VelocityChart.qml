pragma ComponentBehavior: Bound
import QtQuick
import QtCharts
import Tanvo.Views
import Tanvo.Views.Analytics

// A day-by-day chart of the velocity cards: meetings per day as a line over a fading area, or
// action items created and closed per day as two lines with point symbols under a legend at the
// trailing edge. The horizontal axis has its marks at the dates the figures give, each placed by
// its own date; when the plot is too narrow for every label, labels are kept on every few marks
// counted back from the last one, and each mark keeps its grid line and tick.
Item {
    id: velocity
    // The "velocity" section of the page's figures.
    property var figures: ({})
    // "meetings" or "actions".
    property string kind: "meetings"
    readonly property bool isEmpty: (velocity.figures.dates ?? []).length === 0
                                    || (velocity.kind === "actions" && velocity.figures.hasActionFlow !== true)
    readonly property var axisMarks: velocity.figures.axisMarks ?? []
    // How many days the series hold now (for the page's tests and the screen reader alike).
    property int plottedDays: 0
    // Whether the meetings' area has more days than its columns of pixels: its border is then
    // drawn by two line series instead of the area, which strokes it as one path and took some
    // 50 ms to draw years of days. Only a short period keeps the area's own border: a line series
    // draws a little past the plot's bottom edge, where the area's border is cut off.
    property bool hasDenseArea: false
    readonly property real labelRoom: labelMetrics.width + 12
    readonly property int labelStride: Math.max(1, Math.ceil(velocity.axisMarks.length * velocity.labelRoom
                                                             / Math.max(1, chart.plotArea.width)))
    // The marks that keep their label: every `labelStride`th, counted back from the last one.
    readonly property var labelledMarks: {
        const marks = velocity.axisMarks
        const kept = []
        for (let i = marks.length - 1; i >= 0; i -= velocity.labelStride)
            kept.unshift(marks[i])
        return kept
    }
    implicitHeight: velocity.isEmpty ? placeholder.implicitHeight : 200
    // The colours of the marks.
    readonly property color gridLineColor: Theme.alpha(Theme.secondaryLabel, 0.12)
    readonly property color tickColor: Theme.alpha(Theme.secondaryLabel, 0.4)

    // Everything is read from `figures` itself: a binding derived from it may not have caught up
    // yet when this runs on its change.
    function rebuild() {
        const figures = velocity.figures
        const dates = figures.dates ?? []
        areaLine.clear()
        areaOutline.clear()
        areaEdge.clear()
        createdLine.clear()
        closedLine.clear()
        velocity.plottedDays = 0
        if (dates.length === 0)
            return
        const start = figures.domainStart
        const end = Math.max(figures.domainEnd, start + 1)
        if (start > axisX.max) {
            axisX.max = end
            axisX.min = start
        } else {
            axisX.min = start
            axisX.max = end
        }
        const top = velocity.kind === "meetings" ? figures.meetingMax : figures.actionMax
        // Whole numbers only: a step of at least one meeting or task.
        const step = Math.max(1, Math.ceil(top / 4))
        const max = Math.max(1, step * Math.ceil(Math.max(1, top) / step))
        // The axis makes a mark per step up to its maximum at each change: a wider step goes in
        // before a higher maximum and a narrower one after a lower maximum, so that no state in
        // between asks for tens of thousands of marks.
        if (step >= axisY.tickInterval) {
            axisY.tickInterval = step
            axisY.max = max
        } else {
            axisY.max = max
            axisY.tickInterval = step
        }
        // Years of days are drawn with the points each column of pixels shows.
        const columns = Math.ceil(chart.width)
        if (velocity.kind === "meetings") {
            velocity.hasDenseArea = dates.length > 2 * columns
            if (velocity.hasDenseArea)
                ChartFill.setArea(areaLine, areaOutline, areaEdge, dates, figures.meetings, columns, axisY.min, velocity.halfPixel())
            else
                ChartFill.setPoints(areaLine, dates, figures.meetings, columns)
        } else {
            ChartFill.setPoints(createdLine, dates, figures.created, columns)
            ChartFill.setPoints(closedLine, dates, figures.completed, columns)
        }
        velocity.plottedDays = dates.length
    }
    // Half a pixel of the plot in the axes' units.
    function halfPixel() {
        return Qt.point((axisX.max - axisX.min) / Math.max(1, chart.plotArea.width) / 2,
                        (axisY.max - axisY.min) / Math.max(1, chart.plotArea.height) / 2)
    }
    onFiguresChanged: rebuild()
    onKindChanged: rebuild()
    // Wider, the chart may show more of the points of a long period.
    onWidthChanged: if ((velocity.figures.dates ?? []).length > 2 * Math.ceil(chart.width)) rebuild()
    Component.onCompleted: rebuild()

    TextMetrics {
        id: labelMetrics
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontCaption2
        text: "Mmm 00"
    }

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
        // Room above for the legend of the action chart and below for the date labels.
        margins.top: velocity.kind === "actions" ? legend.height + 6 : 4
        margins.bottom: labelMetrics.height + 10
        margins.left: 0
        margins.right: 8
        onPlotAreaChanged: if (velocity.hasDenseArea) ChartFill.setAreaEdge(areaEdge, areaLine, axisY.min, velocity.halfPixel())
        backgroundColor: "transparent"
        plotAreaColor: "transparent"
        antialiasing: true
        legend.visible: false

        AreaSeries {
            id: area
            objectName: "meetingArea"
            name: "Meetings"
            visible: velocity.kind === "meetings"
            axisX: axisX
            axisY: axisY
            // For a dense area, its border is drawn by `areaOutline` and `areaEdge`.
            borderColor: velocity.hasDenseArea ? "transparent" : Theme.indigo
            borderWidth: 2
            brush: ChartFill.verticalFade(Theme.indigo, 0.55, 0.05)
            upperSeries: LineSeries { id: areaLine; objectName: "meetingAreaLine" }
        }
        LineSeries {
            id: areaOutline
            objectName: "meetingAreaOutline"
            name: "Meetings outline"
            visible: velocity.kind === "meetings" && velocity.hasDenseArea
            axisX: axisX
            axisY: axisY
            color: Theme.indigo
            width: 2
        }
        LineSeries {
            id: areaEdge
            objectName: "meetingAreaEdge"
            name: "Meetings edge"
            visible: velocity.kind === "meetings" && velocity.hasDenseArea
            axisX: axisX
            axisY: axisY
            color: Theme.indigo
            width: 1
        }
        LineSeries {
            id: createdLine
            name: "Created"
            visible: velocity.kind === "actions"
            axisX: axisX
            axisY: axisY
            color: Theme.amber
            width: 2
            pointsVisible: true
        }
        LineSeries {
            id: closedLine
            name: "Closed"
            visible: velocity.kind === "actions"
            axisX: axisX
            axisY: axisY
            color: Theme.emerald
            width: 2
            pointsVisible: true
        }
    }

    // The horizontal axis is drawn here rather than by the chart, which can only space its marks
    // evenly by count.
    ValueAxis {
        id: axisX
        labelsVisible: false
        gridVisible: false
        lineVisible: false
        minorGridVisible: false
        tickCount: 2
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

    Item {
        id: dateAxis
        objectName: "velocityDateAxis"
        visible: chart.visible
        anchors.fill: chart
        AxisMarks {
            objectName: "velocityAxisMarks"
            anchors.fill: parent
            plotArea: chart.plotArea
            positions: velocity.axisMarks.map(mark => mark.position)
            lineColor: velocity.gridLineColor
            tickColor: velocity.tickColor
            tickLength: 4
        }
        Repeater {
            model: velocity.labelledMarks
            delegate: Text {
                id: label
                required property var modelData
                objectName: "velocityAxisLabel"
                readonly property real markX: chart.plotArea.x + label.modelData.position * chart.plotArea.width
                y: chart.plotArea.y + chart.plotArea.height + 5
                // Centred on the mark, kept inside the chart at both ends.
                x: Math.max(0, Math.min(dateAxis.width - label.width, label.markX - label.width / 2))
                text: label.modelData.label
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption2
                color: Theme.secondaryLabel
            }
        }
    }

    Row {
        id: legend
        objectName: "velocityLegend"
        visible: chart.visible && velocity.kind === "actions"
        anchors.right: parent.right
        anchors.top: parent.top
        spacing: 12
        Repeater {
            model: [{ name: "Created", tint: Theme.amber }, { name: "Closed", tint: Theme.emerald }]
            delegate: Row {
                id: entry
                required property var modelData
                spacing: 4
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 8
                    height: 8
                    radius: 4
                    color: entry.modelData.tint
                }
                Text {
                    objectName: "velocityLegendEntry"
                    text: entry.modelData.name
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption2
                    color: Theme.secondaryLabel
                }
            }
        }
    }
}
