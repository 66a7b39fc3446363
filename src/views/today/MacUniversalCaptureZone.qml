import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Shapes
import Tanvo.Views
import Tanvo.Views.Today

// Where a recording becomes a meeting: drop an audio or video file (or a document to index) on
// the dashed area or choose one; the import's phase and percentage follow, then its result with
// "Open" and a dismiss button.
Column {
    id: zone
    objectName: "captureZone"
    spacing: 10

    MacUniversalCaptureZoneModel { id: zoneModel }
    property alias viewModel: zoneModel
    // True while a drag of files is over the drop area.
    property bool isHovered: false

    Row {
        spacing: 6
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: "square.and.arrow.down.fill"
            size: Theme.fontCaption
            font.weight: Font.Bold
            color: Theme.violet
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "IMPORT AUDIO"
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            font.weight: Font.DemiBold
            font.letterSpacing: 0.4
            color: Theme.secondaryLabel
        }
    }

    // The drop area.
    Item {
        id: dropArea
        objectName: "dropArea"
        width: zone.width
        height: dropContent.implicitHeight + 40
        visible: zoneModel.content === "dropArea"

        Rectangle {
            anchors.fill: parent
            radius: 14
            color: Theme.alpha(Theme.cardBackground, zone.isHovered ? 0.95 : 0.6)
            Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.OutQuad } }
        }
        Shape {
            id: dashedBorder
            objectName: "dashedBorder"
            anchors.fill: parent
            readonly property real r: 14
            readonly property real inset: 0.5
            ShapePath {
                strokeWidth: 1
                strokeColor: zone.isHovered ? Theme.violet : Theme.alpha(Theme.border, 0.5)
                fillColor: "transparent"
                strokeStyle: ShapePath.DashLine
                dashPattern: [6, 4]
                startX: dashedBorder.r
                startY: dashedBorder.inset
                PathLine { x: dashedBorder.width - dashedBorder.r; y: dashedBorder.inset }
                PathArc {
                    x: dashedBorder.width - dashedBorder.inset; y: dashedBorder.r
                    radiusX: dashedBorder.r - dashedBorder.inset; radiusY: dashedBorder.r - dashedBorder.inset
                }
                PathLine { x: dashedBorder.width - dashedBorder.inset; y: dashedBorder.height - dashedBorder.r }
                PathArc {
                    x: dashedBorder.width - dashedBorder.r; y: dashedBorder.height - dashedBorder.inset
                    radiusX: dashedBorder.r - dashedBorder.inset; radiusY: dashedBorder.r - dashedBorder.inset
                }
                PathLine { x: dashedBorder.r; y: dashedBorder.height - dashedBorder.inset }
                PathArc {
                    x: dashedBorder.inset; y: dashedBorder.height - dashedBorder.r
                    radiusX: dashedBorder.r - dashedBorder.inset; radiusY: dashedBorder.r - dashedBorder.inset
                }
                PathLine { x: dashedBorder.inset; y: dashedBorder.r }
                PathArc {
                    x: dashedBorder.r; y: dashedBorder.inset
                    radiusX: dashedBorder.r - dashedBorder.inset; radiusY: dashedBorder.r - dashedBorder.inset
                }
            }
        }

        DropArea {
            objectName: "dropTarget"
            anchors.fill: parent
            keys: ["text/uri-list"]
            enabled: zoneModel.acceptsDrops
            onEntered: function(drag) {
                zone.isHovered = drag.hasUrls
                if (!drag.hasUrls)
                    drag.accepted = false
            }
            onExited: zone.isHovered = false
            onDropped: function(drop) {
                zone.isHovered = false
                if (zoneModel.handleDrop(drop.urls))
                    drop.acceptProposedAction()
                else
                    drop.accepted = false
            }
        }

        Column {
            id: dropContent
            x: 20
            y: 20
            width: parent.width - 40
            spacing: 8
            Icon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "waveform.and.mic"
                size: 26
                color: zone.isHovered ? Theme.violet : Theme.secondaryLabel
                Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.OutQuad } }
            }
            Column {
                width: parent.width
                spacing: 2
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: "Drop an audio file to ingest"
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSubheadline
                    font.weight: Font.DemiBold
                    color: Theme.label
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: "MP3, M4A, WAV, MOV — we'll transcribe and analyse it. PDF, Word and text files are indexed for chat."
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption2
                    color: Theme.tertiaryLabel
                }
            }
            Item {
                width: parent.width
                height: choose.implicitHeight + 2
                AbstractButton {
                    id: choose
                    objectName: "chooseFile"
                    y: 2
                    anchors.horizontalCenter: parent.horizontalCenter
                    hoverEnabled: true
                    leftPadding: 12
                    rightPadding: 12
                    topPadding: 5
                    bottomPadding: 5
                    onClicked: picker.open()
                    contentItem: Text {
                        text: "Choose file…"
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        font.weight: Font.DemiBold
                        color: Theme.violet
                    }
                    background: Rectangle {
                        radius: height / 2
                        color: Theme.alpha(Theme.violet, choose.hovered ? 0.18 : 0.12)
                    }
                }
            }
            Text {
                objectName: "captureError"
                width: parent.width
                visible: zoneModel.errorText.length > 0
                topPadding: 4
                horizontalAlignment: Text.AlignHCenter
                text: zoneModel.errorText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption2
                color: Theme.rose
            }
        }
    }

    // An import under way.
    Rectangle {
        objectName: "captureProgress"
        width: zone.width
        height: progressColumn.implicitHeight + 28
        visible: zoneModel.content === "progress"
        radius: 14
        color: Theme.alpha(Theme.cardBackground, 0.85)
        border.width: 0.5
        border.color: Theme.alpha(Theme.violet, 0.35)
        Column {
            id: progressColumn
            x: 14
            y: 14
            width: parent.width - 28
            spacing: 8
            Item {
                width: parent.width
                implicitHeight: Math.max(phase.implicitHeight, 16)
                BusyIndicator {
                    id: spinner
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    width: 16
                    height: 16
                    running: zoneModel.content === "progress"
                }
                Text {
                    id: phase
                    objectName: "capturePhase"
                    anchors.left: spinner.right
                    anchors.leftMargin: 8
                    anchors.right: percent.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: zoneModel.phaseLabel
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSubheadline
                    font.weight: Font.Medium
                    color: Theme.label
                }
                Text {
                    id: percent
                    objectName: "capturePercent"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: zoneModel.percentText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption2
                    font.weight: Font.DemiBold
                    color: Theme.secondaryLabel
                }
            }
            Rectangle {
                width: parent.width
                height: 4
                radius: 2
                color: Theme.alpha(Theme.violet, 0.15)
                Rectangle {
                    objectName: "captureProgressBar"
                    width: parent.width * Math.max(0, Math.min(1, zoneModel.progress))
                    height: parent.height
                    radius: 2
                    color: Theme.violet
                }
            }
        }
    }

    // The finished import.
    Rectangle {
        objectName: "captureResult"
        width: zone.width
        height: Math.max(resultTexts.implicitHeight, open.implicitHeight) + 28
        visible: zoneModel.content === "result"
        radius: 14
        color: Theme.alpha(Theme.cardBackground, 0.85)
        border.width: 0.5
        border.color: Theme.alpha(Theme.emerald, 0.4)
        Icon {
            id: seal
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            name: "checkmark.seal.fill"
            size: Theme.fontTitle3 + 2
            color: Theme.emerald
        }
        Column {
            id: resultTexts
            anchors.left: seal.right
            anchors.leftMargin: 10
            anchors.right: open.visible ? open.left : dismiss.left
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                objectName: "resultTitle"
                text: zoneModel.resultTitle
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSubheadline
                font.weight: Font.DemiBold
                color: Theme.label
            }
            Text {
                objectName: "resultSubtitle"
                width: parent.width
                text: zoneModel.resultSubtitle
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption2
                color: Theme.secondaryLabel
            }
        }
        AbstractButton {
            id: open
            objectName: "openImportedMeeting"
            anchors.right: dismiss.left
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            visible: zoneModel.canOpenResult
            leftPadding: 12
            rightPadding: 12
            topPadding: 5
            bottomPadding: 5
            onClicked: zoneModel.openMeeting()
            contentItem: Text {
                text: "Open"
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                font.weight: Font.DemiBold
                color: Theme.white
            }
            background: Rectangle {
                radius: height / 2
                color: Theme.emerald
            }
        }
        AbstractButton {
            id: dismiss
            objectName: "dismissImport"
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            onClicked: zoneModel.dismissResult()
            contentItem: Icon {
                name: "xmark"
                size: Theme.fontCaption
                font.weight: Font.Bold
                color: Theme.tertiaryLabel
            }
            background: Item {}
        }
    }

    FileDialog {
        id: picker
        objectName: "captureFilePicker"
        title: "Choose a Recording"
        fileMode: FileDialog.OpenFile
        nameFilters: zoneModel.pickerNameFilters
        onAccepted: zoneModel.pickFile(picker.selectedFile)
    }
}
