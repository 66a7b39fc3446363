// The theme, the symbol table, the mesh gradient and the shared controls, each control loaded
// from its QML file with no QML warning and driven as a user would.
#include "Contrast.h"
#include "ListScrolling.h"
#include "platform/ColorHex.h"
#include "platform/UserDefaults.h"
#include "support/TestEnvironment.h"
#include "views/shared/AnimationGate.h"
#include "views/shared/ButtonKeys.h"
#include "views/shared/ClickFocusGuard.h"
#include "views/shared/FlowLayout.h"
#include "views/shared/KeyHints.h"
#include "views/shared/ListKeyMoves.h"
#include "views/shared/MeshGradientBackground.h"
#include "views/shared/ReadOnlyTextKeys.h"
#include "views/shared/SymbolGlyphs.h"
#include "views/shared/Theme.h"

#include <QAbstractItemModel>
#include <QClipboard>
#include <QDirIterator>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)

using namespace tanvo;
using namespace tanvo::test;

namespace {

QStringList& warnings()
{
    static QStringList list;
    return list;
}

void collect(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg && (message.contains(u"qrc:/") || message.contains(u"QML")))
        warnings().append(message);
}

std::unique_ptr<UserDefaults> makeDefaults(const QString& name)
{
    return std::make_unique<UserDefaults>(test::makeTemporaryFolder(name) + QStringLiteral("/defaults.sqlite"));
}

struct QmlFixture {
    QQmlEngine engine;
    QQuickWindow window;
    QmlFixture()
    {
        warnings().clear();
        qInstallMessageHandler(collect);
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        window.resize(400, 200);
    }
    ~QmlFixture() { qInstallMessageHandler(nullptr); }
    QQuickItem* load(const QByteArray& source)
    {
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Tanvo.Views\n" + source, QUrl(QStringLiteral("qrc:/test.qml")));
        EXPECT_TRUE(component.isReady()) << component.errorString().toStdString();
        auto* item = qobject_cast<QQuickItem*>(component.create());
        if (item)
            item->setParentItem(window.contentItem());
        return item;
    }
};

// Calls `check` with the first capture of every match of `pattern` in the QML files of the
// sources, and the file's path; gives the number of matches.
int forEachCaptureInTheViews(const QRegularExpression& pattern, const std::function<void(const QString&, const QString&)>& check)
{
    const QString sources = qEnvironmentVariable("TANVO_SOURCE_DIR") + QStringLiteral("/src");
    QDirIterator files(sources, {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
    int matches = 0;
    while (files.hasNext()) {
        QFile file(files.next());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = pattern.globalMatch(text); match.hasNext();) {
            check(match.next().captured(1), file.fileName());
            ++matches;
        }
    }
    return matches;
}

QQuickItem* findItem(QQuickItem* root, const QString& name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = findItem(child, name))
            return found;
    }
    return nullptr;
}

}  // namespace

TEST(ColorFromHex, ThreeSixAndEightDigitsOtherLengthsBlack)
{
    EXPECT_EQ(colorFromHex(u"5856D6"), QColor(0x58, 0x56, 0xD6));
    EXPECT_EQ(colorFromHex(u"#F90"), QColor(0xFF, 0x99, 0x00));
    EXPECT_EQ(colorFromHex(u"80FF0000"), QColor(0xFF, 0, 0, 0x80));
    EXPECT_EQ(colorFromHex(u"12345"), QColor(0, 0, 0));
    EXPECT_EQ(colorFromHex(u"zz"), QColor(0, 0, 0));
}

TEST(Theme, DarkFromTheSettingOrTheDesktopAndBackToTheSystemNotLight)
{
    auto defaults = makeDefaults(QStringLiteral("theme"));
    Theme theme(*defaults);
    QSignalSpy dark(&theme, &Theme::isDarkChanged);
    EXPECT_FALSE(theme.isDark());
    EXPECT_EQ(theme.windowBackground(), QColor::fromRgbF(0.965f, 0.965f, 0.97f));
    EXPECT_EQ(theme.cardBackground(), QColor(Qt::white));

    defaults->setValue(QStringLiteral("useDarkMode"), true);
    EXPECT_TRUE(theme.isDark());
    EXPECT_EQ(theme.windowBackground(), QColor::fromRgbF(0.11f, 0.11f, 0.12f));
    EXPECT_EQ(theme.border(), QColor::fromRgbF(1, 1, 1, 0.08f));

    theme.setSystemColorScheme(1);
    defaults->setValue(QStringLiteral("useDarkMode"), false);
    EXPECT_TRUE(theme.isDark()) << "false follows the desktop, which prefers dark";
    theme.setSystemColorScheme(2);
    EXPECT_FALSE(theme.isDark());
    EXPECT_EQ(dark.count(), 2);
    EXPECT_NEAR(Theme::alpha(Theme::violet(), 0.5).alphaF(), 0.5, 0.01);
}

// Every secondary, tertiary and placeholder text can be read (WCAG AA, 4.5:1) on every surface
// it is drawn on, in both looks: pages, cards, the sidebar and hovered or selected rows.
TEST(Theme, SecondaryAndPlaceholderTextsKeepAContrastOfFourAndAHalf)
{
    auto defaults = makeDefaults(QStringLiteral("contrast"));
    Theme theme(*defaults);
    for (const bool dark : {false, true}) {
        defaults->setValue(QStringLiteral("useDarkMode"), dark);
        ASSERT_EQ(theme.isDark(), dark);
        const QList<std::pair<const char*, QColor>> backgrounds{
            {"window", theme.windowBackground()},
            {"card", theme.cardBackground()},
            {"sidebar", theme.sidebarBackground()},
            {"hovered card", over(theme.hoverFill(), theme.cardBackground())},
            {"selected sidebar row", over(theme.selectionFill(), theme.sidebarBackground())},
            {"menu bar", theme.palette().color(QPalette::Button)},
            {"tooltip", theme.palette().color(QPalette::ToolTipBase)},
        };
        const QList<std::pair<const char*, QColor>> texts{
            {"secondaryText", theme.secondaryText()},
            {"secondaryLabel", theme.secondaryLabel()},
            {"tertiaryLabel", theme.tertiaryLabel()},
            {"placeholderText", theme.palette().color(QPalette::PlaceholderText)},
            {"primaryText", theme.primaryText()},
        };
        for (const auto& [backgroundName, background] : backgrounds) {
            for (const auto& [textName, text] : texts) {
                SCOPED_TRACE(std::string(dark ? "dark " : "light ") + textName + " on " + backgroundName);
                EXPECT_GE(contrast(text, background), 4.5);
            }
        }
        // The controls' palette is the theme's: a dark menu bar in the dark look.
        EXPECT_EQ(theme.palette().color(QPalette::Window), theme.windowBackground());
        EXPECT_EQ(relativeLuminance(theme.palette().color(QPalette::Button)) < 0.1, dark);
    }
}

// A button's label of body size (a template card's "Use Template" in the template's colour)
// reads at 4.5:1: grey, blue, red and purple are darkened just enough under a white label, the
// light colours keep their near-black one, and a fill that already reads is left alone.
TEST(Theme, BodyTextOnAFillReadsAtFourAndAHalfToOne)
{
    const struct {
        const char* name;
        QColor fill;
        bool whiteLabel;
        bool unchanged;
    } cases[] = {
        {"grey (Blank Meeting)", QColor(QStringLiteral("#8E8E93")), true, false},
        {"system blue", Theme::systemBlue(), true, false},
        {"system red", Theme::systemRed(), true, false},
        {"system purple", Theme::systemPurple(), true, false},
        {"indigo", Theme::indigo(), true, true},
        {"yellow", Theme::systemYellow(), false, true},
        {"green", Theme::systemGreen(), false, true},
        {"teal", Theme::teal(), false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QColor fill = Theme::readableFill(c.fill);
        const QColor label = Theme::textOnFill(fill);
        EXPECT_GE(contrast(label, fill), Theme::textContrast);
        EXPECT_EQ(label == QColor(Qt::white), c.whiteLabel);
        EXPECT_EQ(fill == c.fill, c.unchanged) << fill.name().toStdString();
        // Darkened only as far as needed: the hue stays, the fill no darker than half.
        EXPECT_GE(fill.valueF(), c.fill.valueF() * 0.5);
        if (!c.unchanged)
            EXPECT_NEAR(fill.hsvHueF(), c.fill.hsvHueF(), 0.02);
        EXPECT_EQ(Theme::readableFill(Theme::alpha(c.fill, 0.5)), fill) << "judged as the opaque colour";
    }
}

// Labels on filled colours read too: the label colour the theme gives a prominent button, a
// badge or a selected chip reaches 3:1 on every fill the views use (white on yellow was 1.5:1),
// and a label in its own tint over a pale fill of that tint (a favourite "Unfavorite" in yellow)
// reaches 4.5:1 on the pages and cards of both looks.
TEST(Theme, ButtonLabelsAndBadgesReadOnTheirFills)
{
    auto defaults = makeDefaults(QStringLiteral("label-contrast"));
    Theme theme(*defaults);
    const QList<std::pair<const char*, QColor>> fills{
        {"indigo", Theme::indigo()},         {"violet", Theme::violet()},         {"amber", Theme::amber()},
        {"emerald", Theme::emerald()},       {"sky", Theme::sky()},               {"rose", Theme::rose()},
        {"pink", Theme::pink()},             {"cyan", Theme::cyan()},             {"orange", Theme::orangeAccent()},
        {"blue", Theme::blue()},             {"red", Theme::systemRed()},         {"system orange", Theme::systemOrange()},
        {"yellow", Theme::systemYellow()},   {"purple", Theme::systemPurple()},   {"green", Theme::systemGreen()},
        {"system blue", Theme::systemBlue()}, {"system pink", Theme::systemPink()}, {"deep emerald", Theme::emeraldDeep()},
        {"teal", Theme::teal()},             {"critical", QColor(QStringLiteral("#B91C1C"))},
    };
    for (const auto& [name, fill] : fills) {
        SCOPED_TRACE(name);
        EXPECT_GE(contrast(Theme::textOn(fill), fill), Theme::labelContrast);
        EXPECT_GE(contrast(Theme::textOn(Theme::alpha(fill, 0.78)), fill), Theme::labelContrast) << "judged as the opaque colour";
    }
    // The saturated darker fills keep their white labels.
    for (const QColor& fill : {Theme::indigo(), Theme::systemRed(), Theme::systemBlue()})
        EXPECT_EQ(Theme::textOn(fill), QColor(Qt::white));
    EXPECT_NE(Theme::textOn(Theme::systemYellow()), QColor(Qt::white));

    for (const bool dark : {false, true}) {
        defaults->setValue(QStringLiteral("useDarkMode"), dark);
        for (const QColor& surface : {theme.windowBackground(), theme.cardBackground()}) {
            for (const auto& [name, tint] : fills) {
                SCOPED_TRACE(std::string(dark ? "dark " : "light ") + name);
                const QColor fill = over(Theme::alpha(tint, 0.15), surface);
                EXPECT_GE(contrast(Theme::readableTint(tint, surface), fill), 4.5);
            }
        }
    }
    // A tint that already reads stays as it is; one that does not keeps its hue (yellow becomes
    // ochre, not grey).
    defaults->setValue(QStringLiteral("useDarkMode"), false);
    const QColor navy(QStringLiteral("#1E1B4B"));
    EXPECT_EQ(Theme::readableTint(navy, theme.windowBackground()), navy);
    const QColor ochre = Theme::readableTint(Theme::systemYellow(), theme.windowBackground());
    EXPECT_NE(ochre, Theme::systemYellow());
    EXPECT_NEAR(ochre.hueF(), Theme::systemYellow().hueF(), 0.02);
}

// The label of a prominent button is text of body size: it reads at 4.5:1 on the button's fill,
// the fill kept as the design gives it (a contact's Email button in the contact's colour, the
// purple that white read on at 4.23:1): white where white reads, else a near-black or black.
TEST(Theme, BodySizeLabelsReadAtFourAndAHalfOnFillsKeptAsTheyAre)
{
    QList<std::pair<std::string, QColor>> fills{
        {"indigo", Theme::indigo()},   {"violet", Theme::violet()},         {"amber", Theme::amber()},
        {"emerald", Theme::emerald()}, {"sky", Theme::sky()},               {"rose", Theme::rose()},
        {"pink", Theme::pink()},       {"blue", Theme::blue()},             {"red", Theme::systemRed()},
        {"yellow", Theme::systemYellow()}, {"purple", Theme::systemPurple()}, {"green", Theme::systemGreen()},
        {"system blue", Theme::systemBlue()}, {"teal", Theme::teal()},
    };
    // The person palette contacts and clients are drawn in.
    for (const char* hex : {"EC4899", "8B5CF6", "3B82F6", "0EA5E9", "10B981", "F59E0B", "EF4444", "14B8A6", "6366F1"})
        fills.append({std::string("avatar ") + hex, colorFromHex(QString::fromLatin1(hex))});
    for (const auto& [name, fill] : fills) {
        SCOPED_TRACE(name);
        EXPECT_GE(contrast(Theme::textOnFill(fill), fill), Theme::textContrast);
    }
    EXPECT_EQ(Theme::textOnFill(Theme::indigo()), QColor(Qt::white)) << "white stays where it reads";
}

// What the shared controls draw reads at 4.5:1 in both looks: the label of a prominent button on
// its fill, the destructive button of an alert (white on the platform's red read at 3.55:1), and
// selected text on its pale selection (a save panel's preselected file name, white on lavender).
TEST(SharedControls, ButtonLabelsAndSelectedTextReadAtFourAndAHalf)
{
    QmlFixture fixture;
    fixture.window.resize(480, 320);
    std::unique_ptr<QQuickItem> root(fixture.load(
        "import QtQuick.Controls.Basic\n"
        "Item { width: 480; height: 320\n"
        "  property alias alert: alert\n"
        "  Column { spacing: 8\n"
        "    ThemedButton { objectName: \"violet\"; label: \"Email\"; style: \"prominent\"; tint: Theme.violet }\n"
        "    ThemedButton { objectName: \"red\"; label: \"Delete\"; style: \"prominent\"; tint: Theme.systemRed }\n"
        "    ThemedTextField { objectName: \"name\"; width: 240; text: \"Meeting \\u2014 2026-03-14.md\" } }\n"
        "  AlertDialog { id: alert; titleText: \"Delete this meeting?\"; acceptText: \"Delete\"; destructive: true } }"));
    ASSERT_TRUE(root);
    fixture.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fixture.window));
    QObject* alert = root->property("alert").value<QObject*>();
    QMetaObject::invokeMethod(alert, "open");
    ASSERT_TRUE(QTest::qWaitFor([&] { return alert->property("opened").toBool(); }));
    QQuickItem* field = findItem(root.get(), QStringLiteral("name"));
    ASSERT_TRUE(field);
    QMetaObject::invokeMethod(field, "select", Q_ARG(int, 0), Q_ARG(int, 18));
    const auto labelOn = [](QQuickItem* button) {
        const QColor fill = button->property("background").value<QQuickItem*>()->property("color").value<QColor>();
        return contrast(button->property("labelColor").value<QColor>(), fill);
    };
    for (const int scheme : {0, 1}) {
        Theme::shared().setSystemColorScheme(uint(scheme));
        SCOPED_TRACE(scheme ? "dark" : "light");
        for (const char* name : {"violet", "red"}) {
            SCOPED_TRACE(name);
            EXPECT_GE(labelOn(findItem(root.get(), QString::fromLatin1(name))), 4.5);
        }
        QQuickItem* accept = findItem(fixture.window.contentItem(), QStringLiteral("alertAccept"));
        ASSERT_TRUE(accept);
        EXPECT_GE(labelOn(accept), 4.5) << "the alert's Delete";
        const QColor selection = over(field->property("selectionColor").value<QColor>(), Theme::shared().cardBackground());
        EXPECT_GE(contrast(field->property("selectedTextColor").value<QColor>(), selection), 4.5) << "the selected file name";
    }
    Theme::shared().setSystemColorScheme(0);
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join('\n').toStdString();
}

// Keyboard focus shows: in a themed window each Tab and Shift+Tab rings the control it brings
// the focus to (a changed picture, the ring around the control), an editable field shows its
// own focus instead, a control half scrolled out of a clipped list is ringed where it shows,
// and a click of the pointer takes the ring away until the keyboard moves the focus again.
TEST(FocusRing, TabRingsTheFocusedControlAndThePointerHidesIt)
{
    QmlFixture fixture;
    QQmlComponent component(&fixture.engine);
    component.setData("import QtQuick\nimport QtQuick.Controls.Basic\nimport Tanvo.Views\n"
                      "ThemedWindow { width: 420; height: 300; visible: true\n"
                      "  Column { x: 20; y: 20; spacing: 12\n"
                      "    ThemedButton { objectName: \"first\"; label: \"First\" }\n"
                      "    ThemedTextField { objectName: \"field\"; width: 200 }\n"
                      "    ThemedButton { objectName: \"second\"; label: \"Second\"; style: \"prominent\" }\n"
                      "    Flickable { objectName: \"list\"; width: 200; height: 40; clip: true; contentHeight: 80; contentY: 20\n"
                      "      ThemedButton { objectName: \"halfShown\"; y: 0; label: \"Half shown\" } } } }",
                      QUrl(QStringLiteral("qrc:/focus.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(component.create()));
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->requestActivate();
    QQuickItem* ring = findItem(window->contentItem(), QStringLiteral("keyboardFocusRing"));
    ASSERT_TRUE(ring);
    const auto named = [&](const char* name) { return findItem(window->contentItem(), QString::fromLatin1(name)); };
    const auto sceneBox = [](QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
    const auto frame = [&] {
        QSignalSpy swapped(window.get(), &QQuickWindow::frameSwapped);
        window->update();
        swapped.wait(2000);
        return window->grabWindow();
    };
    // Around the control, a few pixels out.
    const auto ringsAround = [&](QQuickItem* item) {
        const QRectF control = sceneBox(item);
        const QRectF shown = sceneBox(ring);
        return ring->isVisible() && shown.contains(control) && shown.adjusted(3, 3, -3, -3).width() <= control.width();
    };
    EXPECT_FALSE(ring->isVisible());

    QImage before = frame();
    QTest::keyClick(window.get(), Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return named("first")->hasActiveFocus(); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ringsAround(named("first")); }));
    QImage after = frame();
    EXPECT_NE(before, after) << "the Tab changed what the window shows";

    // The field shows its own focus (its caret and border): no ring over it.
    QTest::keyClick(window.get(), Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return named("field")->hasActiveFocus(); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ring->isVisible(); }));
    QTest::keyClick(window.get(), Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return named("second")->hasActiveFocus(); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ringsAround(named("second")); }));
    EXPECT_EQ(ring->property("target").value<QQuickItem*>(), named("second"));
    EXPECT_GT(ring->property("ringRadius").toReal(), 0);

    // Half out of its clipped list, Tab scrolls it into view; scrolled half out again, the ring
    // keeps to what the list shows, and follows the control back.
    QTest::keyClick(window.get(), Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return named("halfShown")->hasActiveFocus(); }));
    EXPECT_EQ(named("list")->property("contentY").toReal(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ringsAround(named("halfShown")); }));
    named("list")->setProperty("contentY", 20);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ring->isVisible() && !ringsAround(named("halfShown")); }));
    EXPECT_GE(sceneBox(ring).top(), sceneBox(named("list")).top() - 0.5);
    EXPECT_LE(sceneBox(ring).bottom(), sceneBox(named("list")).bottom() + 0.5);
    named("list")->setProperty("contentY", 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ringsAround(named("halfShown")); }));

    QTest::keyClick(window.get(), Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return named("second")->hasActiveFocus(); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ringsAround(named("second")); }));

    // A click with the pointer: no ring, until the next Tab.
    const QPoint centre = sceneBox(named("field")).center().toPoint();
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ring->isVisible(); }));
    QTest::keyClick(window.get(), Qt::Key_Tab);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ring->isVisible(); }));
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join('\n').toStdString();
}

namespace {

QRectF sceneBoxOf(const QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// What the window shows of `item`: its box within every clipping ancestor and the window.
QRectF shownPart(const QQuickItem* item)
{
    QRectF shown = sceneBoxOf(item) & QRectF(QPointF(0, 0), QSizeF(item->window()->size()));
    for (const QQuickItem* ancestor = item->parentItem(); ancestor; ancestor = ancestor->parentItem()) {
        if (ancestor->clip() || ancestor->inherits("QQuickFlickable"))
            shown &= sceneBoxOf(ancestor);
    }
    return shown;
}

std::unique_ptr<QQuickWindow> openWindow(QQmlEngine& engine, const QByteArray& source)
{
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport QtQuick.Controls.Basic\nimport Tanvo.Views\n" + source, QUrl(QStringLiteral("qrc:/window.qml")));
    EXPECT_TRUE(component.isReady()) << component.errorString().toStdString();
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(component.create()));
    if (window) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->requestActivate();
    }
    return window;
}

}  // namespace

// Tab brings each control into view wherever it lies: a page's scroll view, a horizontal row
// inside it, a list inside it, at both ends and back with Shift+Tab; a click leaves the page
// where it is.
TEST(FocusRing, TabScrollsEveryControlIntoViewInTheViewsItLiesIn)
{
    QmlFixture fixture;
    const auto window = openWindow(fixture.engine,
        "ThemedWindow { width: 360; height: 240; visible: true\n"
        "  ScrollView { objectName: \"page\"; anchors.fill: parent; contentWidth: availableWidth\n"
        "    Column { width: 340; spacing: 10\n"
        "      Repeater { model: 6; ThemedButton { required property int index; objectName: \"top\" + index; label: \"Top \" + index } }\n"
        "      Flickable { objectName: \"row\"; width: 300; height: 40; clip: true; contentWidth: chips.width\n"
        "        Row { id: chips; spacing: 8\n"
        "          Repeater { model: 6; ThemedButton { required property int index; objectName: \"chip\" + index; label: \"A chip of some width \" + index } } } }\n"
        "      ListView { objectName: \"list\"; width: 300; height: 90; clip: true; model: 10; spacing: 4\n"
        "        delegate: ThemedButton { required property int index; objectName: \"listed\" + index; label: \"Listed \" + index } }\n"
        "      Repeater { model: 4; ThemedButton { required property int index; objectName: \"bottom\" + index; label: \"Bottom \" + index } }\n"
        "    } } }");
    ASSERT_TRUE(window);
    QQuickItem* page = findItem(window->contentItem(), QStringLiteral("page"));
    ASSERT_TRUE(page);
    const auto shownWhole = [](QQuickItem* item) {
        const QRectF whole = sceneBoxOf(item);
        const QRectF shown = shownPart(item);
        return qAbs(shown.width() - whole.width()) < 0.5 && qAbs(shown.height() - whole.height()) < 0.5;
    };
    QStringList reached;
    for (const Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
        for (int tab = 0; tab < 30; ++tab) {
            QQuickItem* before = window->activeFocusItem();
            QTest::keyClick(window.get(), Qt::Key_Tab, modifiers);
            ASSERT_TRUE(QTest::qWaitFor([&] { return window->activeFocusItem() != before; }));
            QQuickItem* focused = window->activeFocusItem();
            SCOPED_TRACE(focused->objectName().toStdString());
            reached << focused->objectName();
            EXPECT_TRUE(shownWhole(focused)) << "shown " << shownPart(focused).height() << " of " << focused->height();
        }
    }
    for (const char* name : {"top0", "chip5", "listed9", "bottom3"})
        EXPECT_TRUE(reached.contains(QLatin1String(name))) << name << " in " << reached.join(u' ').toStdString();

    // A click on a control half out of view leaves the page where it is.
    QQuickItem* top = findItem(window->contentItem(), QStringLiteral("top1"));
    ASSERT_TRUE(top);
    QQuickItem* flickable = page->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(flickable && flickable->inherits("QQuickFlickable"));
    flickable->setProperty("contentY", top->mapToItem(flickable->property("contentItem").value<QQuickItem*>(), QPointF(0, 0)).y()
                                           + top->height() / 2);
    const qreal scrolled = flickable->property("contentY").toReal();
    ASSERT_FALSE(shownWhole(top));
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, sceneBoxOf(top).center().toPoint() + QPoint(0, int(top->height() / 4)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return top->hasActiveFocus(); }));
    EXPECT_EQ(flickable->property("contentY").toReal(), scrolled);
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join('\n').toStdString();
}

// A list with a selection is one stop of Tab, and its keys move the selection: Down and Up,
// Home and End, a page at a time, passing over its headers, the selected row kept in view;
// Return opens the row and takes the focus into what the list opens. Down on a header (a
// button of its own) goes to the row below it and gives the list back the focus, ring and all.
TEST(ListSelectionKeys, TheListIsOneTabStopAndItsKeysMoveAndOpenTheSelection)
{
    QmlFixture fixture;
    const auto window = openWindow(fixture.engine,
        "ThemedWindow { width: 360; height: 320; visible: true\n"
        "  Column { x: 10; y: 10; spacing: 8\n"
        "    ThemedButton { objectName: \"before\"; label: \"Before\" }\n"
        "    ListView { id: list; objectName: \"list\"; width: 300; height: 130; clip: true\n"
        "      property string opened\n"
        "      model: ListModel { id: rows\n"
        "        ListElement { kind: \"header\"; name: \"A\"; isSelected: false }\n"
        "        ListElement { kind: \"row\"; name: \"a1\"; isSelected: false }\n"
        "        ListElement { kind: \"row\"; name: \"a2\"; isSelected: false }\n"
        "        ListElement { kind: \"row\"; name: \"a3\"; isSelected: false }\n"
        "        ListElement { kind: \"header\"; name: \"B\"; isSelected: false }\n"
        "        ListElement { kind: \"row\"; name: \"b1\"; isSelected: false }\n"
        "        ListElement { kind: \"row\"; name: \"b2\"; isSelected: false }\n"
        "        ListElement { kind: \"row\"; name: \"b3\"; isSelected: false }\n"
        "        ListElement { kind: \"row\"; name: \"b4\"; isSelected: false }\n"
        "        ListElement { kind: \"row\"; name: \"b5\"; isSelected: false }\n"
        "        ListElement { kind: \"row\"; name: \"b6\"; isSelected: false } }\n"
        "      ListSelectionKeys { view: list; selectedRole: \"isSelected\"; selectableRole: \"kind\"; selectableValue: \"row\"\n"
        "        keyRole: \"name\"; openFocusTarget: detail\n"
        "        onSelected: function(row, key) { for (let i = 0; i < rows.count; ++i) rows.setProperty(i, \"isSelected\", i === row) }\n"
        "        onOpened: function(row, key) { list.opened = key } }\n"
        "      delegate: Item { id: entry; required property int index; required property string kind; required property string name\n"
        "        required property bool isSelected; objectName: \"entry_\" + name; width: 300; height: 30\n"
        "        TapHandler { onTapped: { list.forceActiveFocus(Qt.MouseFocusReason)\n"
        "          for (let i = 0; i < rows.count; ++i) rows.setProperty(i, \"isSelected\", i === entry.index) } }\n"
        "        ThemedButton { visible: entry.kind === \"header\"; objectName: \"header_\" + entry.name; label: entry.name } } }\n"
        "    Item { id: detail; width: 300; height: 40\n"
        "      ThemedButton { objectName: \"inDetail\"; label: \"In the detail\" } } } }");
    ASSERT_TRUE(window);
    const auto named = [&](const QString& name) { return findItem(window->contentItem(), name); };
    QQuickItem* list = named(QStringLiteral("list"));
    QQuickItem* ring = named(QStringLiteral("keyboardFocusRing"));
    ASSERT_TRUE(list && ring);
    // The selected row's name, once its row lies whole inside the list.
    const auto selectedInView = [&]() -> QString {
        auto* rows = qobject_cast<QAbstractItemModel*>(list->property("model").value<QObject*>());
        for (int row = 0; rows && row < rows->rowCount(); ++row) {
            const QModelIndex index = rows->index(row, 0);
            if (!rows->data(index, rows->roleNames().key("isSelected")).toBool())
                continue;
            const QString name = rows->data(index, rows->roleNames().key("name")).toString();
            QQuickItem* entry = named(QStringLiteral("entry_") + name);
            const QRectF box = entry ? sceneBoxOf(entry) : QRectF();
            return entry && sceneBoxOf(list).contains(box) ? name : QStringLiteral("out of view: ") + name;
        }
        return QStringLiteral("none");
    };
    const auto ringedList = [&] { return ring->isVisible() && ring->property("target").value<QQuickItem*>() == list; };

    QTest::keyClick(window.get(), Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return named(QStringLiteral("before"))->hasActiveFocus(); }));
    QTest::keyClick(window.get(), Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->hasActiveFocus(); })) << "the list is the next stop";
    EXPECT_TRUE(QTest::qWaitFor(ringedList)) << window->activeFocusItem()->metaObject()->className() << " "
                                            << window->activeFocusItem()->objectName().toStdString() << " ring "
                                            << ring->isVisible() << " "
                                            << (ring->property("target").value<QQuickItem*>() ? ring->property("target").value<QQuickItem*>()->metaObject()->className() : "none");
    struct Step {
        Qt::Key key;
        const char* selected;
    };
    for (const Step& step : {Step{Qt::Key_Down, "a1"}, Step{Qt::Key_Down, "a2"}, Step{Qt::Key_Down, "a3"}, Step{Qt::Key_Down, "b1"},
                             Step{Qt::Key_Up, "a3"}, Step{Qt::Key_End, "b6"}, Step{Qt::Key_Down, "b6"}, Step{Qt::Key_Home, "a1"},
                             Step{Qt::Key_Up, "a1"}, Step{Qt::Key_PageDown, "b1"}, Step{Qt::Key_PageUp, "a1"}}) {
        SCOPED_TRACE(std::string(QTest::toString(step.key)) + " to " + step.selected);
        QTest::keyClick(window.get(), step.key);
        EXPECT_TRUE(QTest::qWaitFor([&] { return selectedInView() == QLatin1String(step.selected); })) << selectedInView().toStdString();
        EXPECT_TRUE(list->hasActiveFocus());
        EXPECT_TRUE(ringedList()) << "the ring stays on the list";
    }
    QTest::keyClick(window.get(), Qt::Key_Return);
    EXPECT_EQ(list->property("opened").toString(), QStringLiteral("a1"));
    EXPECT_TRUE(named(QStringLiteral("inDetail"))->hasActiveFocus()) << "Return goes into what the list opens";

    // Back into the list: its header is a stop of its own; Down there goes to the row below it.
    QTest::keyClick(window.get(), Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->activeFocusItem() != named(QStringLiteral("inDetail")); }));
    QQuickItem* header = window->activeFocusItem();
    ASSERT_TRUE(header->objectName().startsWith(QStringLiteral("header_"))) << header->objectName().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ring->property("target").value<QQuickItem*>() == header; }));
    const QString below = header->objectName() == QStringLiteral("header_A") ? QStringLiteral("a1") : QStringLiteral("b1");
    QTest::keyClick(window.get(), Qt::Key_Down);
    EXPECT_TRUE(QTest::qWaitFor([&] { return selectedInView() == below; })) << selectedInView().toStdString();
    EXPECT_TRUE(list->hasActiveFocus());
    EXPECT_TRUE(QTest::qWaitFor(ringedList)) << "the ring stays with the keys";

    // A click on a row gives the list the keys (the application keeps the focus off clicked
    // buttons, and the list hands it to no row).
    ClickFocusGuard::install();
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, sceneBoxOf(named(QStringLiteral("inDetail"))).center().toPoint());
    QQuickItem* a2 = named(QStringLiteral("entry_a2"));
    QTest::keyClick(window.get(), Qt::Key_Home);
    ASSERT_TRUE(QTest::qWaitFor([&] { return a2 && sceneBoxOf(list).contains(sceneBoxOf(a2)); }));
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, sceneBoxOf(a2).center().toPoint());
    ASSERT_TRUE(QTest::qWaitFor([&] { return selectedInView() == QStringLiteral("a2"); }));
    QCoreApplication::sendPostedEvents();  // the focus guard's queued turn after the release
    EXPECT_TRUE(list->hasActiveFocus());
    QTest::keyClick(window.get(), Qt::Key_Down);
    EXPECT_TRUE(QTest::qWaitFor([&] { return selectedInView() == QStringLiteral("a3"); })) << selectedInView().toStdString();
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join('\n').toStdString();
}

// A read-only text the mouse selects takes the focus on a click. The window's own shortcuts still
// come from there, while the keys the text acts on (copy, select all) stay with the text. Qt's
// TextEdit alone claims every shortcut offered to it while read-only.
TEST(ReadOnlyTextKeys, TheWindowsShortcutsWorkFromAReadOnlyTextThatKeepsItsOwnKeys)
{
    ReadOnlyTextKeys::install();
    QmlFixture fixture;
    const auto window = openWindow(fixture.engine,
        "ThemedWindow { width: 360; height: 200; visible: true\n"
        "  property string fired: \"\"\n"
        "  Shortcut { sequence: \"Ctrl+K\"; onActivated: fired += \"K\" }\n"
        "  Shortcut { sequence: \"Escape\"; onActivated: fired += \"Esc\" }\n"
        "  Shortcut { sequence: \"Ctrl+C\"; onActivated: fired += \"C\" }\n"
        "  Shortcut { sequence: \"Ctrl+A\"; onActivated: fired += \"A\" }\n"
        "  Column { x: 10; y: 10; spacing: 8\n"
        "    TextEdit { objectName: \"readOnly\"; width: 300; text: \"Send the deck to Dana\"; readOnly: true; selectByMouse: true }\n"
        "    TextEdit { objectName: \"editable\"; width: 300; text: \"Draft\" } } }");
    ASSERT_TRUE(window);
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QQuickItem* readOnly = findItem(window->contentItem(), QStringLiteral("readOnly"));
    ASSERT_TRUE(readOnly);
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, sceneBoxOf(readOnly).center().toPoint());
    ASSERT_TRUE(QTest::qWaitFor([&] { return readOnly->hasActiveFocus(); })) << "a click gives the text the focus";

    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* fired;
    };
    for (const Case& each : {Case{Qt::Key_K, Qt::ControlModifier, "K"}, Case{Qt::Key_Escape, Qt::NoModifier, "Esc"},
                             Case{Qt::Key_A, Qt::ControlModifier, ""}, Case{Qt::Key_C, Qt::ControlModifier, ""}}) {
        SCOPED_TRACE(QKeySequence(each.key | each.modifiers).toString().toStdString());
        window->setProperty("fired", QString());
        QTest::keyClick(window.get(), each.key, each.modifiers);
        EXPECT_EQ(window->property("fired").toString(), QString::fromLatin1(each.fired));
        EXPECT_TRUE(readOnly->hasActiveFocus());
    }
    EXPECT_EQ(readOnly->property("selectedText").toString(), QStringLiteral("Send the deck to Dana")) << "select all stayed with the text";
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Send the deck to Dana")) << "and so did the copy";
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join('\n').toStdString();
}

// Return and Enter on the keyboard: the focused button clicks, as on Space (a checkable one
// toggles, a held key clicks once); elsewhere in a dialog the key reaches its default button
// from a single-line field or the dialog's background, while a multi-line field keeps it for a
// new line, and a page's default button stays still while the focus is in a popup over it.
// Before, only Space worked on a focused button and no dialog had a default button of its own.
TEST(ButtonKeys, ReturnClicksTheFocusedButtonElseTheDefaultButtonOfTheDialogTheFocusIsIn)
{
    ButtonKeys::install();
    QmlFixture fixture;
    const auto window = openWindow(fixture.engine,
        "ThemedWindow { width: 420; height: 420; visible: true\n"
        "  property string clicks: \"\"\n"
        "  property alias dialog: dialog\n"
        "  Column { x: 10; y: 10; spacing: 6\n"
        "    ThemedTextField { objectName: \"pageField\"; width: 200 }\n"
        "    ThemedButton { objectName: \"pageDefault\"; label: \"Save\"; isDefault: true; onClicked: clicks += \"page \" } }\n"
        "  Popup { id: dialog; modal: true; focus: true; x: 40; y: 80; width: 320; height: 300\n"
        "    Column { spacing: 6\n"
        "      ThemedTextField { objectName: \"field\"; width: 200 }\n"
        "      TextArea { objectName: \"area\"; width: 200; height: 50 }\n"
        "      CheckBox { objectName: \"check\"; text: \"Remind me\" }\n"
        "      ThemedButton { objectName: \"cancel\"; label: \"Cancel\"; onClicked: clicks += \"cancel \" }\n"
        "      ThemedButton { objectName: \"accept\"; label: \"OK\"; isDefault: true; onClicked: clicks += \"accept \" } } } }");
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QObject* dialog = window->property("dialog").value<QObject*>();
    // In the window or in the dialog (whose items leave the window while it is closed).
    const auto named = [&](const char* name) {
        QQuickItem* item = findItem(window->contentItem(), QString::fromLatin1(name));
        if (!item)
            item = findItem(dialog->property("contentItem").value<QQuickItem*>(), QString::fromLatin1(name));
        EXPECT_TRUE(item) << name;
        return item;
    };
    struct Case {
        const char* name;
        bool inDialog;
        const char* focused;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* clicks;
        bool checked;
        const char* areaText;
    };
    const Case cases[] = {
        {"Return in a field: the dialog's default", true, "field", Qt::Key_Return, Qt::NoModifier, "accept ", false, ""},
        {"the keypad's Enter in a field", true, "field", Qt::Key_Enter, Qt::KeypadModifier, "accept ", false, ""},
        {"Return in a multi-line field: a new line", true, "area", Qt::Key_Return, Qt::NoModifier, "", false, "\n"},
        {"Return on another button: that one", true, "cancel", Qt::Key_Return, Qt::NoModifier, "cancel ", false, ""},
        {"Enter on another button", true, "cancel", Qt::Key_Enter, Qt::KeypadModifier, "cancel ", false, ""},
        {"Return on the default button", true, "accept", Qt::Key_Return, Qt::NoModifier, "accept ", false, ""},
        {"Return on a check box: it toggles", true, "check", Qt::Key_Return, Qt::NoModifier, "", true, ""},
        {"Return on the page: the page's default", false, "pageField", Qt::Key_Return, Qt::NoModifier, "page ", false, ""},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        if (each.inDialog) {
            QMetaObject::invokeMethod(dialog, "open");
            ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->property("opened").toBool(); }));
        } else {
            QMetaObject::invokeMethod(dialog, "close");
            ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->property("visible").toBool(); }));
        }
        named("area")->setProperty("text", QString());
        named("check")->setProperty("checked", false);
        window->setProperty("clicks", QString());
        named(each.focused)->forceActiveFocus(Qt::TabFocusReason);
        ASSERT_TRUE(named(each.focused)->hasActiveFocus());
        QTest::keyClick(window.get(), each.key, each.modifiers);
        EXPECT_EQ(window->property("clicks").toString(), QString::fromLatin1(each.clicks));
        EXPECT_EQ(named("check")->property("checked").toBool(), each.checked);
        EXPECT_EQ(named("area")->property("text").toString(), QString::fromLatin1(each.areaText));
    }

    // A held key: its repeats click nothing more.
    QMetaObject::invokeMethod(dialog, "open");
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->property("opened").toBool(); }));
    window->setProperty("clicks", QString());
    named("cancel")->forceActiveFocus(Qt::TabFocusReason);
    for (const bool repeat : {false, true, true}) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), repeat);
        QGuiApplication::sendEvent(window.get(), &press);
    }
    QTest::keyRelease(window.get(), Qt::Key_Return);
    EXPECT_EQ(window->property("clicks").toString(), QStringLiteral("cancel "));

    // A disabled default button takes no key, and neither does the page's behind the dialog.
    named("accept")->setProperty("enabled", false);
    window->setProperty("clicks", QString());
    named("field")->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window.get(), Qt::Key_Return);
    EXPECT_EQ(window->property("clicks").toString(), QString());
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join('\n').toStdString();
}

// A button wider than its label, as the two of an alert that share its width, centres the label.
// Before, the label stood at the leading edge of a wide button.
TEST(SharedControls, AWideButtonCentresItsLabel)
{
    QmlFixture fixture;
    const auto window = openWindow(fixture.engine,
        "ThemedWindow { width: 420; height: 200; visible: true\n"
        "  AlertDialog { objectName: \"alert\"; titleText: \"Delete this meeting?\"; acceptText: \"Delete\"; destructive: true\n"
        "    Component.onCompleted: open() } }");
    ASSERT_TRUE(window);
    for (const char* name : {"alertCancel", "alertAccept"}) {
        SCOPED_TRACE(name);
        QQuickItem* button = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (button = findItem(window->contentItem(), QString::fromLatin1(name))) && button->isVisible(); }));
        QQuickItem* label = findItem(button, QStringLiteral("buttonLabel"));
        ASSERT_TRUE(label);
        EXPECT_TRUE(QTest::qWaitFor([&] {
            const QRectF box = sceneBoxOf(button);
            return box.width() > sceneBoxOf(label).width() + 40 && std::abs(sceneBoxOf(label).center().x() - box.center().x()) < 1;
        })) << "label at " << sceneBoxOf(label).left() << " in a button from " << sceneBoxOf(button).left() << " to " << sceneBoxOf(button).right();
    }
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join('\n').toStdString();
}

// A page that scrolls down only takes every click on what it shows, also along its bottom edge,
// where the style's horizontal bar lay unseen and took the lower part of a button's clicks.
TEST(ThemedScrollView, AButtonAtTheFootOfThePageTakesClicksOverItsWholeHeight)
{
    QmlFixture fixture;
    const auto window = openWindow(fixture.engine,
        "ThemedWindow { width: 360; height: 200; visible: true\n"
        "  property int clicks: 0\n"
        "  ThemedScrollView { id: scroll; anchors.fill: parent\n"
        "    Item { width: scroll.availableWidth; height: 200\n"
        "      ThemedButton { objectName: \"foot\"; x: 100; y: 170; width: 120; height: 30; label: \"Add\"; onClicked: clicks++ } } } }");
    ASSERT_TRUE(window);
    QQuickItem* foot = findItem(window->contentItem(), QStringLiteral("foot"));
    ASSERT_TRUE(foot);
    int expected = 0;
    for (const double down : {3.0, 15.0, 27.0}) {
        SCOPED_TRACE(down);
        // The test's clicks lie a double click's interval apart in their times: each is a click.
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, foot->mapToScene(QPointF(60, down)).toPoint());
        ++expected;
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->property("clicks").toInt() >= expected; }, 10000));
        EXPECT_EQ(window->property("clicks").toInt(), expected);
    }
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join('\n').toStdString();
}

// A list without a selection whose rows hold controls: Up and Down take the focus to the
// control of the row before or after, passing over headers without one, Home and End to the
// first and the last row's, and the focused control is in sight after each key, however far
// the list runs. Before, the list moved a current item nothing shows: the view scrolled away
// from the focused control, and a current row took the focus and left no ring.
TEST(ListRowFocusKeys, UpAndDownTakeTheFocusFromRowToRowAndKeepItInSight)
{
    QmlFixture fixture;
    const auto window = openWindow(fixture.engine,
        "ThemedWindow { width: 360; height: 320; visible: true\n"
        "  Column { x: 10; y: 10; spacing: 8\n"
        "    ThemedButton { objectName: \"before\"; label: \"Before\" }\n"
        "    ListView { id: list; objectName: \"list\"; width: 300; height: 160; clip: true\n"
        "      model: 300\n"
        "      ListRowFocusKeys { view: list }\n"
        "      delegate: Item { id: entry; required property int index; width: 300; height: index % 10 === 0 ? 20 : 40\n"
        "        Text { visible: entry.index % 10 === 0; text: \"Header \" + entry.index }\n"
        "        ThemedButton { visible: entry.index % 10 !== 0; objectName: \"row\" + entry.index; label: \"Row \" + entry.index }\n"
        "        ThemedButton { visible: entry.index % 10 !== 0; x: 150; objectName: \"more\" + entry.index; label: \"More\" } } } } }");
    ASSERT_TRUE(window);
    QQuickItem* list = findItem(window->contentItem(), QStringLiteral("list"));
    ASSERT_TRUE(list);
    // The focused control's name, once it lies whole inside the list.
    const auto focusedInView = [&]() -> QString {
        QQuickItem* focused = window->activeFocusItem();
        if (!focused || !list->isAncestorOf(focused))
            return QStringLiteral("outside the list");
        return sceneBoxOf(list).contains(sceneBoxOf(focused)) ? focused->objectName() : QStringLiteral("out of view: ") + focused->objectName();
    };
    QTest::keyClick(window.get(), Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return findItem(window->contentItem(), QStringLiteral("before"))->hasActiveFocus(); }));
    QTest::keyClick(window.get(), Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return focusedInView() == QStringLiteral("row1"); })) << focusedInView().toStdString();
    struct Step {
        Qt::Key key;
        int times;
        const char* focused;
    };
    for (const Step& step : {Step{Qt::Key_Down, 1, "row2"}, Step{Qt::Key_Down, 8, "row11"}, Step{Qt::Key_Up, 1, "row9"},
                             Step{Qt::Key_Down, 40, "row54"}, Step{Qt::Key_End, 1, "row299"}, Step{Qt::Key_Down, 1, "row299"},
                             Step{Qt::Key_Home, 1, "row1"}, Step{Qt::Key_Up, 1, "row1"}}) {
        SCOPED_TRACE(std::string(QTest::toString(step.key)) + " to " + step.focused);
        for (int time = 0; time < step.times; ++time)
            QTest::keyClick(window.get(), step.key);
        EXPECT_TRUE(QTest::qWaitFor([&] { return focusedInView() == QLatin1String(step.focused); })) << focusedInView().toStdString();
    }
    // From the second control of a row, Down goes to the first control of the next.
    QTest::keyClick(window.get(), Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return focusedInView() == QStringLiteral("more1"); })) << focusedInView().toStdString();
    QTest::keyClick(window.get(), Qt::Key_Down);
    EXPECT_TRUE(QTest::qWaitFor([&] { return focusedInView() == QStringLiteral("row2"); })) << focusedInView().toStdString();
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join('\n').toStdString();
}

TEST(KeyHints, ShortcutsReadAsThisDesktopWritesThem)
{
    const struct {
        const char* sequence;
        const char* text;
    } cases[] = {
        {"Ctrl+Shift+M", "Ctrl+Shift+M"}, {"Ctrl+Return", "Ctrl+Return"}, {"Ctrl+Alt+C", "Ctrl+Alt+C"},
        {"Ctrl+,", "Ctrl+,"},             {"Ctrl+K", "Ctrl+K"},           {"Ctrl+Meta+S", "Meta+Ctrl+S"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sequence);
        EXPECT_EQ(KeyHints::text(QString::fromUtf8(c.sequence)), QString::fromUtf8(c.text));
    }
}

// The rows a list's keys select, over rows 0-9 with headers at 0, 4 and 9 (the last row a header
// of an empty section) and pages of 3 rows.
TEST(ListKeyMoves, KeysPassOverHeadersAndStopAtTheEnds)
{
    const auto isSelectable = [](int row) { return row != 0 && row != 4 && row != 9; };
    struct Case {
        int key;
        int current;
        int expected;
    };
    for (const Case& c : {
             Case{Qt::Key_Down, 1, 2}, Case{Qt::Key_Down, 3, 5}, Case{Qt::Key_Down, 8, 8},  // over a header; the last stays
             Case{Qt::Key_Up, 5, 3}, Case{Qt::Key_Up, 1, 1},                                // the first stays
             Case{Qt::Key_PageDown, 1, 5}, Case{Qt::Key_PageDown, 2, 5}, Case{Qt::Key_PageDown, 7, 8},
             Case{Qt::Key_PageUp, 8, 5}, Case{Qt::Key_PageUp, 7, 3}, Case{Qt::Key_PageUp, 2, 1},
             Case{Qt::Key_Home, 7, 1}, Case{Qt::Key_End, 2, 8},
             // No selection: the first, End the last.
             Case{Qt::Key_Down, -1, 1}, Case{Qt::Key_Up, -1, 1}, Case{Qt::Key_End, -1, 8},
             // From a header's row (the focused header): the rows next to it.
             Case{Qt::Key_Down, 4, 5}, Case{Qt::Key_Up, 4, 3}, Case{Qt::Key_PageDown, 4, 7}, Case{Qt::Key_Up, 0, 1}, Case{Qt::Key_Down, 9, 8},
             // Other keys move nothing.
             Case{Qt::Key_Left, 2, -1}, Case{Qt::Key_Return, 2, -1}, Case{Qt::Key_A, -1, -1},
         }) {
        SCOPED_TRACE(testing::Message() << c.key << " from " << c.current);
        EXPECT_EQ(ListKeyMoves::targetRow(c.key, c.current, 10, 3, isSelectable), c.expected);
    }
    // A list of headers only, and an empty one, select nothing.
    EXPECT_EQ(ListKeyMoves::targetRow(Qt::Key_Down, -1, 2, 3, [](int) { return false; }), -1);
    EXPECT_EQ(ListKeyMoves::targetRow(Qt::Key_End, -1, 0, 3, isSelectable), -1);
}

TEST(SymbolGlyphs, EveryShellSymbolHasAGlyphAndUnknownNamesAreVisible)
{
    for (const char* name : {"sun.max.fill", "person.3.fill", "star.fill", "checklist", "hand.raised.fill", "scale.3d",
                             "arrow.uturn.forward.circle.fill", "chart.xyaxis.line", "bubble.left.and.bubble.right.fill",
                             "note.text", "person.crop.rectangle.stack.fill", "briefcase.fill", "folder.badge.gearshape",
                             "sidebar.left", "brain.head.profile", "eject.circle", "gearshape", "scissors", "xmark"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(SymbolGlyphs::isKnown(QString::fromLatin1(name)));
    }
    EXPECT_EQ(SymbolGlyphs::glyph(QStringLiteral("gearshape")), QStringLiteral("settings"));
    EXPECT_EQ(SymbolGlyphs::glyph(QStringLiteral("no.such.symbol")), QStringLiteral("circle"));
}

// A symbol name missing from the table draws as a plain circle, which no view test notices; every
// name a view spells out in its QML must be in the table.
TEST(SymbolGlyphs, EverySymbolNamedInTheViewsHasAGlyph)
{
    const int checked = forEachCaptureInTheViews(
        QRegularExpression(QStringLiteral(R"re((?:\bname|\bsymbol|systemImage): "([a-z0-9.]+)")re")),
        [](const QString& name, const QString& file) {
            EXPECT_TRUE(SymbolGlyphs::isKnown(name)) << name.toStdString() << " in " << file.toStdString();
        });
    EXPECT_GT(checked, 100);
}

// A list of rows of uneven heights inside a scrolling page, between a header and a footer, as a
// transcript's turns lie in a meeting's page.
struct NestedListPage {
    QQmlEngine engine;
    std::unique_ptr<QObject> object;
    QQuickWindow* window = nullptr;
    QQuickItem* page = nullptr;  // the page's Flickable
    QQuickItem* nested = nullptr;

    explicit NestedListPage(int rows)
    {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData(R"(import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views
ApplicationWindow {
    id: root
    width: 400; height: 300; visible: true
    property int made: 0
    ScrollView {
        id: scroll
        anchors.fill: parent
        Column {
            width: scroll.availableWidth
            Rectangle { width: parent.width; height: 150; color: "steelblue" }
            NestedListView {
                objectName: "nested"
                width: parent.width
                flickable: scroll.contentItem
                spacing: 4
                model: )" + QByteArray::number(rows) + R"(
                delegate: Rectangle {
                    required property int index
                    objectName: "row"
                    width: ListView.view.width
                    height: 20 + (index * 7919 % 9) * 10
                    color: index % 2 ? "white" : "lightgray"
                    Component.onCompleted: ++root.made
                }
            }
            Rectangle { width: parent.width; height: 120; color: "tan" }
        }
    }
}
)",
                          QUrl(QStringLiteral("qrc:/nested.qml")));
        object.reset(component.create());
        EXPECT_TRUE(object) << component.errorString().toStdString();
        window = qobject_cast<QQuickWindow*>(object.get());
        if (!window)
            return;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        nested = findItem(window->contentItem(), QStringLiteral("nested"));
        page = nested ? qobject_cast<QQuickItem*>(nested->property("flickable").value<QObject*>()) : nullptr;
    }

    // The rows on screen, by index.
    QMap<int, QQuickItem*> rowsInView() const
    {
        QMap<int, QQuickItem*> rows;
        const QRectF view(0, 0, window->width(), window->height());
        std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
            if (item->objectName() == u"row" && item->isVisible()) {
                const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
                if (box.intersects(view) && box.top() < view.bottom() - 1 && box.bottom() > 1)
                    rows.insert(item->property("index").toInt(), item);
            }
            for (QQuickItem* child : item->childItems())
                visit(child);
        };
        visit(window->contentItem());
        return rows;
    }
    void scrollTo(double contentY)
    {
        page->setProperty("contentY", contentY);
        QTest::qWait(50);
    }
    double sceneTop(QQuickItem* item) const { return item->mapToScene(QPointF(0, 0)).y(); }
};

TEST(NestedListView, RowsInViewStayWhileThePageScrollsAndTheEndsAreReached)
{
    NestedListPage page(800);
    ASSERT_TRUE(page.page && page.nested);
    ASSERT_TRUE(test::waitUntil([&] { return !page.rowsInView().isEmpty(); }));

    // Deep in the list, where the list's estimate of its start moves with every change of its
    // average row height: a wheel notch at a time moves the rows with the page, and the rows that
    // stay in view are the same rows, not made again.
    page.scrollTo(page.page->property("contentHeight").toDouble() * 0.6);
    for (int notch = 0; notch < 12; ++notch) {
        SCOPED_TRACE(notch);
        const QMap<int, QQuickItem*> before = page.rowsInView();
        ASSERT_FALSE(before.isEmpty());
        const double firstTop = page.sceneTop(before.last());
        const double pageY = page.page->property("contentY").toDouble();
        test::wheelStep(*page.window, page.page, notch % 4 != 3);
        QTest::qWait(60);
        // Until the page stops, with room for a loaded machine's slower frames.
        for (int settle = 0; settle < 300 && page.page->property("moving").toBool(); ++settle)
            QTest::qWait(30);
        const QMap<int, QQuickItem*> after = page.rowsInView();
        int kept = 0;
        for (auto it = after.begin(); it != after.end(); ++it) {
            if (before.contains(it.key())) {
                EXPECT_EQ(it.value(), before.value(it.key())) << "row " << it.key() << " was made again";
                ++kept;
            }
        }
        EXPECT_GT(kept, 0);
        if (after.contains(before.lastKey())) {
            // The rows went the page's way: the list goes the share of its remaining way that the
            // page goes of its own, which differ by as much as the list's estimate of its height
            // was off when the page was put there.
            const double moved = page.page->property("contentY").toDouble() - pageY;
            const double rowMoved = firstTop - page.sceneTop(after.value(before.lastKey()));
            EXPECT_GT(rowMoved * moved, 0) << "the rows moved " << rowMoved << " as the page moved " << moved;
        }
    }

    // The page's end shows the last row above the footer; its start the first row under the header.
    page.scrollTo(page.page->property("contentHeight").toDouble() - page.page->height());
    ASSERT_TRUE(test::waitUntil([&] {
        page.scrollTo(page.page->property("contentHeight").toDouble() - page.page->height());
        return page.rowsInView().contains(799);
    }));
    QQuickItem* last = page.rowsInView().value(799);
    EXPECT_NEAR(page.sceneTop(last) + last->height(), page.sceneTop(page.nested) + page.nested->height(), 1.0);
    page.scrollTo(0);
    ASSERT_TRUE(test::waitUntil([&] { return page.rowsInView().contains(0); }));
    EXPECT_NEAR(page.sceneTop(page.rowsInView().value(0)), page.sceneTop(page.nested), 1.0);
    EXPECT_NEAR(page.sceneTop(page.nested), 150, 1.0);

    // Wheeling to the end makes each row it passes about once.
    const int madeBefore = page.object->property("made").toInt();
    page.scrollTo(page.page->property("contentHeight").toDouble() * 0.85);
    ASSERT_TRUE(test::wheelToEnd(*page.window, page.page, true, [] {}, 4000, 16));
    EXPECT_TRUE(page.rowsInView().contains(799));
    const int made = page.object->property("made").toInt() - madeBefore;
    EXPECT_LT(made, 240) << "rows made while wheeling through the last 15% of 800 rows";
}

TEST(FlowLayout, LinesWrapStrictlyAndTheFirstChildNeverWraps)
{
    const double open = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        QList<QSizeF> children;
        double width;
        QSizeF size;
        QList<QPointF> points;  // checked only when given, within bounds of `width`
    };
    const Case cases[] = {
        {"nothing", {}, open, {0, 0}, {}},
        {"nothing in 100", {}, 100, {100, 0}, {}},
        {"open width keeps one line, trailing spacing included", {{30, 10}, {40, 10}, {50, 10}}, open, {132, 10}, {}},
        {"ends exactly at the edge", {{50, 10}, {46, 10}}, 100, {100, 10}, {{0, 0}, {54, 0}}},
        {"one point over", {{50, 10}, {47, 10}}, 100, {100, 24}, {{0, 0}, {0, 14}}},
        {"two lines of 20 and 18", {{60, 20}, {60, 18}}, 100, {100, 42}, {{0, 0}, {0, 24}}},
        {"a child wider than the width", {{150, 12}}, 100, {100, 12}, {{0, 0}}},
        {"zero width: every child on its own line", {{10, 5}, {10, 5}, {10, 5}}, 0, {0, 23}, {{0, 0}, {0, 9}, {0, 18}}},
        {"short child on a tall line sits at the top", {{20, 30}, {20, 10}, {80, 10}}, 100, {100, 44}, {{0, 0}, {24, 0}, {0, 34}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FlowLayout::sizeThatFits(c.children, c.width, 4, 4), c.size);
        if (!c.points.isEmpty())
            EXPECT_EQ(FlowLayout::positions(c.children, c.width, 4, 4), c.points);
    }
}

TEST(MeshGradientBackground, MovingPointsStayInTheirBands)
{
    for (double t = 0; t < 400; t += 0.37) {
        const auto points = MeshGradientBackground::meshPoints(t);
        ASSERT_EQ(points.size(), 9);
        EXPECT_GE(points[4].x(), 0.44);
        EXPECT_LE(points[4].x(), 0.56);
        EXPECT_GE(points[4].y(), 0.45);
        EXPECT_LE(points[4].y(), 0.55);
        EXPECT_GE(points[7].y(), 0.94);
        EXPECT_LE(points[7].y(), 1.06);
        EXPECT_EQ(points[0], QPointF(0, 0));
        EXPECT_EQ(points[8], QPointF(1, 1));
    }
    const auto a = MeshGradientBackground::meshPoints(100);
    const auto b = MeshGradientBackground::meshPoints(100 + 1.0 / 24);
    EXPECT_LT(std::abs(a[4].x() - b[4].x()), 0.001);
    EXPECT_EQ(MeshGradientBackground::meshColors()[4], colorFromHex(u"3B1B5E"));
}

// The backdrop draws only while its window is on screen: hidden or minimised, its clock stands
// still and it asks for no frames; shown again, it goes on.
TEST(MeshGradientBackground, AnimatesOnlyWhileItsWindowIsOnScreen)
{
    QmlFixture fixture;
    auto* mesh = fixture.load("MeshGradientBackground { anchors.fill: parent }");
    ASSERT_TRUE(mesh);
    EXPECT_FALSE(mesh->property("isAnimating").toBool()) << "not before its window shows";
    fixture.window.show();
    ASSERT_TRUE(test::waitUntil([&] { return mesh->property("isAnimating").toBool(); }));
    const double started = mesh->property("time").toDouble();
    ASSERT_TRUE(test::waitUntil([&] { return mesh->property("time").toDouble() > started; }));

    fixture.window.hide();
    ASSERT_TRUE(test::waitUntil([&] { return !mesh->property("isAnimating").toBool(); }));
    const double frozen = mesh->property("time").toDouble();
    QTest::qWait(200);
    EXPECT_EQ(mesh->property("time").toDouble(), frozen);

    fixture.window.show();
    ASSERT_TRUE(test::waitUntil([&] { return mesh->property("isAnimating").toBool(); }));
    fixture.window.showMinimized();
    EXPECT_TRUE(test::waitUntil([&] { return !mesh->property("isAnimating").toBool(); }));
    fixture.window.showNormal();
    EXPECT_TRUE(test::waitUntil([&] { return mesh->property("isAnimating").toBool(); }));
    mesh->setProperty("running", false);
    EXPECT_FALSE(mesh->property("isAnimating").toBool());
    delete mesh;
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
}

// The frame budget: frames that cost more are drawn less often, so they keep to their share of
// a core; cheap frames keep the shortest interval.
TEST(AnimationGate, CostlyFramesStretchTheIntervalWithinItsBounds)
{
    QmlFixture fixture;
    auto* item = fixture.load("Rectangle { anchors.fill: parent; color: \"red\" }");
    ASSERT_TRUE(item);
    // Owned by the item, as in the animated items.
    AnimationGate& gate = *new AnimationGate(*item, 0.04, std::chrono::milliseconds(16));
    fixture.window.show();
    ASSERT_TRUE(test::waitUntil([&] { return gate.isActive(); }));
    EXPECT_EQ(gate.nextIntervalMs(), 16) << "no cost known yet";

    const auto frameCosting = [&](std::chrono::milliseconds cost) {
        gate.addFrameCost(cost);
        QSignalSpy swapped(&fixture.window, &QQuickWindow::frameSwapped);
        item->setProperty("color", item->property("color").value<QColor>() == Qt::red ? QColor(Qt::blue) : QColor(Qt::red));
        ASSERT_TRUE(swapped.wait(5000));
    };
    // The cost is an average over the last frames.
    for (int frame = 0; frame < 20; ++frame)
        frameCosting(std::chrono::milliseconds(9));
    EXPECT_GE(gate.averageFrameCostMs(), 8);
    // 8 ms or more a frame within 4 % of a core: a frame every 200 ms at least.
    EXPECT_GE(gate.nextIntervalMs(), 200);
    for (int frame = 0; frame < 3; ++frame)
        frameCosting(std::chrono::milliseconds(200));
    EXPECT_EQ(gate.nextIntervalMs(), AnimationGate::longestIntervalMs) << "a slow frame never freezes the animation";
    delete item;
}

TEST(SharedControls, EveryControlLoadsWithoutWarnings)
{
    QmlFixture fixture;
    const QByteArray sources[] = {
        "Icon { name: \"gearshape\" }",
        "MacColumnIconButton { systemImage: \"plus\"; help: \"Add\" }",
        "MacColumnToolbarButton { label: \"Record\"; systemImage: \"record.circle.fill\"; isPrimary: true }",
        "MacColumnSegmentedPicker { items: [{ value: 1, icon: \"star\", title: \"One\" }]; selection: 1 }",
        "MacColumnSearchField { placeholder: \"Search\" }",
        "MacSegmentedPicker { segments: [{ id: \"week\", label: \"Week\" }]; selection: \"week\" }",
        "MacRichTextEditor { width: 200; height: 100; text: \"Hello\" }",
        "MeshGradientBackground { width: 100; height: 100 }",
    };
    for (const auto& source : sources) {
        SCOPED_TRACE(source.toStdString());
        std::unique_ptr<QQuickItem> item(fixture.load(source));
        ASSERT_TRUE(item);
    }
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join('\n').toStdString();
}

// A modal sheet over a dark page dims the page darker, never with light grey.
TEST(SharedControls, TheDimBehindAModalSheetDarkensADarkPage)
{
    Theme::shared().setSystemColorScheme(1);
    ASSERT_TRUE(Theme::shared().isDark());
    QmlFixture fixture;
    std::unique_ptr<QQuickItem> pane(fixture.load(
        "import QtQuick.Controls.Basic\nMacThemedPane { width: 400; height: 200\n"
        "  property alias sheet: sheet\n"
        "  Popup { id: sheet; modal: true; x: 150; y: 50; width: 100; height: 100 } }"));
    ASSERT_TRUE(pane);
    fixture.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fixture.window));
    const auto corner = [&] {
        QTest::qWait(100);
        return fixture.window.grabWindow().pixelColor(10, 10);
    };
    const QColor page = corner();
    QObject* sheet = pane->property("sheet").value<QObject*>();
    ASSERT_TRUE(sheet);
    QMetaObject::invokeMethod(sheet, "open");
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->property("opened").toBool(); }));
    const QColor dimmed = corner();
    EXPECT_LE(dimmed.lightnessF(), page.lightnessF() + 0.01) << dimmed.name().toStdString() << " over " << page.name().toStdString();
    Theme::shared().setSystemColorScheme(0);
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join('\n').toStdString();
}

// A menu is as wide as its widest item (a long project or meeting name shows whole) but never
// wider than the window, and a menu of more items than the window holds stays inside the window
// and scrolls to its last item.
TEST(SharedControls, MenusFitTheirNamesAndScrollWhenLong)
{
    QmlFixture fixture;
    fixture.window.resize(480, 300);
    std::unique_ptr<QQuickItem> root(fixture.load(
        "import QtQuick.Controls.Basic\n"
        "Item { width: 480; height: 300\n"
        "  property alias shortMenu: shortMenu\n"
        "  property alias longMenu: longMenu\n"
        "  MacMenu { id: shortMenu\n"
        "    MacMenuItem { text: \"None\" }\n"
        "    MacMenuItem { objectName: \"longName\"; text: \"Massive Dynamic Consulting and Strategic Partnerships\" } }\n"
        "  MacMenu { id: longMenu\n"
        "    Repeater { model: 60; MacMenuItem { required property int index; objectName: \"item\" + index; text: \"Client \" + index } } } }"));
    ASSERT_TRUE(root);
    fixture.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fixture.window));

    auto* shortMenu = root->property("shortMenu").value<QObject*>();
    QMetaObject::invokeMethod(shortMenu, "open");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shortMenu->property("opened").toBool(); }));
    QQuickItem* longName = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (longName = findItem(fixture.window.contentItem(), QStringLiteral("longName"))) != nullptr; }));
    QQuickItem* label = findItem(longName, QStringLiteral("menuItemText"));
    ASSERT_TRUE(label);
    EXPECT_FALSE(label->property("truncated").toBool()) << "the name shows whole";
    EXPECT_GT(shortMenu->property("width").toReal(), 200);
    EXPECT_LE(shortMenu->property("width").toReal(), 480);
    QMetaObject::invokeMethod(shortMenu, "close");

    auto* longMenu = root->property("longMenu").value<QObject*>();
    QMetaObject::invokeMethod(longMenu, "open");
    ASSERT_TRUE(QTest::qWaitFor([&] { return longMenu->property("opened").toBool(); }));
    const qreal y = longMenu->property("y").toReal();
    const qreal height = longMenu->property("height").toReal();
    EXPECT_GE(y, 0);
    EXPECT_LE(y + height, 300) << "inside the window";
    auto* list = qobject_cast<QQuickItem*>(longMenu->property("contentItem").value<QObject*>());
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->property("interactive").toBool()) << "it scrolls";
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    QQuickItem* last = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        last = findItem(fixture.window.contentItem(), QStringLiteral("item59"));
        return last && last->mapRectToScene(QRectF(0, 0, last->width(), last->height())).bottom() <= 300.5;
    }, 10000)) << "the last item made and in view";
    const QRectF shown = last->mapRectToScene(QRectF(0, 0, last->width(), last->height()));
    EXPECT_LE(shown.bottom(), 300.5) << "the last item can be brought into view";
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join('\n').toStdString();
}

TEST(SharedControls, SegmentedPickerWritesOnlyANewSelection)
{
    QmlFixture fixture;
    std::unique_ptr<QQuickItem> picker(fixture.load(
        "MacSegmentedPicker { density: \"compact\"; segments: [{ id: \"week\", label: \"Week\" }, { id: \"all\", label: \"All Time\", icon: \"clock\" }]; selection: \"week\" }"));
    ASSERT_TRUE(picker);
    QSignalSpy activated(picker.get(), SIGNAL(activated(QVariant)));
    QMetaObject::invokeMethod(findItem(picker.get(), QStringLiteral("segment_Week")), "clicked");
    EXPECT_EQ(activated.count(), 0);
    QMetaObject::invokeMethod(findItem(picker.get(), QStringLiteral("segment_All Time")), "clicked");
    EXPECT_EQ(activated.count(), 1);
    EXPECT_EQ(picker->property("selection").toString(), QStringLiteral("all"));
    EXPECT_EQ(picker->property("horizontalPadding").toInt(), 12);
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join('\n').toStdString();
}

// A list takes a row it lets go of out of the window before it destroys it, while the pointer
// may still be on one of the row's buttons: until the pointer's hover is looked at again the
// button counts as hovered, and a tip waiting out its delay then found no window to open in
// ("cannot find any window to open popup in"; seen on a loaded machine). The plain-text tip
// closes as its item leaves the window; in the window it opens after its delay.
TEST(SharedControls, APlainToolTipWhoseItemLeavesTheWindowStaysClosed)
{
    QmlFixture fixture;
    fixture.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fixture.window));
    // `pointerOn` stands for a hover that nothing has ended yet.
    const auto source = [](int delay) {
        return "Item { id: owner; width: 120; height: 30; property bool pointerOn: false\n"
               "  property alias tip: tip\n"
               "  PlainToolTip { id: tip; visible: owner.pointerOn; delay: "
               + QByteArray::number(delay) + "; text: \"Save the note\" } }";
    };
    std::unique_ptr<QQuickItem> shown(fixture.load(source(300)));
    ASSERT_TRUE(shown);
    auto* shownTip = shown->property("tip").value<QObject*>();
    shown->setProperty("pointerOn", true);
    EXPECT_FALSE(shownTip->property("opened").toBool()) << "the tip waits out its delay";
    ASSERT_TRUE(test::waitUntil([&] { return shownTip->property("opened").toBool(); }, 30000));

    std::unique_ptr<QQuickItem> taken(fixture.load(source(300)));
    ASSERT_TRUE(taken);
    auto* takenTip = taken->property("tip").value<QObject*>();
    // A tip of a longer delay, begun after it in the window: once it opens, the taken tip's delay
    // is over too.
    std::unique_ptr<QQuickItem> witness(fixture.load(source(600)));
    ASSERT_TRUE(witness);
    auto* witnessTip = witness->property("tip").value<QObject*>();
    taken->setProperty("pointerOn", true);
    taken->setParentItem(nullptr);
    witness->setProperty("pointerOn", true);
    ASSERT_TRUE(test::waitUntil([&] { return witnessTip->property("opened").toBool(); }, 30000));
    EXPECT_FALSE(takenTip->property("visible").toBool());
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join('\n').toStdString();
}

// The attached (shared) tool tip has the same fault: every binding that shows it in the views
// also asks that its item is in a window, so that a row of any list taken out while the pointer
// is on one of its buttons closes the tip at once.
TEST(SharedControls, EveryAttachedToolTipOfTheViewsClosesOutsideTheWindow)
{
    const int checked = forEachCaptureInTheViews(
        QRegularExpression(QStringLiteral(R"re(ToolTip\.visible:\s*([^\n]*))re")), [](const QString& expression, const QString& file) {
            EXPECT_TRUE(expression.trimmed().endsWith(QStringLiteral("&& Window.window !== null")))
                << expression.toStdString() << " in " << file.toStdString();
        });
    EXPECT_GT(checked, 40);
}

TEST(SharedControls, SearchFieldShowsItsClearButtonForAnyText)
{
    QmlFixture fixture;
    std::unique_ptr<QQuickItem> field(fixture.load("MacColumnSearchField { placeholder: \"Search\" }"));
    QQuickItem* clear = findItem(field.get(), QStringLiteral("clearSearch"));
    ASSERT_TRUE(clear);
    EXPECT_FALSE(clear->isVisible());
    field->setProperty("text", QStringLiteral(" "));
    EXPECT_TRUE(clear->property("visible").toBool());
    QMetaObject::invokeMethod(clear, "clicked");
    EXPECT_TRUE(field->property("text").toString().isEmpty());
}

TEST(SharedControls, EditorTakesTypingAndOutsideChangesKeepingTheSelectionInside)
{
    QmlFixture fixture;
    std::unique_ptr<QQuickItem> editor(fixture.load("MacRichTextEditor { width: 300; height: 200; text: \"Hello world\" }"));
    QQuickItem* area = findItem(editor.get(), QStringLiteral("editorArea"));
    ASSERT_TRUE(area);
    EXPECT_EQ(area->property("text").toString(), QStringLiteral("Hello world"));
    QMetaObject::invokeMethod(area, "insert", Q_ARG(int, 11), Q_ARG(QString, QStringLiteral("!")));
    EXPECT_EQ(editor->property("text").toString(), QStringLiteral("Hello world!"));

    QMetaObject::invokeMethod(area, "select", Q_ARG(int, 6), Q_ARG(int, 12));
    editor->setProperty("text", QStringLiteral("Hi there"));
    EXPECT_EQ(area->property("text").toString(), QStringLiteral("Hi there"));
    EXPECT_EQ(area->property("selectionStart").toInt(), 6);
    EXPECT_EQ(area->property("selectionEnd").toInt(), 8);
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join('\n').toStdString();
}

// A clicked button leaves the keyboard focus where it was, so a Space typed next goes to the
// field instead of pressing the button again; a button clicked while nothing has the focus does
// not keep it either, also inside a focus scope (which would hand the focus on to it). Tab still
// reaches the button.
TEST(ClickFocusGuard, ClickedButtonsGiveTheFocusBack)
{
    ClickFocusGuard::install();
    QmlFixture fixture;
    std::unique_ptr<QQuickItem> root(fixture.load(
        "import QtQuick.Controls.Basic\n"
        "Column { property int clicks: 0\n"
        "  TextField { objectName: \"field\"; width: 200 }\n"
        "  ThemedButton { objectName: \"button\"; label: \"New\"; onClicked: parent.clicks += 1 }\n"
        "  FocusScope { width: 120; height: 40\n"
        "    ThemedButton { objectName: \"scoped\"; label: \"Add\"; onClicked: parent.parent.clicks += 1 } } }"));
    ASSERT_TRUE(root);
    fixture.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fixture.window));
    QQuickItem* field = findItem(root.get(), QStringLiteral("field"));
    QQuickItem* button = findItem(root.get(), QStringLiteral("button"));
    QQuickItem* scoped = findItem(root.get(), QStringLiteral("scoped"));
    ASSERT_TRUE(field && button && scoped);
    // Events are handled between the press and the release, as they are when a person clicks.
    const auto click = [&](QQuickItem* target) {
        const QPoint centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        QTest::mousePress(&fixture.window, Qt::LeftButton, {}, centre);
        QCoreApplication::processEvents();
        QTest::mouseRelease(&fixture.window, Qt::LeftButton, {}, centre, 60);
        QCoreApplication::processEvents();
    };

    field->forceActiveFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(field->hasActiveFocus());
    click(button);
    EXPECT_EQ(root->property("clicks").toInt(), 1);
    EXPECT_TRUE(field->hasActiveFocus());
    QTest::keyClick(&fixture.window, Qt::Key_Space);
    EXPECT_EQ(root->property("clicks").toInt(), 1);
    EXPECT_EQ(field->property("text").toString(), QStringLiteral(" "));

    // Nothing focused: a button in a focus scope is pressed but does not keep the focus.
    field->setFocus(false);
    click(scoped);
    EXPECT_EQ(root->property("clicks").toInt(), 2);
    EXPECT_FALSE(scoped->hasActiveFocus());
    QTest::keyClick(&fixture.window, Qt::Key_Space);
    EXPECT_EQ(root->property("clicks").toInt(), 2);

    // The keyboard still reaches it.
    EXPECT_TRUE(button->activeFocusOnTab());
    EXPECT_EQ(button->property("focusPolicy").toInt(), int(Qt::TabFocus));
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join('\n').toStdString();
}

// Where the desktop offers no file chooser of its own (as here, offscreen) the dialogs module
// shows its QML one, which needs modules of its own: the application's file pickers (import
// audio, calendar files, exports) must open it without warnings. A missing module made the
// first click on "Choose file…" end the application.
TEST(SharedControls, QmlFileChooserOpens)
{
    QmlFixture fixture;
    std::unique_ptr<QQuickItem> root(fixture.load(
        "import QtQuick.Dialogs\n"
        "Item { property alias dialog: chooser\n"
        "  FileDialog { id: chooser; title: \"Choose a Recording\"; nameFilters: [\"Audio (*.wav)\"] } }"));
    ASSERT_TRUE(root);
    fixture.window.resize(900, 600);
    fixture.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fixture.window));
    auto* dialog = root->property("dialog").value<QObject*>();
    ASSERT_TRUE(dialog);
    // Made before the item had a window, so it is given the window it opens over.
    dialog->setProperty("parentWindow", QVariant::fromValue<QWindow*>(&fixture.window));
    dialog->setProperty("currentFolder", QUrl::fromLocalFile(test::temporaryHome()));
    QMetaObject::invokeMethod(dialog, "open");
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->property("visible").toBool(); }, 5000));
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join('\n').toStdString();
    QMetaObject::invokeMethod(dialog, "close");
    QCoreApplication::processEvents();
}
