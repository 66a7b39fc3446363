// What reading a hostile or huge document costs the document index: a plain-text file of 90 MB
// without a blank line (the size just under the index's limit), the same in Latin-1 (whose
// reading first tries UTF-8 to the end, then detects the character set and reads it again), an
// HTML page of a megabyte of '&' without ';', and a file above the limit. For each: the time extraction takes (reading,
// decoding and cutting into chunks, as the index does on its worker), the number of chunks and
// the largest, and how much the process's peak resident memory grew meanwhile (each case runs
// in a child process of its own, so the figure is that case's alone).
#include "integrations/search/DocumentChunker.h"
#include "integrations/search/MacPDFIndexService.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <functional>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tanvo;
using Clock = std::chrono::steady_clock;

namespace {

double peakResidentMegabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Writes `total` bytes made of `block` again and again (the last one cut).
bool writeRepeated(const QString& path, const QByteArray& opening, const QByteArray& block, qint64 total, const QByteArray& closing = {})
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(opening);
    for (qint64 written = opening.size(); written < total; written += block.size())
        file.write(block.left(int(std::min<qint64>(block.size(), total - written))));
    file.write(closing);
    return true;
}

void measure(const char* name, const QString& path, DocumentKind kind)
{
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        const double before = peakResidentMegabytes();
        const auto start = Clock::now();
        QString outcome;
        qsizetype chunks = 0;
        qsizetype largest = 0;
        try {
            const ExtractedDocument document = MacPDFIndexService::extract(path, kind);
            chunks = document.chunks.size();
            for (const IndexedChunk& chunk : document.chunks)
                largest = std::max(largest, chunk.indexedText.size());
            outcome = QStringLiteral("%1 chunks, largest %2 characters").arg(chunks).arg(largest);
        } catch (const std::exception& error) {
            outcome = QStringLiteral("refused: ") + QString::fromUtf8(error.what());
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        std::printf("%-44s %7.2f s   peak resident +%6.0f MB   %s\n", name, seconds, peakResidentMegabytes() - before,
                    outcome.toUtf8().constData());
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
}

}  // namespace

int main()
{
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    const QString text = folder.filePath(QStringLiteral("log.txt"));
    const QString latin1 = folder.filePath(QStringLiteral("latin1.txt"));
    const QString html = folder.filePath(QStringLiteral("page.html"));
    const QString huge = folder.filePath(QStringLiteral("huge.txt"));
    QByteArray lines;
    for (int i = 0; i < 1000; ++i)
        lines += "line " + QByteArray::number(i) + " of the export, without any blank line between\n";
    QByteArray latin1Lines;
    for (int i = 0; i < 1000; ++i)
        latin1Lines += "ligne " + QByteArray::number(i) + " de l'export, d\xE9j\xE0 sans ligne vide entre elles\n";
    if (!writeRepeated(text, {}, lines, 90LL * 1000 * 1000) || !writeRepeated(latin1, {}, latin1Lines, 90LL * 1000 * 1000)
        || !writeRepeated(html, "<html><body>", QByteArray(64 * 1024, '&'), 1 << 20, "</body></html>"))
        return 1;
    {
        QFile file(huge);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(1) << 30))  // sparse: takes no room
            return 1;
    }
    measure("90 MB of text without a blank line", text, DocumentKind::text);
    measure("90 MB of Latin-1 text without a blank line", latin1, DocumentKind::text);
    measure("1 MB of HTML, '&' without ';'", html, DocumentKind::text);
    measure("1 GB text file (over the limit)", huge, DocumentKind::text);
    return 0;
}
