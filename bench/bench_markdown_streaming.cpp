// A streamed 4,000-word Markdown answer (headings, paragraphs with emphasis, links and inline
// code, nested lists, task items, quotes, tables and code blocks) appended piece by piece, as a
// chat's live bubble receives it: the time per appended piece (goal: at most 2 ms) spent in the
// bubble's block model alone (cmark-gfm on the unfinished end, rows changed in place), and in
// the whole bubble (the QML Markdown view relaying out the changed blocks, offscreen), against
// parsing the whole text on every piece. Prints the median, p95 and worst of each.
//
// `--quick` streams a quarter of the answer (the test suite runs it that way, so that it keeps
// working).
#include "platform/UserDefaults.h"
#include "views/shared/MarkdownBlockModel.h"
#include "views/shared/MarkdownBlocks.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <map>
#include <vector>

Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)

using namespace tanvo;
using Clock = std::chrono::steady_clock;

namespace {

const char* const vocabulary[] = {
    "budget", "review", "launch", "customer", "invoice", "contract", "design", "release", "security", "audit",
    "database", "server", "costs", "hiring", "candidate", "roadmap", "milestone", "deadline", "marketing", "sales",
    "forecast", "quarter", "revenue", "team", "agenda", "decision", "risk", "owner", "follow", "schedule",
    "the", "we", "will", "need", "to", "and", "for", "next", "week", "after", "agreed", "discussed", "about",
};

struct Writer {
    std::mt19937 random{7};
    QString text;
    int words = 0;

    QString word()
    {
        std::uniform_int_distribution<size_t> pick(0, std::size(vocabulary) - 1);
        ++words;
        return QString::fromLatin1(vocabulary[pick(random)]);
    }
    QString sentence(int count)
    {
        QStringList list;
        for (int i = 0; i < count; ++i) {
            QString w = word();
            if (i == 2)
                w = QStringLiteral("**") + w + QStringLiteral("**");
            else if (i == 5)
                w = u'*' + w + u'*';
            else if (i == 8)
                w = u'`' + w + u'`';
            list.append(w);
        }
        list.first()[0] = list.first()[0].toUpper();
        return list.join(u' ') + QStringLiteral(" [#") + QString::number(1 + words % 6) + QStringLiteral("].");
    }
};

// About 4,000 words of a model's answer.
QString answer(int wordGoal)
{
    Writer writer;
    int section = 0;
    while (writer.words < wordGoal) {
        ++section;
        writer.text += QStringLiteral("## ") + writer.sentence(4) + QStringLiteral("\n\n");
        for (int p = 0; p < 3; ++p)
            writer.text += writer.sentence(18) + u' ' + writer.sentence(14) + QStringLiteral(" See [the notes](https://example.com/")
                           + QString::number(section) + QStringLiteral(").\n\n");
        for (int i = 1; i <= 5; ++i) {
            writer.text += QString::number(i) + QStringLiteral(". ") + writer.sentence(10) + u'\n';
            if (i % 2 == 0)
                writer.text += QStringLiteral("   - ") + writer.sentence(7) + u'\n';
        }
        writer.text += QStringLiteral("\n- [x] ") + writer.sentence(6) + QStringLiteral("\n- [ ] ") + writer.sentence(6) + QStringLiteral("\n\n");
        writer.text += QStringLiteral("> ") + writer.sentence(16) + QStringLiteral("\n\n");
        if (section % 2 == 0) {
            writer.text += QStringLiteral("| Owner | Task | Due |\n|:--|:--:|--:|\n");
            for (int r = 0; r < 4; ++r)
                writer.text += QStringLiteral("| ") + writer.word() + QStringLiteral(" | ") + writer.word() + QStringLiteral(" | ")
                               + writer.word() + QStringLiteral(" |\n");
            writer.text += u'\n';
        } else {
            writer.text += QStringLiteral("```python\n");
            for (int r = 0; r < 5; ++r)
                writer.text += QStringLiteral("total_") + writer.word() + QStringLiteral(" = compute(") + writer.word() + QStringLiteral(")\n");
            writer.text += QStringLiteral("```\n\n");
        }
    }
    return writer.text;
}

// Pieces of one to seven characters, as a tokenizer hands them out.
std::vector<qsizetype> pieceEnds(const QString& text)
{
    std::mt19937 random(11);
    std::uniform_int_distribution<int> size(1, 7);
    std::vector<qsizetype> ends;
    for (qsizetype at = 0; at < text.size();) {
        at = std::min(text.size(), at + size(random));
        ends.push_back(at);
    }
    return ends;
}

struct Samples {
    std::vector<double> ms;
    void add(Clock::duration d) { ms.push_back(std::chrono::duration<double, std::milli>(d).count()); }
    void print(const char* name)
    {
        std::sort(ms.begin(), ms.end());
        const auto at = [&](double q) { return ms[std::min(ms.size() - 1, size_t(q * double(ms.size())))]; };
        double total = 0;
        for (double value : ms)
            total += value;
        std::printf("%-46s median %6.3f ms   p95 %6.3f ms   worst %7.3f ms   mean %6.3f ms   (%zu pieces)\n", name, at(0.5),
                    at(0.95), ms.back(), total / double(ms.size()), ms.size());
    }
};

}  // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    // Never the user's own settings: the theme reads its store from here.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const QString text = answer(quick ? 1000 : 4000);
    const std::vector<qsizetype> ends = pieceEnds(text);
    std::printf("answer: %lld characters, %lld blocks, streamed in %zu pieces\n\n", qlonglong(text.size()),
                qlonglong(MarkdownBlocks::parse(text).size()), ends.size());

    {
        Samples whole;
        const size_t step = quick ? 1 : 4;
        for (size_t i = 0; i < ends.size(); i += step) {
            const auto start = Clock::now();
            const auto blocks = MarkdownBlocks::parse(QStringView(text).left(ends[i]));
            whole.add(Clock::now() - start);
            if (blocks.isEmpty() && ends[i] > 0)
                std::printf("no blocks!\n");
        }
        whole.print("whole text parsed again per piece (reference)");
    }
    {
        MarkdownBlockModel model;
        Samples samples;
        for (qsizetype end : ends) {
            const QString prefix = text.left(end);
            const auto start = Clock::now();
            model.setMarkdown(prefix);
            samples.add(Clock::now() - start);
        }
        samples.print("block model, per appended piece");
    }
    {
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQuickWindow window;
        window.resize(680, 900);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Tanvo.Views\nMarkdownView { width: 600 }", QUrl(QStringLiteral("qrc:/bench.qml")));
        auto* view = qobject_cast<QQuickItem*>(component.create());
        if (!view) {
            std::printf("%s\n", qPrintable(component.errorString()));
            return 1;
        }
        view->setParentItem(window.contentItem());
        window.show();
        Samples samples;
        double height = 0;
        // Where the time goes: by the kind of the block that grew, and whether a block began.
        std::map<QString, Samples> byKind;
        auto* model = view->property("blockModel").value<MarkdownBlockModel*>();
        int lastCount = 0;
        for (qsizetype end : ends) {
            const QString prefix = text.left(end);
            const auto start = Clock::now();
            view->setProperty("markdown", prefix);
            QCoreApplication::sendPostedEvents();
            // The column places its blocks now, as the next frame's polish would.
            QMetaObject::invokeMethod(view, "forceLayout");
            height = view->height();
            const auto spent = Clock::now() - start;
            samples.add(spent);
            QString kind = model->data(model->index(model->count() - 1), MarkdownBlockModel::kindRole).toString();
            kind = QStringLiteral("  ") + kind + (model->count() != lastCount ? QStringLiteral(", new block") : QStringLiteral(", growing"));
            lastCount = model->count();
            byKind[kind].add(spent);
        }
        samples.print("whole bubble (model + QML layout), per piece");
        for (auto& [kind, kindSamples] : byKind)
            kindSamples.print(qPrintable(kind));
        std::printf("\nfinal bubble height %.0f px (goal: at most 2 ms per piece)\n", height);
        delete view;
    }
    return 0;
}
