// The wrapping text fields whose text is one line (or a question of a few lines), driven with
// real keys and the clipboard in a window: Tab and Shift+Tab move the focus to the controls
// around them, and no tab (nor, in a one-line field, line break) typed or pasted ever reaches
// the text they report, not even for the moment between an edit and its mending. A multi-line
// editor keeps Tab for a tab, and Ctrl+Tab leaves it as it leaves every text area.
#include "ViewTestSupport.h"
#include "views/shared/TextEntry.h"

#include <QClipboard>
#include <QJSValue>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)

using namespace tanvo;
using namespace tanvo::test;

namespace {

// A field between two buttons, inside an item that counts the Return keys reaching it.
struct FieldWindow {
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem* field = nullptr;
    explicit FieldWindow(const char* mode)
    {
        qmlWarnings().clear();
        qInstallMessageHandler(collectQmlWarning);
        TextEntry::installLeavingKeys();
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData(QByteArray("import QtQuick\nimport QtQuick.Controls.Basic\nimport Tanvo.Views\n"
                                     "ThemedWindow { width: 420; height: 300; visible: true\n"
                                     "  Column { objectName: \"form\"; x: 20; y: 20; spacing: 12\n"
                                     "    property int returns: 0\n"
                                     "    Keys.onReturnPressed: returns++\n"
                                     "    ThemedButton { objectName: \"before\"; label: \"Before\" }\n"
                                     "    TextArea { objectName: \"field\"; width: 300; wrapMode: TextEdit.Wrap;"
                                     " textFormat: TextEdit.PlainText; property var reported: []; onTextChanged: reported.push(text);"
                                     " TextEntry.mode: TextEntry.")
                              + mode
                              + "}\n"
                                "    ThemedButton { objectName: \"after\"; label: \"After\" } } }",
                          QUrl(QStringLiteral("qrc:/entry.qml")));
        EXPECT_TRUE(component.isReady()) << component.errorString().toStdString();
        window.reset(qobject_cast<QQuickWindow*>(component.create()));
        if (!window)
            return;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->requestActivate();
        field = findItem(window->contentItem(), QStringLiteral("field"));
    }
    ~FieldWindow()
    {
        window.reset();
        qInstallMessageHandler(nullptr);
    }

    // Every text the field reported, in order.
    QStringList reported() const { return field->property("reported").value<QJSValue>().toVariant().toStringList(); }
    void clearReported() { field->setProperty("reported", QVariantList()); }
    QString text() const { return field->property("text").toString(); }
    QQuickItem* named(const char* name) const { return findItem(window->contentItem(), QString::fromLatin1(name)); }
    QQuickItem* focused() const { return window->activeFocusItem(); }
    int returns() const { return named("form")->property("returns").toInt(); }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(window.get(), key, modifiers); }
    void type(const QString& text) { typeText(*window, text); }
    void paste(const QString& text)
    {
        QGuiApplication::clipboard()->setText(text);
        press(Qt::Key_V, Qt::ControlModifier);
    }
    // Clicks into the field (at its end) so that it has the keys.
    void focusField()
    {
        clickItem(*window, field);
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasActiveFocus(); }));
        press(Qt::Key_End, Qt::ControlModifier);
    }
};

bool holdsTabOrBreak(const QString& text)
{
    for (const QChar c : text)
        if (c == u'\t' || c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            return true;
    return false;
}

}  // namespace

// Each case starts with the focus in the field (holding `start`, the caret at its end), does what
// a user does and reads back the text, what has the focus and how many Returns reached the
// controls around the field.
TEST(TextEntry, TabLeavesTheFieldAndNoTabOrLineBreakReachesAOneLineText)
{
    struct Case {
        const char* name;
        const char* mode;
        QString start;
        std::function<void(FieldWindow&)> act;
        QString text;
        const char* focus;  // the object name of the item with the focus after
        int returns;
    };
    const Case cases[] = {
        {"Tab after typing goes on to the next control", "OneLine", QStringLiteral("Vendor contract"),
         [](FieldWindow& w) {
             w.press(Qt::Key_End);
             w.press(Qt::Key_Tab);
         },
         QStringLiteral("Vendor contract"), "after", 0},
        {"Shift+Tab goes back to the control before", "OneLine", QStringLiteral("Vendor contract"),
         [](FieldWindow& w) { w.press(Qt::Key_Tab, Qt::ShiftModifier); }, QStringLiteral("Vendor contract"), "before", 0},
        {"Backtab too", "OneLine", QStringLiteral("Vendor"), [](FieldWindow& w) { w.press(Qt::Key_Backtab, Qt::ShiftModifier); },
         QStringLiteral("Vendor"), "before", 0},
        {"Tab, Tab, then a letter types into nothing of the field", "OneLine", QStringLiteral("abc"),
         [](FieldWindow& w) {
             w.press(Qt::Key_Tab);
             w.press(Qt::Key_Tab, Qt::ShiftModifier);
             w.type(QStringLiteral("X"));
         },
         QStringLiteral("abcX"), "field", 0},
        {"a pasted run of tabs and line breaks becomes one space each", "OneLine", QStringLiteral("Q3 "),
         [](FieldWindow& w) { w.paste(QStringLiteral("Vendor\tcontract\r\n\r\nsigned\u2028today\n")); },
         QStringLiteral("Q3 Vendor contract signed today "), "field", 0},
        {"a long paste too", "OneLine", QStringLiteral("Q3 "),
         [](FieldWindow& w) { w.paste(QString(300, u'a') + QStringLiteral("\tb\n")); },
         QStringLiteral("Q3 ") + QString(300, u'a') + QStringLiteral(" b "), "field", 0},
        {"Return the field does not use adds nothing and reaches the form", "OneLine", QStringLiteral("Vendor"),
         [](FieldWindow& w) { w.press(Qt::Key_Return); }, QStringLiteral("Vendor"), "field", 1},
        {"Shift+Return and Enter too", "OneLine", QStringLiteral("Vendor"),
         [](FieldWindow& w) {
             w.press(Qt::Key_Return, Qt::ShiftModifier);
             w.press(Qt::Key_Enter, Qt::KeypadModifier);
         },
         QStringLiteral("Vendor"), "field", 1},
        {"Return over a selection keeps the selected text", "OneLine", QStringLiteral("Vendor contract"),
         [](FieldWindow& w) {
             w.press(Qt::Key_A, Qt::ControlModifier);
             w.press(Qt::Key_Return);
             w.type(QStringLiteral("X"));
         },
         QStringLiteral("X"), "field", 1},
        {"undo takes back a paste and its mending together", "OneLine", QStringLiteral("Q3"),
         [](FieldWindow& w) {
             w.paste(QStringLiteral("\tplan\n"));
             w.press(Qt::Key_Z, Qt::ControlModifier);
         },
         QStringLiteral("Q3"), "field", 0},
        {"a question keeps its lines: Shift+Return starts one", "Lines", QStringLiteral("Who"),
         [](FieldWindow& w) {
             w.press(Qt::Key_Return, Qt::ShiftModifier);
             w.type(QStringLiteral("why"));
         },
         QStringLiteral("Who\nwhy"), "field", 0},
        {"a question's pasted tabs become spaces, its line breaks stay", "Lines", QString(),
         [](FieldWindow& w) { w.paste(QStringLiteral("a\t\tb\nc")); }, QStringLiteral("a b\nc"), "field", 0},
        {"Tab leaves a question", "Lines", QStringLiteral("Who"), [](FieldWindow& w) { w.press(Qt::Key_Tab); }, QStringLiteral("Who"),
         "after", 0},
        {"a multi-line editor types a tab on Tab", "Free", QStringLiteral("Notes"), [](FieldWindow& w) { w.press(Qt::Key_Tab); },
         QStringLiteral("Notes\t"), "field", 0},
        {"Ctrl+Tab leaves a multi-line editor", "Free", QStringLiteral("Notes"),
         [](FieldWindow& w) { w.press(Qt::Key_Tab, Qt::ControlModifier); }, QStringLiteral("Notes"), "after", 0},
        {"Ctrl+Shift+Tab goes back from it", "Free", QStringLiteral("Notes"),
         [](FieldWindow& w) { w.press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier); }, QStringLiteral("Notes"), "before",
         0},
        {"Ctrl+Tab leaves a one-line field too", "OneLine", QStringLiteral("Vendor"),
         [](FieldWindow& w) { w.press(Qt::Key_Tab, Qt::ControlModifier); }, QStringLiteral("Vendor"), "after", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FieldWindow w(c.mode);
        ASSERT_TRUE(w.field);
        w.field->setProperty("text", c.start);
        w.focusField();
        w.clearReported();
        c.act(w);
        EXPECT_EQ(w.text(), c.text);
        ASSERT_TRUE(w.focused());
        EXPECT_EQ(w.focused()->objectName(), QLatin1String(c.focus));
        EXPECT_EQ(w.returns(), c.returns);
        if (QLatin1String(c.mode) == QLatin1String("OneLine")) {
            for (const QString& text : w.reported())
                EXPECT_FALSE(holdsTabOrBreak(text)) << "reported " << text.toStdString();
        } else if (QLatin1String(c.mode) == QLatin1String("Lines")) {
            for (const QString& text : w.reported())
                EXPECT_FALSE(text.contains(u'\t')) << "reported " << text.toStdString();
        }
        EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
    }
}

// A text given to the field from outside (a stored title shown) is shown as it is, also once the
// field has the focus: nothing is written back until the user edits it, and the first edit mends
// the whole text, not only what it brought in.
TEST(TextEntry, ATextGivenFromOutsideIsShownAsItIsUntilTheUserEditsIt)
{
    FieldWindow w("OneLine");
    ASSERT_TRUE(w.field);
    w.field->setProperty("text", QStringLiteral("Old\ttitle"));
    EXPECT_EQ(w.text(), QStringLiteral("Old\ttitle"));
    EXPECT_EQ(w.reported(), QStringList{QStringLiteral("Old\ttitle")});
    w.focusField();
    EXPECT_EQ(w.text(), QStringLiteral("Old\ttitle"));
    w.type(QStringLiteral("s"));
    EXPECT_EQ(w.text(), QStringLiteral("Old titles"));
    EXPECT_EQ(w.reported().last(), QStringLiteral("Old titles"));
}
