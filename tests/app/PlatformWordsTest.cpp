// Every text the application can show, write into a file or log must be true on this desktop:
// no macOS, Finder, System Settings, Cmd, iCloud, Apple Calendar, Core Audio… and none of the
// internal names of its design (MLXService, Tarvel, Lumora, SwiftData, Parlwise).
//
// The test reads the string literals of every QML, C++ source and header file under src/ —
// the texts, not the names: identifiers such as `macNewMeeting`, settings keys such as
// "hasCompletedMacOnboarding" and symbol names such as "icloud.fill" are not matched by the
// words below, which are whole words in their own case. Adjacent C++ literals ("a " "b") are read
// as one text. A literal that is right as it is (a stored folder name, an error domain) goes
// into `allowed` with its reason.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

struct Literal {
    int line = 0;
    QString text;
};

struct Word {
    const char* pattern;
    const char* says;  // what is true here instead, for the failure message
};

const Word words[] = {
    {R"(\bmacOS\b|\bOS X\b)", "Linux, the desktop"},
    {R"(\bMacs?\b|MacBook|\bMac mini\b)", "this computer, a laptop"},
    {R"(\bApple\b|\bApple's\b)", "what really serves here (ICS files, vCard files, PocketSphinx…)"},
    {R"(\biCloud\b|CloudKit|Apple ID)", "the local store"},
    {R"(NLEmbedding|NaturalLanguage|PDFKit|Core ?ML\b|SF Symbols?)", "what serves here (the sentence embedder, poppler…)"},
    {R"(\bFinder\b)", "the file manager"},
    {R"(System Settings|System Preferences|x-apple)", "the desktop's settings or Tanvo's own Settings window"},
    {R"(\bCmd\b|⌘|⌥|Command-[A-Z]|Option-[A-Z])", "Ctrl, Alt"},
    {R"((?i)\bdock\b|\bmenu[ -]bar\b)", "the tray"},
    {R"(Core ?Audio|ScreenCaptureKit|SCStream|AVFoundation|EventKit|\bTCC\b|VoiceProcessingIO|\bVPIO\b)",
     "the sound server, its monitor sources, the echo canceller, ICS files"},
    {R"(iPhone|iPad|AirPods)", "small machines, Bluetooth headsets"},
    {R"(Reminders app)", "the reminders folder"},
    {R"((?i)keychain)", "the keyring"},
    {R"(\bGPU\b|\bMetal\b)", "the processor (the built-in engine runs on the CPU)"},
    {R"(MLXService|Tarvel|Lumora|SwiftData|SwiftUI|AppKit|\bParlwise\b)", "an internal name: say what it does"},
};

// (path under src/, literal) pairs that are right as they are.
const struct {
    const char* file;
    const char* literal;
    const char* reason;
} allowed[] = {
    {"ai/MLXService.cpp", "MLXService", "the error domain of the model service, never shown"},
    {"analysis/ModelAnswer.cpp", "MLXService", "the same error domain"},
    {"platform/PrivateFiles.cpp", "/Parlwise", "the folder existing indexed documents are stored in"},
    {"integrations/search/MacPDFIndexService.cpp", "/Parlwise/IndexedPDFs", "the stored documents' folder"},
    {"store/DataControllerErase.cpp", "/Parlwise/IndexedPDFs", "erasing removes that folder"},
    {"store/DataController.h", "iCloud.com.zq.dremo.parlwise", "the cloud container's identifier, never shown"},
};

bool isAllowed(const QString& file, const QString& literal)
{
    for (const auto& entry : allowed)
        if (file == QLatin1String(entry.file) && literal == QLatin1String(entry.literal))
            return true;
    return false;
}

int lineAt(const QString& text, qsizetype position)
{
    return int(QStringView(text).left(position).count(u'\n')) + 1;
}

qsizetype skipPast(const QString& text, qsizetype from, const QString& end)
{
    const qsizetype found = text.indexOf(end, from);
    return found < 0 ? text.size() : found + end.size();
}

// The body of a quoted literal starting at `open` (the quote); `end` is set past the closing quote.
QString quoted(const QString& text, qsizetype open, qsizetype& end)
{
    const QChar quote = text[open];
    QString body;
    qsizetype i = open + 1;
    while (i < text.size() && text[i] != quote) {
        if (text[i] == u'\\' && i + 1 < text.size()) {
            body += text.mid(i, 2);
            i += 2;
            continue;
        }
        body += text[i++];
    }
    end = i + 1;
    return body;
}

bool startsLine(const QString& text, qsizetype at, QLatin1String word)
{
    qsizetype start = at;
    while (start > 0 && (text[start - 1] == u' ' || text[start - 1] == u'\t'))
        --start;
    return (start == 0 || text[start - 1] == u'\n') && QStringView(text).mid(at).startsWith(word);
}

enum class Language { cpp, qml };

// The string literals of a C++ or QML text, outside comments, #include and import lines.
QList<Literal> literals(const QString& text, Language language)
{
    const bool cpp = language == Language::cpp;
    QList<Literal> found;
    qsizetype lastEnd = -1;  // where the previous C++ literal ended, to join adjacent ones
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (QStringView(text).mid(i, 2) == QLatin1String("//")
            || startsLine(text, i, cpp ? QLatin1String("#include") : QLatin1String("import "))) {
            i = skipPast(text, i, QStringLiteral("\n")) - 1;
            continue;
        }
        if (QStringView(text).mid(i, 2) == QLatin1String("/*")) {
            i = skipPast(text, i + 2, QStringLiteral("*/"));
            continue;
        }
        if (cpp && c == u'\'') {
            // A digit separator (1'000) or a character literal.
            const QChar before = i > 0 ? text[i - 1] : QChar();
            if (before.isLetterOrNumber() && before != u'u' && before != u'U' && before != u'L' && before != u'8') {
                ++i;
                continue;
            }
            qsizetype end = 0;
            quoted(text, i, end);
            i = end;
            continue;
        }
        if (c == u'"' || (!cpp && (c == u'\'' || c == u'`'))) {
            qsizetype end = 0;
            QString body;
            if (cpp && i > 0 && text[i - 1] == u'R') {
                const qsizetype paren = text.indexOf(u'(', i);
                const QString closing = u')' + text.mid(i + 1, paren - i - 1) + u'"';
                const qsizetype close = text.indexOf(closing, paren);
                body = text.mid(paren + 1, close - paren - 1);
                end = close + closing.size();
            } else {
                body = quoted(text, i, end);
            }
            // C++ joins literals with only white space (and a prefix such as u8) between them.
            qsizetype start = i;
            while (start > 0 && text[start - 1].isLetterOrNumber())
                --start;
            if (cpp && lastEnd >= 0 && !found.isEmpty() && QStringView(text).mid(lastEnd, start - lastEnd).trimmed().isEmpty())
                found.last().text += body;
            else
                found.append({lineAt(text, i), body});
            lastEnd = end;
            i = end;
            continue;
        }
        ++i;
    }
    return found;
}

QString sourceFolder()
{
    return qEnvironmentVariable("TANVO_SOURCE_DIR") + QStringLiteral("/src");
}

}  // namespace

TEST(PlatformWords, TheReaderFindsTheTextsAndNotTheNames)
{
    // The reader itself, on a small fixture of each language: "line:text" of each literal.
    const struct {
        Language language;
        const char* source;
        QStringList texts;
    } cases[] = {
        {Language::cpp,
         "#include \"macOS/Header.h\"\n"
         "// Opens Finder\n"
         "static constexpr auto key = \"hasCompletedMacOnboarding\";\n"
         "QString t = QStringLiteral(\"Open \" \"System Settings\"); int n = 1'000; char q = '\"';\n"
         "auto raw = R\"x(Core Audio \"tap\")x\";\n",
         {"3:hasCompletedMacOnboarding", "4:Open System Settings", "5:Core Audio \"tap\""}},
        {Language::qml,
         "import QtQuick\n"
         "Text { objectName: \"menuBar\" // the menu bar\n"
         "  text: 'Show in ' + \"menu bar\" }\n",
         {"2:menuBar", "3:Show in ", "3:menu bar"}},
    };
    for (const auto& c : cases) {
        QStringList texts;
        for (const Literal& literal : literals(QString::fromUtf8(c.source), c.language))
            texts << QString::number(literal.line) + u':' + literal.text;
        EXPECT_EQ(texts, c.texts);
    }
}

TEST(PlatformWords, NoTextInTheSourcesNamesAnotherPlatformOrAnInternalName)
{
    const QString root = sourceFolder();
    ASSERT_TRUE(QDir(root).exists()) << root.toStdString();
    QList<QRegularExpression> patterns;
    for (const Word& word : words)
        patterns.append(QRegularExpression(QString::fromUtf8(word.pattern)));

    QStringList found;
    int files = 0;
    QDirIterator it(root, {QStringLiteral("*.qml"), QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        const QString relative = QDir(root).relativeFilePath(path);
        const QList<Literal> texts = literals(text, path.endsWith(QLatin1String(".qml")) ? Language::qml : Language::cpp);
        ++files;
        for (const Literal& literal : texts) {
            if (isAllowed(relative, literal.text))
                continue;
            for (qsizetype w = 0; w < patterns.size(); ++w) {
                const QRegularExpressionMatch match = patterns[w].match(literal.text);
                if (match.hasMatch())
                    found << QStringLiteral("%1:%2: \"%3\" in \"%4\" (say: %5)")
                                 .arg(relative)
                                 .arg(literal.line)
                                 .arg(match.captured(), literal.text.left(160), QString::fromUtf8(words[w].says));
            }
        }
    }
    EXPECT_GT(files, 500) << "the sources were not found under " << root.toStdString();
    EXPECT_TRUE(found.isEmpty()) << found.size() << " texts:\n" << found.join(u'\n').toStdString();
}
