pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Settings

// The calendar duplicates sheet: each cluster of copies with the one a merge keeps, what every
// copy holds, and merging one cluster or all of them. It scans as it opens.
ColumnLayout {
    id: sheet
    objectName: "calendarDuplicatesSheet"
    property alias viewModel: viewModel
    signal closeRequested()

    implicitWidth: 640
    spacing: 0
    // The sheet takes the keyboard as it opens: Escape closes it at once.
    focus: true

    CalendarDuplicatesSheetModel { id: viewModel }
    Component.onCompleted: viewModel.startScan()

    SheetHeader {
        symbol: "rectangle.stack.fill.badge.minus"
        tint: Theme.amber
        title: "Find calendar duplicates"
        subtitle: viewModel.subtitle
    }
    Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider }
    ThemedScrollView {
        id: scroll
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(480, body.implicitHeight + 40)
        clip: true
        ColumnLayout {
            id: body
            width: scroll.availableWidth - 40
            x: 20
            y: 20
            spacing: 14

            Text {
                objectName: "mergeErrorText"
                visible: viewModel.mergeError.length > 0
                Layout.fillWidth: true
                text: viewModel.mergeError
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCallout
                color: Theme.systemRed
            }

            RowLayout {
                objectName: "scanningRow"
                visible: viewModel.isScanning
                Layout.fillWidth: true
                Layout.topMargin: 8
                Layout.bottomMargin: 8
                spacing: 10
                BusyIndicator { running: parent.visible; implicitWidth: 16; implicitHeight: 16 }
                Text {
                    text: "Scanning meetings…"
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCallout + 1
                    color: Theme.secondaryLabel
                }
            }

            Repeater {
                model: viewModel.isScanning ? [] : viewModel.groups
                delegate: Rectangle {
                    id: card
                    objectName: "clusterCard"
                    required property var modelData
                    Layout.fillWidth: true
                    implicitHeight: cardColumn.implicitHeight + 28
                    radius: 12
                    color: Theme.alpha(Theme.secondaryLabel, 0.06)
                    border.width: 0.5
                    border.color: Theme.alpha(Theme.secondaryLabel, 0.15)
                    ColumnLayout {
                        id: cardColumn
                        anchors.fill: parent
                        anchors.margins: 14
                        spacing: 10
                        RowLayout {
                            Layout.fillWidth: true
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2
                                Text {
                                    Layout.fillWidth: true
                                    text: card.modelData.title
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    font.family: Theme.fontFamily
                                    font.pixelSize: Theme.fontCallout + 1
                                    font.weight: Font.DemiBold
                                    color: Theme.label
                                }
                                Text {
                                    textFormat: Text.PlainText
                                    text: card.modelData.dateText
                                    font.family: Theme.fontFamily
                                    font.pixelSize: Theme.fontCaption
                                    color: Theme.secondaryLabel
                                }
                            }
                            Rectangle {
                                Layout.alignment: Qt.AlignTop
                                implicitWidth: countLabel.implicitWidth + 16
                                implicitHeight: countLabel.implicitHeight + 6
                                radius: height / 2
                                color: Theme.alpha(Theme.amber, 0.15)
                                Text {
                                    id: countLabel
                                    anchors.centerIn: parent
                                    textFormat: Text.PlainText
                                    text: card.modelData.countText
                                    font.family: Theme.fontFamily
                                    font.pixelSize: Theme.fontCaption
                                    font.weight: Font.DemiBold
                                    color: Theme.amber
                                }
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 6
                            Repeater {
                                model: card.modelData.copies
                                delegate: Rectangle {
                                    id: copy
                                    objectName: "copyRow"
                                    required property var modelData
                                    Layout.fillWidth: true
                                    implicitHeight: copyRow.implicitHeight + 10
                                    radius: 6
                                    color: Theme.alpha(copy.modelData.isKeeper ? Theme.systemGreen : Theme.systemRed, 0.06)
                                    RowLayout {
                                        id: copyRow
                                        anchors.fill: parent
                                        anchors.leftMargin: 8
                                        anchors.rightMargin: 8
                                        spacing: 8
                                        Icon {
                                            name: copy.modelData.isKeeper ? "checkmark.circle.fill" : "trash.circle"
                                            color: copy.modelData.isKeeper ? Theme.systemGreen : Theme.alpha(Theme.systemRed, 0.7)
                                        }
                                        ColumnLayout {
                                            Layout.fillWidth: true
                                            spacing: 1
                                            RowLayout {
                                                spacing: 6
                                                Text {
                                                    objectName: "copyMark"
                                                    textFormat: Text.PlainText
                                                    text: copy.modelData.mark
                                                    font.family: Theme.fontFamily
                                                    font.pixelSize: Theme.fontCaption
                                                    font.weight: Font.DemiBold
                                                    color: copy.modelData.isKeeper ? Theme.systemGreen : Theme.alpha(Theme.systemRed, 0.85)
                                                }
                                                Text {
                                                    objectName: "copySummary"
                                                    textFormat: Text.PlainText
                                                    text: copy.modelData.summary
                                                    font.family: Theme.fontFamily
                                                    font.pixelSize: Theme.fontCaption
                                                    color: Theme.secondaryLabel
                                                }
                                            }
                                            Text {
                                                visible: copy.modelData.syncKey.length > 0
                                                Layout.fillWidth: true
                                                text: copy.modelData.syncKey
                                                textFormat: Text.PlainText
                                                elide: Text.ElideMiddle
                                                font.family: "monospace"
                                                font.pixelSize: Theme.fontCaption2
                                                color: Theme.tertiaryLabel
                                            }
                                        }
                                    }
                                }
                            }
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            Item { Layout.fillWidth: true }
                            ThemedButton {
                                objectName: "mergeClusterButton"
                                small: true
                                style: "prominent"
                                tint: Theme.amber
                                fontWeight: Font.DemiBold
                                systemImage: "arrow.triangle.merge"
                                label: "Merge this cluster"
                                enabled: !viewModel.isMergingAll
                                onClicked: viewModel.mergeGroup(card.modelData.id)
                            }
                        }
                    }
                }
            }

            Rectangle {
                objectName: "resultCard"
                visible: !viewModel.isScanning && viewModel.groups.length === 0
                Layout.fillWidth: true
                implicitHeight: result.implicitHeight + 28
                radius: 10
                color: Theme.alpha(Theme.systemGreen, 0.08)
                ColumnLayout {
                    id: result
                    anchors.fill: parent
                    anchors.margins: 14
                    spacing: 8
                    RowLayout {
                        spacing: 8
                        Icon { name: "checkmark.seal.fill"; color: Theme.systemGreen }
                        Text {
                            objectName: "resultTitle"
                            textFormat: Text.PlainText
                            text: viewModel.didFinishAll ? "All duplicates merged" : "No duplicates found"
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCallout + 1
                            font.weight: Font.DemiBold
                            color: Theme.label
                        }
                    }
                    Text {
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        text: viewModel.didFinishAll
                              ? "Calendar sync will keep things deduplicated going forward — same-title, same-time imports are now collapsed automatically."
                              : "Every calendar-imported meeting in your database has a unique title + start time. Nothing to merge."
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCallout + 1
                        color: Theme.secondaryLabel
                    }
                }
            }
        }
    }
    Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider }
    RowLayout {
        Layout.fillWidth: true
        Layout.margins: 16
        spacing: 8
        ThemedButton {
            objectName: "rescanButton"
            visible: !viewModel.isScanning && viewModel.groups.length > 0
            systemImage: "arrow.clockwise"
            label: "Rescan"
            enabled: !viewModel.isMergingAll
            onClicked: viewModel.startScan()
        }
        Item { Layout.fillWidth: true }
        ThemedButton {
            objectName: "duplicatesClose"
            label: "Close"
            enabled: !viewModel.isMergingAll
            onClicked: sheet.closeRequested()
        }
        ThemedButton {
            objectName: "mergeAllButton"
            visible: viewModel.groups.length > 0
            style: "prominent"
            tint: Theme.amber
            systemImage: viewModel.isMergingAll ? "" : "arrow.triangle.merge"
            label: viewModel.isMergingAll ? "Merging…" : viewModel.mergeAllText
            enabled: !viewModel.isMergingAll
            onClicked: viewModel.startMergeAll()
        }
    }
    Keys.onEscapePressed: if (!viewModel.isMergingAll) sheet.closeRequested()
}
