// A long note in the writing surface of notes (its QML view laid out and drawn offscreen, with
// the installed spelling dictionary): 48,000 words (about 380 KB) in paragraphs of 20 to 120
// words, some of them misspelt. Prints the longest main-thread stall (goal: at most 100 ms),
// measured as the longest gap between the turns of a 1 ms timer, and how long until the whole
// text was laid out, for: opening an empty note (what the editor and its window cost anyway);
// opening the note; typing a character in its middle and undoing that; replacing the whole
// text by a word (Ctrl+A, the word typed), undoing that (Ctrl+Z, the whole text back) and
// redoing it (Ctrl+Shift+Z); leaving the note (the editor goes, as when another note or section
// is chosen); and pasting it into an empty note (Ctrl+V), undone. Then a line of 5 MB with no
// line break pasted into an empty note, once as words and once with no space at all: the paste,
// a character typed at its end, and the note opened again with that line.
//
// `--quick` makes the note and the line a tenth as long (the test suite runs it that way, so that
// the benchmark keeps working).
#include "StallBench.h"

#include "views/shared/MacRichTextEditorModel.h"
#include "views/shared/SpellingService.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)

using namespace tanvo;
using namespace tanvo::bench;

namespace {

QString longNote(int words)
{
    // Seven letters a word on average, as in a written note; two of them misspelt.
    static const char* const vocabulary[] = {"the", "engineering", "reviewed", "budget", "launch", "schedule", "and",
                                             "agreed", "to", "follow", "customers", "about", "contracts", "following",
                                             "quarter", "hiring", "roadmap", "teh", "recieve", "decisions", "owners",
                                             "Friday", "announcement", "checklist"};
    QRandomGenerator random(7);
    QString text;
    int inParagraph = 0;
    int paragraphLength = 20 + int(random.bounded(100));
    for (int i = 0; i < words; ++i) {
        text += QLatin1String(vocabulary[random.bounded(int(std::size(vocabulary)))]);
        if (++inParagraph == paragraphLength) {
            text += QStringLiteral(".\n");
            inParagraph = 0;
            paragraphLength = 20 + int(random.bounded(100));
        } else {
            text += u' ';
        }
    }
    return text;
}

QQuickItem* findItem(QQuickItem* root, const char* name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == QLatin1String(name))
        return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = findItem(child, name))
            return found;
    return nullptr;
}

struct Editor {
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QQuickItem> view;
    QQuickItem* area = nullptr;

    QTextDocument* document() const { return area->property("textDocument").value<QQuickTextDocument*>()->textDocument(); }
    QString text() const { return view->property("text").toString(); }
    MacRichTextEditorModel* model() const { return view->property("model").value<MacRichTextEditorModel*>(); }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QCoreApplication::sendEvent(window.get(), &press);
        QCoreApplication::sendEvent(window.get(), &release);
    }
};

Editor openEditor(QQmlEngine& engine, const QString& text)
{
    Editor editor;
    editor.window = std::make_unique<QQuickWindow>();
    editor.window->resize(720, 760);
    QQmlComponent component(&engine);
    component.setData("import Tanvo.Views\nMacRichTextEditor {}", QUrl(QStringLiteral("qrc:/bench/NoteEditor.qml")));
    editor.view.reset(qobject_cast<QQuickItem*>(component.beginCreate(engine.rootContext())));
    if (!editor.view) {
        std::printf("the editor did not load: %s\n", qPrintable(component.errorString()));
        std::exit(1);
    }
    editor.view->setProperty("text", text);
    component.completeCreate();
    editor.view->setParentItem(editor.window->contentItem());
    editor.view->setSize(QSizeF(720, 760));
    editor.area = findItem(editor.view.get(), "editorArea");
    editor.window->show();
    editor.area->forceActiveFocus();
    return editor;
}

// Whether the whole text is in the editor and laid out.
bool settled(const Editor& editor, const QString& text)
{
    QTextDocument* document = editor.document();
    return editor.text() == text && !editor.model()->isLoading() && document->characterCount() >= text.size() + 1
           && document->lastBlock().layout() && document->lastBlock().layout()->lineCount() > 0;
}

// One line of about `bytes` characters: the note's words, or letters with no space at all.
QString longLine(qsizetype bytes, bool withSpaces)
{
    if (withSpaces) {
        QString line;
        while (line.size() < bytes)
            line += longNote(4000).replace(u'\n', u' ') + u' ';
        return line;
    }
    QRandomGenerator random(11);
    QString line;
    line.reserve(bytes);
    while (line.size() < bytes)
        line += QChar(u'a' + random.bounded(26));
    return line;
}

void report(const char* what, qint64 stall, qint64 milliseconds, bool done)
{
    std::printf("%-40s %11lld ms %11lld ms%s\n", what, stall, milliseconds, done ? "" : "  [the text did not arrive whole]");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    QTemporaryDir home;
    usePrivateHome(home.path());
    QApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tanvo"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    SpellingService::shared().load();
    runUntil([] { return SpellingService::shared().isReady(); }, 20000);

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    StallMonitor monitor;
    const int words = quick ? 4800 : 48000;
    const QString note = longNote(words);
    std::printf("a note of %d words (%lld KB), spelling %s\n", words, qint64(note.toUtf8().size() / 1024),
                SpellingService::shared().isReady() ? "on" : "not loaded");
    std::printf("%-40s %14s %14s\n", "", "longest stall", "whole in");
    int exitCode = 0;
    const auto measure = [&](const char* what, const std::function<void()>& act, const std::function<bool()>& done) {
        QElapsedTimer clock;
        clock.start();
        monitor.start();
        act();
        const bool ok = runUntil(done, 120000);

        const qint64 elapsed = clock.elapsed();
        runFor(300);
        report(what, monitor.stop(), elapsed, ok);
        if (!ok)
            exitCode = 1;
    };
    {
        // What making the editor and its window costs whatever the text (twice: the first time
        // loads the QML types).
        for (const char* what : {"opening an empty note (first time)", "opening an empty note"}) {
            std::unique_ptr<Editor> editor;
            measure(what, [&] { editor = std::make_unique<Editor>(openEditor(engine, QString())); },
                    [&] { return settled(*editor, QString()); });
        }
    }
    {
        std::unique_ptr<Editor> editor;
        measure("opening the note", [&] { editor = std::make_unique<Editor>(openEditor(engine, note)); },
                [&] { return settled(*editor, note); });
        // A word typed in the middle of the text, and undone.
        const int middle = int(note.indexOf(u' ', note.size() / 2));
        editor->area->setProperty("cursorPosition", middle);
        runFor(200);
        QString typed = note;
        typed.insert(middle, QStringLiteral("x"));
        measure("typing a character in its middle", [&] { editor->key(Qt::Key_X, Qt::NoModifier, QStringLiteral("x")); },
                [&] { return settled(*editor, typed); });
        measure("undoing it", [&] { editor->key(Qt::Key_Z, Qt::ControlModifier); }, [&] { return settled(*editor, note); });
        // The whole text replaced by a word typed over it, undone and redone.
        measure("selecting all of it (Ctrl+A)", [&] { editor->key(Qt::Key_A, Qt::ControlModifier); },
                [&] { return editor->area->property("selectedText").toString().size() == note.size(); });
        measure("typing a word over all of it", [&] {
            for (const char c : {'w', 'o', 'r', 'd'})
                editor->key(Qt::Key_A + (c - 'a'), Qt::NoModifier, QString(QChar(c)));
        }, [&] { return settled(*editor, QStringLiteral("word")); });
        measure("undoing that (the whole text back)", [&] { editor->key(Qt::Key_Z, Qt::ControlModifier); },
                [&] { return settled(*editor, note); });
        measure("redoing it", [&] { editor->key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); },
                [&] { return settled(*editor, QStringLiteral("word")); });
        measure("undoing it again", [&] { editor->key(Qt::Key_Z, Qt::ControlModifier); }, [&] { return settled(*editor, note); });
        // Leaving the note: the editor and its window go.
        measure("leaving the note (the editor goes)", [&] { editor.reset(); }, [] { return true; });
    }
    {
        Editor editor = openEditor(engine, QString());
        runFor(300);
        QGuiApplication::clipboard()->setText(note);
        measure("pasting it into an empty note", [&] { editor.key(Qt::Key_V, Qt::ControlModifier); },
                [&] { return settled(editor, note); });
        measure("undoing the paste", [&] { editor.key(Qt::Key_Z, Qt::ControlModifier); }, [&] { return settled(editor, QString()); });
    }
    for (const bool withSpaces : {true, false}) {
        const QString line = longLine(quick ? 500'000 : 5'000'000, withSpaces);
        std::printf("a line of %lld KB, %s\n", qint64(line.size() / 1024), withSpaces ? "words" : "no space");
        QString typed = line + u'x';
        {
            auto editor = std::make_unique<Editor>(openEditor(engine, QString()));
            runFor(300);
            QGuiApplication::clipboard()->setText(line);
            measure("  pasting it into an empty note", [&] { editor->key(Qt::Key_V, Qt::ControlModifier); },
                    [&] { return settled(*editor, line); });
            editor->key(Qt::Key_End, Qt::ControlModifier);
            runFor(200);
            measure("  typing a character at its end", [&] { editor->key(Qt::Key_X, Qt::NoModifier, QStringLiteral("x")); },
                    [&] { return settled(*editor, typed); });
            measure("  leaving the note (the editor goes)", [&] { editor.reset(); }, [] { return true; });
        }
        std::unique_ptr<Editor> editor;
        measure("  opening the note again", [&] { editor = std::make_unique<Editor>(openEditor(engine, typed)); },
                [&] { return settled(*editor, typed); });
        measure("  leaving it", [&] { editor.reset(); }, [] { return true; });
    }
    std::printf("(goal: every stall <= 100 ms)\n");
    return exitCode;
}
