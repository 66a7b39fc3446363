// The analytics page's figures for 10,000 meetings over a year (participants, clients,
// projects, topics, action items, recurring series), per range: the whole page as the worker
// computes it, and decoding the stored rows (JSON lists included) into the page's values on
// every core, as a change in the store does. Goal: the page's figures in ≤ 150 ms.

#include "models/Meeting.h"
#include "models/MeetingValueRecords.h"
#include "views/analytics/AnalyticsFigures.h"

#include <QCoreApplication>
#include <QtConcurrent/QtConcurrentMap>

#include <benchmark/benchmark.h>

#include <random>

using namespace tanvo;

namespace {

// Read once at start-up and shared by the rows and the page's figures, so no meeting starts after
// the moment the ranges are counted from.
const QDateTime now = QDateTime::currentDateTime();

// Each row is a list of values without names, which `AnalyticsMeeting::fromValues` takes as it
// stands: their order here has to match what it reads.
QList<QVariantList> storedRows(int count)
{
    // The fixed seed gives the same draws in each run; an extra draw anywhere shifts the ones
    // after it, and so the data measured.
    std::mt19937 random(7);
    const QStringList people{"Ann Lee", "Bo Chen", "Cy Diaz", "Dee Fox", "Eli Gray", "Fay Hu", "Gus Ito", "Hal Jin"};
    const QStringList topics{"Budget", "Hiring", "Roadmap", "Pricing", "Security review", "Launch plan"};
    QList<QVariantList> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QDateTime start = now.addSecs(-qint64(random() % (365 * 86400)));
        QStringList names;
        // The bound is drawn anew at each check: two names are certain, a fifth comes in about 9 %
        // of rows (3/4 × 1/2 × 1/4). A name can come up twice.
        for (int p = 0; p < 2 + int(random() % 4); ++p)
            names.append(people[random() % people.size()]);
        QList<KeyTopic> keyTopics{KeyTopic::make(topics[random() % topics.size()]), KeyTopic::make(topics[random() % topics.size()])};
        QList<ActionItem> items;
        for (int a = 0; a < 3; ++a) {
            ActionItem item = ActionItem::make(QStringLiteral("Follow up on the figures"));
            item.createdAt = start;
            if (random() % 2) {
                item.isCompleted = true;
                item.completedAt = start.addDays(2);
            }
            items.append(item);
        }
        const QList<Decision> decisions{Decision::make(QStringLiteral("Ship the beta"), false)};
        // Of 10,000 rows, 1,000 share one title and series key; the others have titles of their
        // own.
        const bool weekly = i % 10 == 0;
        rows.append(QVariantList{
            QUuid::createUuid(), weekly ? QStringLiteral("Weekly Sync") : QStringLiteral("Customer call %1").arg(i), start, start,
            start, start.addSecs(60 * (15 + int(random() % 120))), double(random() % 3600), names.join(QStringLiteral(", ")),
            QStringLiteral("Client %1").arg(random() % 40), QStringLiteral("Project %1").arg(random() % 25), QVariant(), QString(),
            weekly ? QStringLiteral("weekly-sync") : QString(), *encodeJsonList(keyTopics), *encodeJsonList(items),
            *encodeJsonList(decisions), QStringLiteral("[]")});
    }
    return rows;
}

// Built at the first call and kept, so callers fetch it before their timed loop.
const QList<QVariantList>& rows()
{
    static const QList<QVariantList> list = storedRows(10000);
    return list;
}

const QList<AnalyticsMeeting>& meetings()
{
    // `blockingMapped` returns when all rows are decoded, in the order of the rows.
    static const QList<AnalyticsMeeting> list = QtConcurrent::blockingMapped<QList<AnalyticsMeeting>>(rows(), &AnalyticsMeeting::fromValues);
    return list;
}

void BM_PageFigures(benchmark::State& state)
{
    const auto range = allAnalyticsTimeRanges()[int(state.range(0))];
    const auto& list = meetings();
    for (auto _ : state)
        benchmark::DoNotOptimize(computeAnalyticsPage(list, range, now, QStringLiteral("Ann Lee")));
    state.SetLabel(rawText(range).toStdString());
}
// Both ends count: five runs, with 0 to 4 as indices into `allAnalyticsTimeRanges()`, which needs
// at least five entries.
BENCHMARK(BM_PageFigures)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// Pool threads share the decoding, so wall time is the figure to read; the CPU column counts the
// calling thread only.
void BM_DecodeStoredRows(benchmark::State& state)
{
    const auto& input = rows();
    for (auto _ : state)
        benchmark::DoNotOptimize(QtConcurrent::blockingMapped<QList<AnalyticsMeeting>>(input, &AnalyticsMeeting::fromValues));
}
BENCHMARK(BM_DecodeStoredRows)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
