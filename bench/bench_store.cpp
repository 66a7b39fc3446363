// Opening the application store and fetching the meeting list of 10,000 meetings (recordings
// stay in the side table and are not read). Builds the store once in a temporary folder.
//
// Opening the settings store, as the application's start does on its main thread, with what a
// settings file may hold: a few hundred small settings, one list of 100,000 imported card ids
// (about 8 MB as stored) and, in the second case, a 50 MB text written into the file by other
// means, past what a setting may hold. The time is what opening holds its thread for; the first
// read of the long list, which may wait for its reading on a worker, is counted apart.
#include "models/ActionItemEdit.h"
#include "models/Meeting.h"
#include "models/MeetingValueRecords.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "platform/SqliteDatabase.h"
#include "platform/UserDefaults.h"
#include "store/ModelContainer.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QIODevice>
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

const QString importedKey = QStringLiteral("contacts.importedAddressBookIDs.v1");

QString settingsFile(bool withHostileText)
{
    static QTemporaryDir folder;
    const QString path = folder.path() + (withHostileText ? QStringLiteral("/hostile.sqlite") : QStringLiteral("/plain.sqlite"));
    if (QFile::exists(path))
        return path;
    {
        UserDefaults defaults(path);
        for (int i = 0; i < 300; ++i)
            defaults.setValue(QStringLiteral("setting.%1").arg(i), QStringLiteral("value %1").arg(i));
        QStringList ids;
        for (int i = 0; i < 100'000; ++i)
            ids.append(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
        defaults.setValue(importedKey, ids);
        defaults.checkpoint();
    }
    if (withHostileText) {
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream.setVersion(QDataStream::Qt_6_4);
        stream << QVariant(QString(25'000'000, u'x'));
        SqliteDatabase database(path);
        auto statement = database.prepare(QStringLiteral("INSERT OR REPLACE INTO defaults (key, value) VALUES ('hostile', ?)"));
        statement.bindBlob(1, bytes);
        statement.run();
        database.checkpoint();
    }
    return path;
}

void OpenSettings(benchmark::State& state)
{
    const QString path = settingsFile(state.range(0) != 0);
    double firstReadMs = 0;
    for (auto _ : state) {
        UserDefaults defaults(path);
        state.PauseTiming();
        QElapsedTimer clock;
        clock.start();
        benchmark::DoNotOptimize(defaults.stringListValue(importedKey).size());
        firstReadMs = double(clock.nsecsElapsed()) / 1e6;
        state.ResumeTiming();
    }
    state.counters["firstReadOfTheListMs"] = firstReadMs;
}
BENCHMARK(OpenSettings)->Arg(0)->Arg(1)->ArgName("hostile50MB")->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
