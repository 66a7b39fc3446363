pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Detection

// Which of several overlapping calendar meetings a detected call belongs to.
Item {
    id: root
    objectName: "calendarMeetingChoiceView"
    width: 460
    implicitHeight: content.implicitHeight + 36

    property alias viewModel: viewModel

    MacCalendarMeetingChoiceViewModel {
        id: viewModel
    }

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 18
        spacing: 16

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Text {
                objectName: "choiceHeadline"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: viewModel.headline
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBody
                font.weight: Font.DemiBold
                color: Theme.primaryText
                wrapMode: Text.WordWrap
            }
            Text {
                objectName: "choiceCaption"
                Layout.fillWidth: true
                text: viewModel.caption
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                color: Theme.secondaryText
                wrapMode: Text.Wrap
            }
        }

        ListView {
            id: list
            objectName: "candidateList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 0
            implicitHeight: contentHeight
            clip: true
            spacing: 8
            model: viewModel
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {
                policy: list.contentHeight > list.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
            }

            delegate: AbstractButton {
                id: row
                // Laid out before the list places it: its height is final (see DelegateLayout).
                Component.onCompleted: DelegateLayout.settle(row)
                required property int index
                required property string titleText
                required property string timeRangeText
                objectName: "candidateRow" + index
                width: ListView.view.width
                padding: 10
                onClicked: viewModel.choose(row.index)
                background: Rectangle {
                    radius: 10
                    color: Theme.alpha(Theme.label, 0.06)
                }
                contentItem: RowLayout {
                    spacing: 10
                    Icon {
                        Layout.preferredWidth: 22
                        name: "calendar.badge.clock"
                        size: 14
                        font.weight: Font.DemiBold
                        color: Theme.sky
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Text {
                            objectName: "candidateTitle"
                            Layout.fillWidth: true
                            text: row.titleText
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.family: Theme.fontFamily
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            color: Theme.primaryText
                        }
                        Text {
                            objectName: "candidateTime"
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            text: row.timeRangeText
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCaption
                            color: Theme.secondaryText
                        }
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Button {
                objectName: "cancelButton"
                text: "Cancel"
                font.pixelSize: Theme.fontCaption
                onClicked: viewModel.cancel()
            }
            Item {
                Layout.fillWidth: true
            }
            Button {
                objectName: "createNewButton"
                text: "Create New Anyway"
                font.pixelSize: Theme.fontCaption
                onClicked: viewModel.createNew()
            }
        }
    }
}
