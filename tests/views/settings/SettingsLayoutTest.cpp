// Every tab of the settings window, laid out offscreen over the application's shared services at
// the window's own size and two larger ones, light and dark: no interactive control (button,
// switch, field, picker, slider) lies on another control or on a text. A control drawn where the
// next row stands is clicked in that row's place.
#include "SettingsWindowFixture.h"

#include <QQmlExtensionPlugin>

#include <gtest/gtest.h>

#include <algorithm>

Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_ModelsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_SettingsPlugin)

using namespace tanvo;
using namespace tanvo::test;

using SettingsLayoutTest = SettingsWindowFixture;

namespace {

// What the layout check looks at: the interactive controls and the texts a person reads.
struct Piece {
    QQuickItem* item;
    QRectF rect;  // in the window
    bool isControl;
};

bool inheritsAny(const QObject* object, std::initializer_list<const char*> classNames)
{
    return std::any_of(classNames.begin(), classNames.end(), [object](const char* name) { return object->inherits(name); });
}

bool isShown(const QQuickItem* item)
{
    return item->isVisible() && item->opacity() > 0.01 && item->width() > 0.5 && item->height() > 0.5;
}

// Texts drawn on purpose over their control: the custom instructions' placeholder, which stands
// behind the empty editor.
bool isDrawnOverItsControl(const QQuickItem* item)
{
    return item->objectName() == QStringLiteral("instructionsPlaceholder");
}

// The controls (buttons, switches, fields, pickers, sliders) and the texts below `item`; a
// control's own parts are the control.
void collectPieces(QQuickItem* item, QList<Piece>& pieces)
{
    if (!isShown(item))
        return;
    const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    if (inheritsAny(item, {"QQuickAbstractButton", "QQuickComboBox", "QQuickSlider", "QQuickSpinBox", "QQuickTextField",
                           "QQuickTextArea"})) {
        pieces.append({item, rect, true});
        return;
    }
    if (inheritsAny(item, {"QQuickText", "QQuickTextEdit", "QQuickTextInput"}) && !item->property("text").toString().isEmpty()
        && !isDrawnOverItsControl(item))
        pieces.append({item, rect, false});
    for (QQuickItem* child : item->childItems())
        collectPieces(child, pieces);
}

QString describe(const Piece& piece)
{
    const QString name = piece.item->objectName().isEmpty() ? QString::fromLatin1(piece.item->metaObject()->className())
                                                            : piece.item->objectName();
    QString text = piece.item->property("text").toString();
    if (text.isEmpty())
        text = piece.item->property("label").toString();
    return QStringLiteral("%1 \"%2\" at %3,%4 %5x%6")
        .arg(name, text.left(40))
        .arg(piece.rect.x())
        .arg(piece.rect.y())
        .arg(piece.rect.width())
        .arg(piece.rect.height());
}

// Every pair of two controls, or of a control and a text, that lie on each other by more than a
// pixel each way.
QStringList overlaps(QQuickItem* root)
{
    QList<Piece> pieces;
    collectPieces(root, pieces);
    QStringList found;
    for (qsizetype i = 0; i < pieces.size(); ++i)
        for (qsizetype j = i + 1; j < pieces.size(); ++j) {
            if (!pieces[i].isControl && !pieces[j].isControl)
                continue;
            const QRectF shared = pieces[i].rect.intersected(pieces[j].rect);
            if (shared.width() > 1 && shared.height() > 1)
                found.append(describe(pieces[i]) + QStringLiteral(" lies on ") + describe(pieces[j]));
        }
    return found;
}

// The positions of every piece, to tell when the layouts have settled.
QList<QRectF> geometry(QQuickItem* root)
{
    QList<Piece> pieces;
    collectPieces(root, pieces);
    QList<QRectF> rects;
    for (const Piece& piece : pieces)
        rects.append(piece.rect);
    return rects;
}

}  // namespace

// Each tab, on its first visit and again after the others, in the settings window's own size and
// in two larger ones, light and dark: no control lies on another control or on a text (a switch
// drawn under the row below it is clicked in the other row's place).
TEST_F(SettingsLayoutTest, NoControlLiesOnAnotherOrOnAText)
{
    struct Size {
        int width;
        int height;
    };
    for (const Size size : {Size{720, 600}, Size{1024, 640}, Size{1920, 1080}})
        for (const bool dark : {false, true}) {
            const QString look = QStringLiteral("%1x%2-%3").arg(size.width).arg(size.height).arg(dark ? u"dark" : u"light");
            SCOPED_TRACE(look.toStdString());
            store.defaults.setValue(QStringLiteral("useDarkMode"), dark);
            QmlFixture qml(size.width, size.height);
            std::unique_ptr<QQuickItem> view(qml.load("import QtQuick\nimport Tanvo.Views.Settings", "MacSettingsView {}"));
            ASSERT_TRUE(view);
            qml.show();
            EXPECT_EQ(Theme::shared().isDark(), dark);
            const QList<QQuickItem*> tabButtons = findItems(view.get(), QStringLiteral("settingsTabButton"));
            ASSERT_EQ(tabButtons.size(), 8);
            for (int round = 0; round < 2; ++round)
                for (int i = 0; i < 8; ++i) {
                    SCOPED_TRACE(QStringLiteral("tab %1, visit %2").arg(i).arg(round + 1).toStdString());
                    click(tabButtons[i]);
                    // Laid out and drawn until nothing moves any more (with room for a loaded
                    // machine's slower frames).
                    QList<QRectF> before;
                    for (int frame = 0; frame < 250; ++frame) {
                        QTest::qWait(40);
                        const QList<QRectF> now = geometry(view.get());
                        if (now == before)
                            break;
                        before = now;
                    }
                    const QStringList found = overlaps(view.get());
                    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
                    if (!found.isEmpty())
                        writeScreenshot(qml.window, QStringLiteral("settings-overlap-%1-tab%2").arg(look).arg(i));
                }
        }
    store.defaults.setValue(QStringLiteral("useDarkMode"), false);
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
}
