import QtQuick
import Tanvo.Views.Onboarding

// One dot of the completion burst: when it comes on screen it flies out from where it was
// placed, turns about that point and fades out, all in one ease-out of its own duration.
Item {
    id: piece
    property int index
    width: 6
    height: 6

    ConfettiFlight {
        id: flight
        index: piece.index
    }
    Rectangle {
        id: dot
        objectName: "confettiDot"
        width: 6
        height: 6
        radius: 3
        color: flight.color
        transform: [
            Translate { id: shift },
            Rotation { id: turn; origin.x: 3; origin.y: 3 }
        ]
    }
    ParallelAnimation {
        id: burst
        running: true
        NumberAnimation { target: shift; property: "x"; to: flight.endX; duration: flight.durationMs; easing.type: Easing.OutQuad }
        NumberAnimation { target: shift; property: "y"; to: flight.endY; duration: flight.durationMs; easing.type: Easing.OutQuad }
        NumberAnimation { target: turn; property: "angle"; to: flight.endRotation; duration: flight.durationMs; easing.type: Easing.OutQuad }
        NumberAnimation { target: dot; property: "opacity"; to: 0; duration: flight.durationMs; easing.type: Easing.OutQuad }
    }
}
