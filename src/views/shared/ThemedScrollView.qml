import QtQuick
import QtQuick.Controls.Basic

// A scroll view whose content is as wide as the view: it scrolls up and down only. The style
// gives a scroll view its horizontal bar all the same, unseen along the bottom edge, and that bar
// took the clicks meant for what the page showed under it (the lower part of a button at the foot
// of a page did nothing). This one has none.
ScrollView {
    contentWidth: availableWidth
    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
}
