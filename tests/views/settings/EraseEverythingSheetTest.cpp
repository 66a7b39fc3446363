// The erase-everything sheet in the settings window at its own size of 720 by 600, used as a
// person uses it: opened with the pointer, the keyboard taken from the tabs behind it (Tab moves
// through its controls and brings the confirmation field into sight, Escape cancels), and, on a
// second opening, scrolled to its end with the wheel, the field clicked, "erase" typed and
// "Erase Everything" clicked, until the erase is done.
#include "SettingsWindowFixture.h"

#include "views/ListScrolling.h"

#include "models/Meeting.h"

#include <QQmlExtensionPlugin>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_ModelsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_SettingsPlugin)

using namespace tanvo;
using namespace tanvo::test;

using EraseEverythingSheetTest = SettingsWindowFixture;

namespace {

// The first object named `name` below `root`, through object and visual children: a popup is
// no item.
QObject* findObject(QObject* root, const QString& name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QObject* child : root->children())
        if (QObject* found = findObject(child, name))
            return found;
    if (auto* item = qobject_cast<QQuickItem*>(root))
        for (QQuickItem* child : item->childItems())
            if (QObject* found = findObject(child, name))
                return found;
    return nullptr;
}

QRectF sceneRect(QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

bool isInside(QQuickItem* item, QQuickItem* ancestor)
{
    for (QQuickItem* at = item; at; at = at->parentItem())
        if (at == ancestor)
            return true;
    return false;
}

// The flickable of the sheet's scroll area: the parent of the form.
QQuickItem* sheetFlickable(QQuickItem* sheet)
{
    QQuickItem* field = findItem(sheet, QStringLiteral("confirmationField"));
    for (QQuickItem* at = field; at; at = at->parentItem())
        if (at->inherits("QQuickFlickable"))
            return at;
    return nullptr;
}

// `item` lies whole inside the scroll area's shown part, and so above the footer.
bool isInSight(QQuickItem* item, QQuickItem* flickable)
{
    const QRectF shown = sceneRect(flickable);
    const QRectF rect = sceneRect(item);
    return item->isVisible() && rect.top() >= shown.top() - 0.5 && rect.bottom() <= shown.bottom() + 0.5;
}

}  // namespace

TEST_F(EraseEverythingSheetTest, TheEraseIsConfirmedWithTheKeyboardOrThePointer)
{
    QmlFixture qml(720, 600);
    QQuickItem* view = qml.load("import QtQuick\nimport Tanvo.Views.Settings", "MacSettingsView {}");
    ASSERT_TRUE(view);
    qml.show();
    QList<QQuickItem*> tabButtons = findItems(view, QStringLiteral("settingsTabButton"));
    ASSERT_EQ(tabButtons.size(), 8);
    clickItem(qml.window, tabButtons[6]);
    QQuickItem* eraseAll = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (eraseAll = findItem(view, QStringLiteral("eraseAllButton"))) && eraseAll->isVisible(); }));
    const auto openSheet = [&]() -> QQuickItem* {
        QQuickItem* button = findItem(view, QStringLiteral("eraseAllButton"));
        QQuickItem* page = button;
        while (page && !page->inherits("QQuickFlickable"))
            page = page->parentItem();
        if (page && !isInSight(button, page))
            wheelToEnd(qml.window, page, true, [] {});
        clickItem(qml.window, button);
        QQuickItem* sheet = nullptr;
        waitUntil([&] {
            sheet = findItem(qml.window.contentItem(), QStringLiteral("eraseEverythingSheet"));
            QObject* popup = findObject(view, QStringLiteral("eraseSheetPopup"));
            return sheet && sheet->isVisible() && popup && popup->property("opened").toBool();
        });
        return sheet;
    };

    // The keyboard: every Tab stays in the sheet and one of them reaches the confirmation field,
    // which scrolls into sight above the footer.
    QQuickItem* sheet = openSheet();
    ASSERT_TRUE(sheet);
    QQuickItem* field = findItem(sheet, QStringLiteral("confirmationField"));
    QQuickItem* flickable = sheetFlickable(sheet);
    ASSERT_TRUE(field && flickable);
    EXPECT_FALSE(isInSight(field, flickable)) << "at 600 high the field starts below the fold";
    bool reachedField = false;
    for (int tab = 0; tab < 6 && !reachedField; ++tab) {
        QTest::keyClick(&qml.window, Qt::Key_Tab);
        QQuickItem* focused = qml.window.activeFocusItem();
        ASSERT_TRUE(focused);
        EXPECT_TRUE(isInside(focused, sheet)) << "Tab " << tab + 1 << " went to " << focused->metaObject()->className() << " '"
                                             << focused->objectName().toStdString() << "' behind the sheet";
        reachedField = isInside(focused, field);
    }
    ASSERT_TRUE(reachedField);
    EXPECT_TRUE(waitUntil([&] { return isInSight(field, flickable); }));
    typeText(qml.window, QStringLiteral("erase"));
    QQuickItem* primary = findItem(sheet, QStringLiteral("erasePrimary"));
    ASSERT_TRUE(primary);
    EXPECT_TRUE(primary->isEnabled());
    QTest::keyClick(&qml.window, Qt::Key_Escape);
    QObject* popup = findObject(view, QStringLiteral("eraseSheetPopup"));
    ASSERT_TRUE(popup);
    ASSERT_TRUE(waitUntil([&] { return !popup->property("visible").toBool(); })) << "Escape closes the sheet";
    EXPECT_EQ(store.context().fetchCount<Meeting>(), 2) << "cancelled: nothing erased";

    // The pointer: scrolled to its end the sheet shows the whole field above the footer, with
    // the form's inset under it; a click there and typing enable "Erase Everything".
    sheet = openSheet();
    ASSERT_TRUE(sheet);
    field = findItem(sheet, QStringLiteral("confirmationField"));
    flickable = sheetFlickable(sheet);
    primary = findItem(sheet, QStringLiteral("erasePrimary"));
    ASSERT_TRUE(field && flickable && primary);
    EXPECT_TRUE(field->property("text").toString().isEmpty()) << "a fresh sheet";
    ASSERT_TRUE(wheelToEnd(qml.window, flickable, true, [] {}));
    EXPECT_TRUE(isInSight(field, flickable));
    EXPECT_LE(sceneRect(field).bottom(), sceneRect(flickable).bottom() - 19.5) << "the form's inset lies under the field";
    EXPECT_LE(sceneRect(flickable).bottom(), sceneRect(primary).top()) << "the footer lies under the scroll area";
    EXPECT_TRUE(writeScreenshot(qml.window, QStringLiteral("settings-erase-sheet-end")));
    EXPECT_FALSE(primary->isEnabled());
    clickItem(qml.window, field);
    ASSERT_TRUE(field->hasActiveFocus());
    typeText(qml.window, QStringLiteral("erase"));
    ASSERT_TRUE(primary->isEnabled());
    clickItem(qml.window, primary);
    // The erase's progress, then its outcome, come into sight under the field without a scroll
    // of the user's: each appears below the fold the wheel left the form at.
    QQuickItem* progress = findItem(sheet, QStringLiteral("eraseProgress"));
    QQuickItem* completion = findItem(sheet, QStringLiteral("eraseCompletion"));
    ASSERT_TRUE(progress && completion);
    const auto done = [&] { return primary->property("label").toString() == QStringLiteral("Done"); };
    ASSERT_TRUE(waitUntil([&] {
        if (progress->isVisible())
            EXPECT_TRUE(waitUntil([&] { return !progress->isVisible() || isInSight(progress, flickable); }, 2000))
                << "the progress row stayed below the fold";
        return done();
    }, 20000));
    EXPECT_TRUE(completion->isVisible());
    EXPECT_TRUE(waitUntil([&] { return isInSight(completion, flickable); })) << "the outcome stayed below the fold";
    EXPECT_EQ(store.context().fetchCount<Meeting>(), 0);

    delete view;
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
}
