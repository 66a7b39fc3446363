// Opening the application store and fetching the meeting list of 10,000 meetings (recordings
// stay in the side table and are not read). Builds the store once in a temporary folder.
#include "models/ActionItemEdit.h"
#include "models/Meeting.h"
#include "models/MeetingValueRecords.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "store/ModelContainer.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace tanvo;

namespace {

constexpr int meetingCount = 10000;

const QString& storePath()
{
    static QTemporaryDir folder;
    static const QString path = [] {
        const QString file = folder.path() + QStringLiteral("/Mosswick.store");
        ModelContainer container(file, applicationStoreSchema());
        DataContext& context = container.mainContext();
        const QString transcript = QString(QStringLiteral("**You:** we should ship the release on Friday. ")).repeated(40);
        for (int i = 0; i < meetingCount; ++i) {
            auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("Weekly sync %1").arg(i),
                                           QDateTime::currentDateTimeUtc().addSecs(-i * 3600), std::nullopt,
                                           MeetingStatus::completed, {QStringLiteral("Ann"), QStringLiteral("Bo")}, {}, {});
            meeting->setTranscript(transcript);
            meeting->setSummary(QStringLiteral("Release planning and risks."));
            meeting->setActionItems({ActionItem::make(QStringLiteral("Send the deck"), QStringLiteral("Ann"))});
            meeting->setAudioData(QByteArray(16 * 1024, 'a'));
            context.insert(meeting);
        }
        context.save();
        return file;
    }();
    return path;
}

void OpenAndFetchMeetingList(benchmark::State& state)
{
    const QString path = storePath();
    for (auto _ : state) {
        ModelContainer container(path, applicationStoreSchema());
        const auto meetings = container.mainContext().fetch<Meeting>(
            FetchDescriptor().orderBy(QStringLiteral("startTime"), false));
        if (meetings.size() != meetingCount)
            state.SkipWithError("wrong meeting count");
        benchmark::DoNotOptimize(meetings.front()->title());
    }
    state.counters["meetings"] = meetingCount;
}
BENCHMARK(OpenAndFetchMeetingList)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same list with the store already open: what a live query's re-run costs.
void FetchMeetingListFromOpenStore(benchmark::State& state)
{
    ModelContainer container(storePath(), applicationStoreSchema());
    for (auto _ : state) {
        const auto meetings = container.mainContext().fetch<Meeting>(
            FetchDescriptor().orderBy(QStringLiteral("startTime"), false));
        benchmark::DoNotOptimize(meetings.size());
    }
}
BENCHMARK(FetchMeetingListFromOpenStore)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
