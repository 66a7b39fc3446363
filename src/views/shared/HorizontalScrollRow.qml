import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views

// A row of controls that may be wider than its place (a tab bar, a row of filter chips). When it
// is, the edge where more of it waits fades out under a chevron button that scrolls it on, and
// the mouse wheel scrolls it sideways (either wheel direction); dragging works as in any
// flickable. When it fits, nothing of this shows and the wheel goes on to the page around it.
//
// The row's items go inside as children; `contentWidth` is their width. `fadeColor` is the
// colour the row sits on, so the fades blend into it.
Item {
    id: strip
    default property alias contentData: flick.flickableData
    property alias contentWidth: flick.contentWidth
    property alias contentX: flick.contentX
    property color fadeColor: Theme.windowBackground
    // Pixels scrolled per notch of the wheel.
    property real wheelStep: 60
    readonly property bool overflows: flick.contentWidth > flick.width + 1
    readonly property bool canScrollBack: strip.overflows && flick.contentX > 1
    readonly property bool canScrollOn: strip.overflows && flick.contentX < flick.contentWidth - flick.width - 1

    clip: true

    // Scrolls by `dx` pixels, kept within the row.
    function scrollBy(dx) {
        const end = Math.max(0, flick.contentWidth - flick.width)
        flick.contentX = Math.max(0, Math.min(end, flick.contentX + dx))
    }
    // Scrolls just far enough that `item` (an item of the row) is in view.
    function ensureVisible(item) {
        if (!item || !strip.overflows)
            return
        const left = item.mapToItem(flick.contentItem, 0, 0).x
        const right = left + item.width
        const margin = 36
        if (left - margin < flick.contentX)
            strip.scrollBy(left - margin - flick.contentX)
        else if (right + margin > flick.contentX + flick.width)
            strip.scrollBy(right + margin - flick.contentX - flick.width)
    }

    Flickable {
        id: flick
        objectName: "scrollRowFlickable"
        anchors.fill: parent
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        contentHeight: height
        clip: true
    }

    // The wheel, over the whole row (buttons included); clicks and hovering pass through.
    MouseArea {
        objectName: "scrollRowWheelArea"
        anchors.fill: parent
        z: 3
        enabled: strip.overflows
        acceptedButtons: Qt.NoButton
        onWheel: function(wheel) {
            const horizontal = Math.abs(wheel.angleDelta.x) > Math.abs(wheel.angleDelta.y)
            const pixels = horizontal ? wheel.pixelDelta.x : wheel.pixelDelta.y
            const angle = horizontal ? wheel.angleDelta.x : wheel.angleDelta.y
            strip.scrollBy(pixels !== 0 ? -pixels : -angle / 120 * strip.wheelStep)
            wheel.accepted = true
        }
    }

    Repeater {
        model: [
            { "objectName": "scrollRowBack", "leading": true },
            { "objectName": "scrollRowOn", "leading": false }
        ]
        delegate: Item {
            id: edge
            required property var modelData
            readonly property bool leading: edge.modelData.leading
            objectName: edge.modelData.objectName
            z: 2
            width: 36
            height: strip.height
            x: edge.leading ? 0 : strip.width - edge.width
            visible: edge.leading ? strip.canScrollBack : strip.canScrollOn

            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0.0; color: edge.leading ? strip.fadeColor : Theme.alpha(strip.fadeColor, 0) }
                    GradientStop { position: 0.55; color: strip.fadeColor }
                    GradientStop { position: 1.0; color: edge.leading ? Theme.alpha(strip.fadeColor, 0) : strip.fadeColor }
                }
            }
            AbstractButton {
                id: chevron
                objectName: edge.objectName + "Button"
                anchors.verticalCenter: parent.verticalCenter
                anchors.left: edge.leading ? parent.left : undefined
                anchors.right: edge.leading ? undefined : parent.right
                width: 22
                height: 22
                hoverEnabled: true
                onClicked: strip.scrollBy((edge.leading ? -1 : 1) * flick.width * 0.75)
                contentItem: Icon {
                    name: edge.leading ? "chevron.left" : "chevron.right"
                    size: Theme.fontBody
                    color: chevron.hovered ? Theme.label : Theme.secondaryLabel
                }
                background: Rectangle {
                    radius: width / 2
                    color: chevron.hovered ? Theme.alpha(Theme.label, 0.08) : "transparent"
                }
                PlainToolTip {
                    visible: chevron.hovered
                    text: edge.leading ? "Scroll back" : "Scroll for more"
                }
            }
        }
    }
}
