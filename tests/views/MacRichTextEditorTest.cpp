// The writing surface driven as a user drives it, in a real window offscreen: the find bar
// (Ctrl+F, typing, Return and Shift+Return, the arrows, the count, Escape), the open line
// spacing however the text arrives, and spelling with the installed English dictionary (the red
// underline as drawn, the word being typed left alone, the context menu's suggestions and "Add
// to Dictionary", kept in the user's word file).
#include "BoundTheme.h"
#include "ViewTestSupport.h"

#include "platform/Text.h"
#include "views/shared/MacRichTextEditorModel.h"
#include "views/shared/SpellingService.h"
#include "views/shared/TextPieceStep.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlExtensionPlugin>
#include <QQuickTextDocument>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextCursor>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)

using namespace tanvo;
using namespace tanvo::test;

namespace {

struct EditorFixture {
    QmlFixture qml{640, 420};
    std::unique_ptr<QQuickItem> editor;
    QQuickItem* area = nullptr;
    MacRichTextEditorModel* model = nullptr;

    explicit EditorFixture(const QString& text)
    {
        // The words below are English: the editor checks with the English dictionary whatever
        // this machine's language.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        editor.reset(qml.load("import Tanvo.Views", "MacRichTextEditor {}"));
        if (!editor)
            return;
        editor->setProperty("text", text);
        area = findItem(editor.get(), QStringLiteral("editorArea"));
        model = editor->property("model").value<MacRichTextEditorModel*>();
        qml.show();
        // Keys and shortcuts reach the active window only (a window manager's choice on a
        // display; the offscreen platform activates every window).
        qml.window.requestActivate();
        if (!QTest::qWaitForWindowActive(&qml.window, 2000))
            ADD_FAILURE() << "the editor's window never became active";
        area->forceActiveFocus();
        QCoreApplication::processEvents();
    }

    QQuickItem* item(const char* name) const { return findItem(qml.window.contentItem(), QString::fromLatin1(name)); }
    QTextDocument* document() const { return area->property("textDocument").value<QQuickTextDocument*>()->textDocument(); }
    QString text() const { return editor->property("text").toString(); }
    int selectionStart() const { return area->property("selectionStart").toInt(); }
    int selectionEnd() const { return area->property("selectionEnd").toInt(); }
    QString selectedText() const { return area->property("selectedText").toString(); }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(&qml.window, Qt::Key(key), modifiers);
        QCoreApplication::processEvents();
    }
    // A key pressed and let go, without a turn of the event loop after it.
    void keyAlone(int key, Qt::KeyboardModifiers modifiers)
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QCoreApplication::sendEvent(&qml.window, &press);
        QCoreApplication::sendEvent(&qml.window, &release);
    }
    // Types `text` into whatever has the focus, key by key.
    void type(const QString& text)
    {
        for (const QChar c : text)
            QTest::keyClick(&qml.window, c.toLatin1());
        QCoreApplication::processEvents();
    }
    // The rectangle of the character at `position`, in the window.
    QRectF characterRect(int position) const
    {
        QRectF rect;
        QMetaObject::invokeMethod(area, "positionToRectangle", Q_RETURN_ARG(QRectF, rect), Q_ARG(int, position));
        return area->mapRectToScene(rect);
    }
    QPoint pointOn(int position) const
    {
        const QRectF start = characterRect(position);
        const QRectF next = characterRect(position + 1);
        return QPointF((start.left() + next.left()) / 2, start.center().y()).toPoint();
    }
    // The appearance `scheme` (0 light, 1 dark), with the window behind the editor in its
    // background colour (the editor itself draws none).
    void setColorScheme(int scheme)
    {
        boundTheme().setSystemColorScheme(scheme);
        qml.window.setColor(Theme::shared().windowBackground());
        QCoreApplication::processEvents();
    }
    bool waitForSpelling() const
    {
        return waitUntil([] { return SpellingService::shared().isReady(); }, 10000);
    }
    // Whether red is drawn under the characters from `start` to `end`: saturated red pixels in
    // the band below the text's baseline, more of them than the coloured edges of glyphs that
    // subpixel smoothing gives on a display.
    bool isUnderlinedInRed(int start, int end)
    {
        QTest::qWait(50);
        const QImage image = qml.window.grabWindow();
        const QRectF first = characterRect(start);
        const QRectF last = characterRect(end);
        const qreal baseline = first.top() + QFontMetricsF(area->property("font").value<QFont>()).ascent();
        const qreal dpr = image.devicePixelRatio();
        int red = 0;
        for (int y = int(baseline); y <= int(first.bottom() + 4); ++y)
            for (int x = int(first.left()); x < int(last.left()); ++x) {
                const QColor pixel = image.pixelColor(int(x * dpr), int(y * dpr));
                if (pixel.red() > 180 && pixel.green() < 120 && pixel.blue() < 120)
                    ++red;
            }
        return red > 10;
    }
};

}  // namespace

TEST(MacRichTextEditor, TheFindBarFindsCountsWrapsAndCloses)
{
    // "plan" four times, in three letter cases, the last inside a longer word.
    EditorFixture fixture(QStringLiteral("The plan works. Another Plan, and the PLAN again.\nA planet too."));
    ASSERT_TRUE(fixture.editor && fixture.model);
    QQuickItem* bar = fixture.item("findBar");
    ASSERT_TRUE(bar);
    EXPECT_FALSE(bar->isVisible());

    fixture.key(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(bar->isVisible());
    QQuickItem* field = fixture.item("findField");
    EXPECT_TRUE(field->hasActiveFocus()) << "the field takes the typing";
    fixture.type(QStringLiteral("plan"));
    EXPECT_EQ(fixture.model->matchCount(), 4);
    EXPECT_EQ(textOf(fixture.item("findMatchLabel")), QStringLiteral("1 of 4"));
    EXPECT_EQ(fixture.selectionStart(), 4);
    EXPECT_EQ(fixture.selectedText(), QStringLiteral("plan"));
    for (const int scheme : {0, 1}) {
        fixture.setColorScheme(scheme);
        writeScreenshot(fixture.qml.window, scheme ? QStringLiteral("editor-find-bar-dark") : QStringLiteral("editor-find-bar-light"));
    }
    fixture.setColorScheme(0);

    struct Step {
        const char* action;
        int key;  // 0: a button
        Qt::KeyboardModifiers modifiers;
        const char* button;
        const char* label;
        const char* selected;
    };
    const Step steps[] = {
        {"Return finds the next", Qt::Key_Return, Qt::NoModifier, nullptr, "2 of 4", "Plan"},
        {"and the next", Qt::Key_Return, Qt::NoModifier, nullptr, "3 of 4", "PLAN"},
        {"Enter as Return", Qt::Key_Enter, Qt::NoModifier, nullptr, "4 of 4", "plan"},
        {"past the last it wraps to the first", Qt::Key_Return, Qt::NoModifier, nullptr, "1 of 4", "plan"},
        {"Shift+Return goes back, wrapping to the last", Qt::Key_Return, Qt::ShiftModifier, nullptr, "4 of 4", "plan"},
        {"the previous button", 0, Qt::NoModifier, "findPreviousButton", "3 of 4", "PLAN"},
        {"the next button", 0, Qt::NoModifier, "findNextButton", "4 of 4", "plan"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.action);
        if (step.key)
            fixture.key(step.key, step.modifiers);
        else
            clickItem(fixture.qml.window, fixture.item(step.button));
        EXPECT_EQ(textOf(fixture.item("findMatchLabel")), QString::fromLatin1(step.label));
        EXPECT_EQ(fixture.selectedText(), QString::fromLatin1(step.selected));
    }
    EXPECT_EQ(fixture.selectionStart(), 52) << "inside \"planet\"";

    // An edit of the text counts again; a search without match says so and disables the arrows.
    QMetaObject::invokeMethod(fixture.area, "insert", Q_ARG(int, 0), Q_ARG(QString, QStringLiteral("Plan B. ")));
    QCoreApplication::processEvents();
    EXPECT_EQ(fixture.model->matchCount(), 5);
    field->forceActiveFocus();
    fixture.key(Qt::Key_X);
    EXPECT_EQ(fixture.model->findText(), QStringLiteral("planx"));
    EXPECT_EQ(textOf(fixture.item("findMatchLabel")), QStringLiteral("Not found"));
    EXPECT_FALSE(fixture.item("findNextButton")->isEnabled());
    fixture.key(Qt::Key_Backspace);
    EXPECT_EQ(fixture.model->matchCount(), 5);

    // Escape closes the bar and gives the text back its focus, with the match still selected.
    fixture.key(Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(fixture.area->hasActiveFocus());
    EXPECT_EQ(fixture.selectedText().toLower(), QStringLiteral("plan"));
    // Ctrl+F opens it again on the same search; "Done" closes it too.
    fixture.key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("plan"));
    clickItem(fixture.qml.window, fixture.item("findDoneButton"));
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
}

// A match further down than the editor shows is scrolled into view.
TEST(MacRichTextEditor, AMatchOutOfSightIsScrolledIntoView)
{
    QStringList lines;
    for (int i = 0; i < 80; ++i)
        lines.append(QStringLiteral("Line %1 of the minutes.").arg(i));
    lines.append(QStringLiteral("The budget was agreed."));
    EditorFixture fixture(lines.join(u'\n'));
    ASSERT_TRUE(fixture.model);
    fixture.key(Qt::Key_F, Qt::ControlModifier);
    fixture.type(QStringLiteral("budget"));
    EXPECT_TRUE(waitUntil([&] { return fixture.selectedText() == QStringLiteral("budget"); }));
    EXPECT_EQ(fixture.selectedText(), QStringLiteral("budget"));
    const QRectF match = fixture.characterRect(fixture.selectionStart());
    EXPECT_GE(match.top(), 0);
    EXPECT_LE(match.bottom(), fixture.qml.window.height());
}

// Every paragraph keeps 6 pixels between its lines: the text set at first, a text replaced
// from outside, new paragraphs typed and pasted. The spacing of a text just set is no step of
// undo.
TEST(MacRichTextEditor, EveryParagraphKeepsTheOpenLineSpacing)
{
    EditorFixture fixture(QStringLiteral("First paragraph.\nSecond paragraph."));
    ASSERT_TRUE(fixture.model);
    const auto allSpaced = [&] {
        QCoreApplication::processEvents();
        for (QTextBlock block = fixture.document()->begin(); block.isValid(); block = block.next()) {
            const QTextBlockFormat format = block.blockFormat();
            if (format.lineHeightType() != QTextBlockFormat::LineDistanceHeight || format.lineHeight() != 6)
                return false;
        }
        return true;
    };
    EXPECT_TRUE(allSpaced());
    EXPECT_EQ(fixture.document()->availableUndoSteps(), 0) << "nothing to undo in a text just opened";
    // The lines stand further apart than the font's own line height.
    const qreal lineStep = fixture.characterRect(17).top() - fixture.characterRect(0).top();
    EXPECT_GE(lineStep, QFontMetricsF(fixture.area->property("font").value<QFont>()).height() + 5);

    fixture.editor->setProperty("text", QStringLiteral("Replaced.\nWith three\nparagraphs."));
    EXPECT_TRUE(allSpaced());
    EXPECT_EQ(fixture.document()->availableUndoSteps(), 0);

    fixture.area->setProperty("cursorPosition", 9);
    fixture.key(Qt::Key_Return);
    fixture.type(QStringLiteral("Typed"));
    QGuiApplication::clipboard()->setText(QStringLiteral("Pasted one\nPasted two\n"));
    fixture.key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(fixture.text().contains(QStringLiteral("Pasted two")));
    EXPECT_TRUE(allSpaced());
    // Undo takes the paste away whole and leaves the spacing.
    fixture.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(fixture.text().contains(QStringLiteral("Pasted")));
    EXPECT_TRUE(allSpaced());
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
}

TEST(MacRichTextEditor, MisspeltWordsAreUnderlinedAndCorrectedFromTheMenu)
{
    const QString text = QStringLiteral("We recieve the letter on Friday. See https://exampel.com or mail anna@exampel.com.");
    EditorFixture fixture(text);
    ASSERT_TRUE(fixture.model);
    ASSERT_TRUE(fixture.waitForSpelling()) << "the English dictionary (hunspell-en-us) is installed";
    const int misspelt = int(text.indexOf(QStringLiteral("recieve")));
    const int right = int(text.indexOf(QStringLiteral("letter")));
    EXPECT_TRUE(waitUntil([&] { return fixture.model->isMisspeltAt(misspelt + 2); }));
    EXPECT_FALSE(fixture.model->isMisspeltAt(right + 2));
    EXPECT_FALSE(fixture.model->isMisspeltAt(int(text.indexOf(QStringLiteral("exampel.com"))) + 2)) << "addresses are not words";
    EXPECT_FALSE(fixture.model->isMisspeltAt(int(text.lastIndexOf(QStringLiteral("exampel"))) + 2));
    EXPECT_TRUE(waitUntil([&] { return fixture.isUnderlinedInRed(misspelt, misspelt + 7); }));
    EXPECT_FALSE(fixture.isUnderlinedInRed(right, right + 6));
    // The red marks stand out on the dark background too.
    fixture.setColorScheme(1);
    EXPECT_TRUE(waitUntil([&] { return fixture.isUnderlinedInRed(misspelt, misspelt + 7); }));
    writeScreenshot(fixture.qml.window, QStringLiteral("editor-spelling-dark"));
    fixture.setColorScheme(0);

    // The context menu on the word: its suggestions, then the usual editing items.
    QTest::mouseClick(&fixture.qml.window, Qt::RightButton, {}, fixture.pointOn(misspelt + 2));
    QQuickItem* menu = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (menu = fixture.item("spellingSuggestion")) && menu->isVisible(); }));
    EXPECT_EQ(fixture.selectedText(), QStringLiteral("recieve")) << "the word is selected";
    const QStringList suggestions = textsOf(visibleItems(fixture.qml.window.contentItem(), QStringLiteral("spellingSuggestion")));
    ASSERT_TRUE(suggestions.contains(QStringLiteral("receive"))) << suggestions.join(u',').toStdString();
    EXPECT_TRUE(fixture.item("addToDictionaryItem")->isVisible());
    // The menu lays its items out on the next frame.
    EXPECT_TRUE(waitUntil([&] {
        return fixture.item("spellingSuggestion")->mapToScene({}).y() < fixture.item("addToDictionaryItem")->mapToScene({}).y();
    })) << "the suggestions come first";
    EXPECT_FALSE(fixture.item("noGuessesItem")->isVisible());
    EXPECT_TRUE(fixture.item("copyItem")->isEnabled());
    writeScreenshot(fixture.qml.window, QStringLiteral("editor-spelling-menu"));
    for (QQuickItem* item : visibleItems(fixture.qml.window.contentItem(), QStringLiteral("spellingSuggestion")))
        if (textOf(item) == QStringLiteral("receive"))
            clickItem(fixture.qml.window, item);
    ASSERT_TRUE(waitUntil([&] { return fixture.text().startsWith(QStringLiteral("We receive the letter")); }));
    EXPECT_FALSE(fixture.model->isMisspeltAt(misspelt + 2));
    // One step of undo brings the word back.
    fixture.area->forceActiveFocus();
    fixture.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(fixture.text(), text);

    // A right click on a word spelt right shows only the editing items.
    QTest::mouseClick(&fixture.qml.window, Qt::RightButton, {}, fixture.pointOn(right + 2));
    ASSERT_TRUE(waitUntil([&] { QQuickItem* cut = fixture.item("cutItem"); return cut && cut->isVisible(); }));
    EXPECT_TRUE(visibleItems(fixture.qml.window.contentItem(), QStringLiteral("spellingSuggestion")).isEmpty());
    EXPECT_FALSE(fixture.item("addToDictionaryItem")->isVisible());
    fixture.key(Qt::Key_Escape);
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
}

// "Add to Dictionary" takes the word in every editor at once, writes it to the user's word file
// in the application's data folder, and a dictionary loaded later knows it.
TEST(MacRichTextEditor, AWordAddedToTheDictionaryIsKept)
{
    const QString text = QStringLiteral("Ask Zorblatt about it.");
    EditorFixture fixture(text);
    EditorFixture other(QStringLiteral("Zorblatt again."));
    ASSERT_TRUE(fixture.model && other.model);
    ASSERT_TRUE(fixture.waitForSpelling());
    ASSERT_TRUE(fixture.model->isMisspeltAt(6));
    ASSERT_TRUE(other.model->isMisspeltAt(2));

    QTest::mouseClick(&fixture.qml.window, Qt::RightButton, {}, fixture.pointOn(6));
    QQuickItem* add = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (add = fixture.item("addToDictionaryItem")) && add->isVisible(); }));
    clickItem(fixture.qml.window, add);
    EXPECT_TRUE(waitUntil([&] { return !fixture.model->isMisspeltAt(6) && !other.model->isMisspeltAt(2); }));
    EXPECT_FALSE(fixture.model->isMisspeltAt(6));
    EXPECT_FALSE(other.model->isMisspeltAt(2)) << "the other editor knows it too";
    EXPECT_FALSE(fixture.isUnderlinedInRed(4, 12));
    EXPECT_EQ(fixture.text(), text) << "adding a word changes no text";

    const QString path = SpellingService::shared().personalWordsPath();
    EXPECT_TRUE(path.startsWith(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)));
    ASSERT_TRUE(waitUntil([&] { return SpellChecker::readPersonalWords(path).contains(QStringLiteral("Zorblatt")); }));
    SpellingService later(SpellChecker::systemDictionaryFolders(), QLocale(QLocale::English), path);
    later.load();
    ASSERT_TRUE(waitUntil([&] { return later.isReady(); }, 10000));
    EXPECT_FALSE(later.isMisspelt(u"Zorblatt"));
    EXPECT_TRUE(later.isMisspelt(u"Zorblat"));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
}

// The word being typed is not marked until the caret leaves it; then it is.
TEST(MacRichTextEditor, TheWordBeingTypedIsMarkedOnceFinished)
{
    EditorFixture fixture(QStringLiteral("Notes: "));
    ASSERT_TRUE(fixture.model);
    ASSERT_TRUE(fixture.waitForSpelling());
    fixture.area->setProperty("cursorPosition", 7);
    fixture.type(QStringLiteral("definately"));
    QTest::qWait(50);
    EXPECT_EQ(fixture.text(), QStringLiteral("Notes: definately"));
    EXPECT_FALSE(fixture.model->isMisspeltAt(9));
    EXPECT_FALSE(fixture.isUnderlinedInRed(7, 17));
    fixture.key(Qt::Key_Space);
    EXPECT_TRUE(waitUntil([&] { return fixture.model->isMisspeltAt(9); }));
    EXPECT_TRUE(waitUntil([&] { return fixture.isUnderlinedInRed(7, 17); }));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
}

namespace {

// A note of `lines` paragraphs of some 80 characters, the first word of each misspelt.
QString longText(int lines)
{
    QStringList paragraphs;
    for (int i = 0; i < lines; ++i)
        paragraphs.append(QStringLiteral("Recieve item %1 of the minutes, with its owner and the date it is due by.").arg(i));
    return paragraphs.join(u'\n');
}

// Whether the editor shows `text` whole and takes typing again.
bool shows(const EditorFixture& fixture, const QString& text)
{
    return !fixture.model->isLoading() && fixture.document()->toPlainText() == text && fixture.text() == text;
}

// Pixels of text (darker than the light background) in the editor's part of the window.
int inkedPixels(EditorFixture& fixture)
{
    const QImage image = fixture.qml.window.grabWindow();
    const QRectF area = fixture.area->mapRectToScene(QRectF(0, 0, fixture.area->width(), fixture.area->height()))
                            .intersected(QRectF(0, 0, image.width(), image.height()));
    int inked = 0;
    for (int y = int(area.top()); y < int(area.bottom()); y += 2)
        for (int x = int(area.left()); x < int(area.right()); x += 2)
            inked += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return inked;
}

}  // namespace

// A long text is drawn where it is scrolled to: at its top, in its middle, at its end and back
// at its top (the text area then draws only about what it shows).
TEST(MacRichTextEditor, ALongTextIsDrawnWhereverItIsScrolled)
{
    const QString text = longText(1500);
    EditorFixture fixture(text);
    ASSERT_TRUE(fixture.model);
    ASSERT_TRUE(waitUntil([&] { return shows(fixture, text); }, 60000));
    QQuickItem* flickable = fixture.area->parentItem() ? fixture.area->parentItem()->parentItem() : nullptr;
    ASSERT_TRUE(flickable && flickable->property("contentY").isValid());
    const qreal end = flickable->property("contentHeight").toReal() - flickable->height();
    ASSERT_GT(end, 10000) << "the text is many screens long";
    for (const qreal at : {0.0, end / 2, end, 0.0}) {
        SCOPED_TRACE(at);
        flickable->setProperty("contentY", at);
        EXPECT_TRUE(waitUntil([&] { return inkedPixels(fixture) > 500; })) << "text is drawn there";
    }
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
}

// A long selection typed over, deleted, cut or pasted over, as the user does it with the keys,
// is one step of undo: Ctrl+Z puts the whole selection back (a piece a turn, the editor taking no
// typing meanwhile) with its misspelt words marked, Ctrl+Shift+Z does the edit again, and the
// history before the edit stays. Each row: what it does to the selection of paragraphs 100 to
// 1100, and the text that replaces it.
TEST(MacRichTextEditor, ALongEditIsUndoneAndRedoneWhole)
{
    const QString text = longText(1200);
    const QString longPaste = longText(900).replace(QStringLiteral("Recieve"), QStringLiteral("Pasted"));
    const struct {
        const char* name;
        std::function<void(EditorFixture&)> act;
        QString replacement;
    } cases[] = {
        {"a word typed over it", [](EditorFixture& f) { f.type(QStringLiteral("word")); }, QStringLiteral("word")},
        {"Return typed over it", [](EditorFixture& f) { f.key(Qt::Key_Return); }, QStringLiteral("\n")},
        {"Backspace", [](EditorFixture& f) { f.key(Qt::Key_Backspace); }, QString()},
        {"Delete", [](EditorFixture& f) { f.key(Qt::Key_Delete); }, QString()},
        {"cut", [](EditorFixture& f) { f.key(Qt::Key_X, Qt::ControlModifier); }, QString()},
        {"a short text pasted over it",
         [](EditorFixture& f) {
             QGuiApplication::clipboard()->setText(QStringLiteral("short"));
             f.key(Qt::Key_V, Qt::ControlModifier);
         },
         QStringLiteral("short")},
        {"a long text pasted over it",
         [&](EditorFixture& f) {
             QGuiApplication::clipboard()->setText(longPaste);
             f.key(Qt::Key_V, Qt::ControlModifier);
         },
         longPaste},
    };
    const int from = int(text.indexOf(QStringLiteral("Recieve item 100 ")));
    const int to = int(text.indexOf(QStringLiteral("Recieve item 1100 ")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EditorFixture fixture(text);
        ASSERT_TRUE(fixture.model);
        ASSERT_TRUE(fixture.waitForSpelling());
        ASSERT_TRUE(waitUntil([&] { return shows(fixture, text); }, 60000));
        // An edit before the long one, which its undoing leaves alone.
        fixture.area->setProperty("cursorPosition", 0);
        fixture.type(QStringLiteral("Ab "));
        const QString before = QStringLiteral("Ab ") + text;
        ASSERT_TRUE(waitUntil([&] { return shows(fixture, before); }));
        const int start = from + 3;
        const int stop = to + 3;
        QMetaObject::invokeMethod(fixture.area, "select", Q_ARG(int, start), Q_ARG(int, stop));
        const QString selected = before.mid(start, stop - start);
        c.act(fixture);
        const QString edited = QString(before).replace(start, stop - start, c.replacement);
        ASSERT_TRUE(waitUntil([&] { return shows(fixture, edited); }, 60000));
        if (QByteArray(c.name) == "cut")
            EXPECT_EQ(QGuiApplication::clipboard()->text(), selected);

        fixture.keyAlone(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(fixture.model->isLoading()) << "the selection comes back a piece a turn";
        EXPECT_TRUE(fixture.area->property("readOnly").toBool()) << "taking no typing meanwhile";
        ASSERT_TRUE(waitUntil([&] { return shows(fixture, before); }, 60000)) << "one Ctrl+Z puts it all back";
        EXPECT_EQ(fixture.area->property("cursorPosition").toInt(), stop) << "the caret after what came back";
        // The words that came back are checked again where the editor shows them.
        const int misspelt = int(before.indexOf(QStringLiteral("Recieve item 1000 ")));
        QMetaObject::invokeMethod(fixture.area, "select", Q_ARG(int, misspelt), Q_ARG(int, misspelt));
        EXPECT_TRUE(waitUntil([&] { return fixture.isUnderlinedInRed(misspelt, misspelt + 7); })) << "marked again";

        fixture.area->forceActiveFocus();
        fixture.key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_TRUE(waitUntil([&] { return shows(fixture, edited); }, 60000)) << "redone whole";
        fixture.key(Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(waitUntil([&] { return shows(fixture, before); }, 60000)) << "undone whole again";
        fixture.key(Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(waitUntil([&] { return shows(fixture, text); })) << "then the edit before it";
        // An edit made now leaves nothing to redo.
        fixture.type(QStringLiteral("x"));
        ASSERT_TRUE(waitUntil([&] { return fixture.text().size() == text.size() + 1; }));
        const QString now = fixture.text();
        fixture.key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        // A redo would bring pieces back over the next turns: none comes within a second.
        EXPECT_FALSE(waitUntil([&] { return !shows(fixture, now); }, 1000));
    }
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
}

// The steps of a long edit, undone and redone one at a time by whoever asks, show a whole text at
// every step, and a step of an edit made after an undo replaces the steps undone.
TEST(TextPieceStep, EveryStepOfALongEditLeavesAWholeText)
{
    QTextDocument document;
    document.setPlainText(QStringLiteral("alpha beta gamma delta"));
    QList<std::pair<quint64, bool>> told;
    const auto observer = [&](const TextPieceStep& step, bool undone) { told.append({step.edit(), undone}); };
    // "beta gamma " taken out as two pieces, the later one first; then a line put in as two
    // pieces, with a carriage return and line feed that the document holds as one paragraph break.
    TextPieceStep::apply(document, new TextPieceStep(document, TextPieceStep::Change::removal, 11, QStringLiteral("gamma "), 1,
                                                     TextPieceStep::Place::first, observer));
    TextPieceStep::apply(document, new TextPieceStep(document, TextPieceStep::Change::removal, 6, QStringLiteral("beta "), 1,
                                                     TextPieceStep::Place::last, observer));
    EXPECT_EQ(document.toPlainText(), QStringLiteral("alpha delta"));
    TextPieceStep::apply(document, new TextPieceStep(document, TextPieceStep::Change::insertion, 6, QStringLiteral("one\r\n"), 2,
                                                     TextPieceStep::Place::first, observer));
    TextPieceStep::apply(document, new TextPieceStep(document, TextPieceStep::Change::insertion, 10, QStringLiteral("two "), 2,
                                                     TextPieceStep::Place::last, observer));
    const QString done = QStringLiteral("alpha one\ntwo delta");
    EXPECT_EQ(document.toPlainText(), done);
    const QStringList undoneTexts{QStringLiteral("alpha one\ndelta"), QStringLiteral("alpha delta"),
                                  QStringLiteral("alpha beta delta"), QStringLiteral("alpha beta gamma delta")};
    told.clear();
    for (const QString& expected : undoneTexts) {
        document.undo();
        EXPECT_EQ(document.toPlainText(), expected);
    }
    EXPECT_FALSE(document.isUndoAvailable());
    EXPECT_EQ(told, (QList<std::pair<quint64, bool>>{{2, true}, {2, true}, {1, true}, {1, true}}));
    for (qsizetype i = undoneTexts.size() - 2; i >= 0; --i) {
        document.redo();
        EXPECT_EQ(document.toPlainText(), undoneTexts.at(i));
    }
    document.redo();
    EXPECT_EQ(document.toPlainText(), done);

    // Half undone, then a new edit: the undone steps go, the rest undo as before.
    document.undo();
    document.undo();
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("!"));
    EXPECT_FALSE(document.isRedoAvailable());
    EXPECT_EQ(document.toPlainText(), QStringLiteral("alpha delta!"));
    document.undo();
    document.undo();
    document.undo();
    EXPECT_EQ(document.toPlainText(), QStringLiteral("alpha beta gamma delta"));
}

// An editor going leaves the text of a document that stays as it was, and takes its marks off
// it by the next turn; an editor taking the document then marks it anew.
TEST(MacRichTextEditor, AnEditorGoingLeavesTheDocumentItTookUnmarked)
{
    QmlFixture qml(400, 200);
    std::unique_ptr<QQuickItem> edit(qml.load("import QtQuick", "TextEdit { width: 380; text: \"We recieve the letter.\" }"));
    ASSERT_TRUE(edit);
    qml.show();
    auto* quickDocument = edit->property("textDocument").value<QQuickTextDocument*>();
    QTextDocument* document = quickDocument->textDocument();
    ASSERT_TRUE(waitUntil([] { return SpellingService::shared().isReady(); }, 10000));
    const auto marked = [&] {
        QCoreApplication::processEvents();
        for (const QTextLayout::FormatRange& range : document->firstBlock().layout()->formats())
            if (range.format.boolProperty(QTextFormat::UserProperty + 1))
                return true;
        return false;
    };
    auto model = std::make_unique<MacRichTextEditorModel>();
    model->setTextDocument(quickDocument);
    ASSERT_TRUE(waitUntil(marked)) << "the misspelt word is marked";
    model.reset();
    EXPECT_EQ(document->toPlainText(), QStringLiteral("We recieve the letter."));
    EXPECT_TRUE(waitUntil([&] { return !marked(); })) << "no mark left by the editor that went";

    MacRichTextEditorModel next;
    next.setTextDocument(quickDocument);
    EXPECT_TRUE(waitUntil(marked)) << "marked again by the editor that took it";
    EXPECT_TRUE(next.isMisspeltAt(5));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
}

namespace {

// Whether the paragraph carries the highlighter's mark of a misspelt word.
bool isMarkedMisspelt(const QTextBlock& block)
{
    const QList<QTextLayout::FormatRange> formats = block.layout()->formats();
    return std::any_of(formats.begin(), formats.end(),
                       [](const QTextLayout::FormatRange& range) { return range.format.property(QTextFormat::UserProperty + 1).toBool(); });
}

}  // namespace

// A word added to the dictionary (or the dictionary coming) marks a long note's paragraphs again
// a few milliseconds a turn from the first, not all in one turn, and reaches the last.
TEST(MacRichTextEditor, ALongNoteIsMarkedAgainAPartATurnWhenTheDictionaryChanges)
{
    QStringList paragraphs;
    for (int i = 0; i < 6000; ++i)
        paragraphs.append(QStringLiteral("Zorqvex said item %1 of the minutes is due by Friday.").arg(i));
    const QString text = paragraphs.join(u'\n');
    EditorFixture fixture(text);
    ASSERT_TRUE(fixture.model);
    ASSERT_TRUE(fixture.waitForSpelling());
    ASSERT_TRUE(waitUntil([&] { return shows(fixture, text); }, 60000));
    QTextDocument* document = fixture.document();
    const QTextBlock first = document->firstBlock();
    const QTextBlock last = document->lastBlock();
    // 6,000 paragraphs marked a part a turn: on a loaded machine the turns come slowly.
    ASSERT_TRUE(waitUntil([&] { return isMarkedMisspelt(first) && isMarkedMisspelt(last); }, 180000));

    SpellingService::shared().addToDictionary(QStringLiteral("Zorqvex"));
    EXPECT_FALSE(isMarkedMisspelt(first)) << "the first part is marked again at once";
    EXPECT_TRUE(isMarkedMisspelt(last)) << "the rest waits for later turns";
    EXPECT_TRUE(waitUntil([&] { return !isMarkedMisspelt(last); }, 180000));
    EXPECT_EQ(fixture.text(), text);
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
}

namespace {

// One line of `length` characters: words (no two alike: a word and its number), or letters with
// no space at all.
QString longLine(qsizetype length, bool withSpaces)
{
    static const char* const words[] = {"budget", "review", "launch", "customer", "contract", "roadmap", "the", "and", "quarter"};
    QString line;
    for (int i = 0; line.size() < length; ++i)
        line += withSpaces ? QString::fromLatin1(words[i % std::size(words)]) + QString::number(i) + u' ' : QString(QChar(u'a' + i % 26));
    return line.left(length);
}

// The paragraphs of the editor's document, with whether each goes on with the line before it.
QList<std::pair<QString, bool>> paragraphs(const EditorFixture& fixture)
{
    QList<std::pair<QString, bool>> found;
    for (QTextBlock block = fixture.document()->begin(); block.isValid(); block = block.next())
        found.append({block.text(), continuesLine(block)});
    return found;
}

// The first paragraph that goes on with the line before it.
QTextBlock firstContinuation(const EditorFixture& fixture)
{
    for (QTextBlock block = fixture.document()->begin(); block.isValid(); block = block.next())
        if (continuesLine(block))
            return block;
    return {};
}

}  // namespace

// A line of tens of thousands of characters, pasted or set as the note's text, is kept in
// paragraphs of a bounded layout (a break after a word where it has words), and the editor's text
// is the line itself: laid out as one paragraph, each piece of a line of megabytes took seconds.
TEST(MacRichTextEditor, ALongLineIsKeptInShortParagraphsAndWrittenBackWhole)
{
    const struct {
        const char* name;
        QString text;
    } cases[] = {
        {"words", longLine(40'000, true)},
        {"no space", longLine(40'000, false)},
        {"a short line, a long one and a short one", QStringLiteral("First line\n") + longLine(30'000, true) + QStringLiteral("\nLast")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool pasted : {true, false}) {
            SCOPED_TRACE(pasted ? "pasted" : "set");
            EditorFixture fixture(pasted ? QString() : c.text);
            ASSERT_TRUE(fixture.model);
            if (pasted) {
                QGuiApplication::clipboard()->setText(c.text);
                fixture.key(Qt::Key_V, Qt::ControlModifier);
            }
            ASSERT_TRUE(waitUntil([&] { return !fixture.model->isLoading() && fixture.model->text() == c.text; }, 60000));
            EXPECT_TRUE(fixture.text() == c.text) << "the whole line is the editor's text";
            const auto kept = paragraphs(fixture);
            EXPECT_GT(kept.size(), c.text.count(u'\n') + 5);
            for (qsizetype i = 0; i < kept.size(); ++i) {
                EXPECT_LE(Text::layoutCost(kept[i].first), softLineCost) << i;
                // A paragraph that a line goes on from ends after a word, where the line has words.
                if (i + 1 < kept.size() && kept[i + 1].second && c.text.contains(u' '))
                    EXPECT_TRUE(kept[i].first.endsWith(u' ')) << i;
            }
            EXPECT_FALSE(kept.first().second);
            if (pasted) {
                fixture.key(Qt::Key_Z, Qt::ControlModifier);
                ASSERT_TRUE(waitUntil([&] { return !fixture.model->isLoading() && fixture.text().isEmpty(); }, 60000));
                fixture.key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
                ASSERT_TRUE(waitUntil([&] { return !fixture.model->isLoading() && fixture.text() == c.text; }, 60000))
                    << "redone with its paragraphs";
                EXPECT_TRUE(paragraphs(fixture) == kept);
            }
        }
    }
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
}

// Keys at a break between the paragraphs of a long line edit the line as written: Backspace and
// Delete take the character before and after the break, Return starts one line there (the text
// says so at once), copy and cut give what the selection holds of the line, a selection from the
// line's start deleted leaves the line break before it, and the find bar finds a match across
// the break. Each is undone with Ctrl+Z.
TEST(MacRichTextEditor, KeysAtALongLinesParagraphBreaksEditTheLineAsWritten)
{
    const QString line = QStringLiteral("Intro\n") + longLine(6'000, true) + QStringLiteral("\nSecond line");
    EditorFixture fixture(line);
    ASSERT_TRUE(fixture.model);
    ASSERT_TRUE(waitUntil([&] { return !fixture.model->isLoading() && fixture.model->text() == line; }, 60000));
    const QTextBlock continuation = firstContinuation(fixture);
    ASSERT_TRUE(continuation.isValid());
    const int breakAt = continuation.position();  // in the document, just after the break
    const int offset = breakAt - 1;               // in the text
    const auto undone = [&] {
        fixture.key(Qt::Key_Z, Qt::ControlModifier);
        return waitUntil([&] { return !fixture.model->isLoading() && fixture.text() == line; });
    };
    const auto caretAt = [&](int position) {
        QMetaObject::invokeMethod(fixture.area, "select", Q_ARG(int, position), Q_ARG(int, position));
    };

    caretAt(breakAt);
    fixture.key(Qt::Key_Backspace);
    EXPECT_EQ(fixture.text().toStdString(), QString(line).remove(offset - 1, 1).toStdString());
    ASSERT_TRUE(undone());

    caretAt(breakAt - 1);
    fixture.key(Qt::Key_Delete);
    EXPECT_EQ(fixture.text().toStdString(), QString(line).remove(offset, 1).toStdString());
    ASSERT_TRUE(undone());

    // Return within the paragraph that goes on with the line, and at its start.
    for (const int at : {breakAt + 4, breakAt}) {
        SCOPED_TRACE(at);
        caretAt(at);
        fixture.keyAlone(Qt::Key_Return, Qt::NoModifier);
        const QString split = QString(line).insert(at - 1, u'\n');
        EXPECT_EQ(fixture.text().toStdString(), split.toStdString()) << "written back as one line break, at once";
        QCoreApplication::processEvents();
        EXPECT_EQ(fixture.text().toStdString(), split.toStdString());
        fixture.type(QStringLiteral("x"));
        EXPECT_EQ(fixture.text().toStdString(), QString(split).insert(at, u'x').toStdString());
        fixture.key(Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(undone());
    }

    // A selection across the break.
    QMetaObject::invokeMethod(fixture.area, "select", Q_ARG(int, breakAt - 5), Q_ARG(int, breakAt + 5));
    fixture.key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), line.mid(offset - 4, 9).toStdString());
    QGuiApplication::clipboard()->clear();
    fixture.key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), line.mid(offset - 4, 9).toStdString());
    EXPECT_EQ(fixture.text().toStdString(), QString(line).remove(offset - 4, 9).toStdString());
    ASSERT_TRUE(undone());

    // From the start of the long line into its second paragraph.
    QMetaObject::invokeMethod(fixture.area, "select", Q_ARG(int, 6), Q_ARG(int, breakAt + 3));
    fixture.key(Qt::Key_Backspace);
    EXPECT_EQ(fixture.text().toStdString(), QString(line).remove(6, breakAt + 2 - 6).toStdString());
    ASSERT_TRUE(undone());

    // The words on both sides of the break, found as one match and selected whole.
    const QString across = line.mid(offset - 8, 14);
    ASSERT_EQ(line.count(across), 1);
    fixture.model->showFindBar();
    fixture.model->setFindText(across);
    EXPECT_EQ(fixture.model->matchCount(), 1);
    fixture.model->findNext(0);
    QTextCursor selected(fixture.document());
    selected.setPosition(fixture.selectionStart());
    selected.setPosition(fixture.selectionEnd(), QTextCursor::KeepAnchor);
    EXPECT_EQ(selected.selectedText().remove(softLineBreak).toStdString(), across.toStdString());
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
}
