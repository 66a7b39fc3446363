// A contact's page (its view model over a real store) for a contact who took part in 10,000
// meetings of 2 KB transcripts each: the time from the page's start (as it comes on screen) until
// its meeting history is listed, the longest main-thread stall meanwhile (goal: at most 100 ms,
// measured as the longest gap between the turns of a 1 ms timer) and the resident memory it
// added (goal: bounded by what is shown); then the page of a contact in none of them.
//
// `--quick` makes the meetings 1,000 (the test suite runs it that way, so that the benchmark
// keeps working).
#include "BenchSupport.h"
#include "StallBench.h"

#include "models/Contact.h"
#include "models/Meeting.h"
#include "platform/Ids.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "store/ContactService.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "views/people/MacContactDetailViewModel.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <random>

using namespace tanvo;
using namespace tanvo::bench;

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QTemporaryDir home;
    usePrivateHome(home.path());
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tanvo"));
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int count = quick ? 1'000 : 10'000;
    Log::setSink([](const QString&) {});

    UserDefaults defaults(home.path() + QStringLiteral("/defaults.sqlite"));
    defaults.setValue(QString::fromLatin1(DataController::syncEnabledKey), false);
    UserDefaults::setStandardForTesting(&defaults);
    const QString path = home.path() + QStringLiteral("/Mosswick.store");
    {
        DataController store(path, applicationStoreSchema(), defaults);
        DataContext& context = store.mainContext();
        std::mt19937 random(5);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (int i = 0; i < count; ++i) {
            const QDateTime start = now.addSecs(-3600LL * (i + 1));
            auto meeting = Meeting::create(QUuid::createUuid(), words(random, 4), start, start.addSecs(1800), MeetingStatus::completed,
                                           {QStringLiteral("Dana Kim"), QStringLiteral("Priya Shah"), QStringLiteral("Bo Chen")},
                                           QString(), {});
            meeting->setTranscript(transcript(random));
            meeting->setSummary(words(random, 40));
            context.insert(meeting);
        }
        context.insert(Contact::create(QStringLiteral("Dana Kim"), QStringLiteral("dana@example.com"), QString(), QString(), QStringLiteral("manual")));
        context.insert(Contact::create(QStringLiteral("Nobody Else"), QStringLiteral("nobody@example.com"), QString(), QString(), QStringLiteral("manual")));
        context.save();
    }
    // A start of the application: the store opened anew, nothing of it read yet.
    DataController store(path, applicationStoreSchema(), defaults);
    DataController::setSharedForTesting(&store);
    DataContext& context = store.mainContext();
    ContactService service{AddressBook(QStringList())};
    service.setModelContext(&context);
    std::printf("a contact in %d meetings of 2 KB transcripts\n", count);
    printPhaseHeader();
    for (const auto& [name, expected] : {std::pair{QStringLiteral("Dana Kim"), count}, std::pair{QStringLiteral("Nobody Else"), 0}}) {
        const auto contacts = context.fetch<Contact>();
        const auto contact = std::find_if(contacts.begin(), contacts.end(), [&](const auto& c) { return c->name() == name; });
        MacContactDetailViewModel page(context, service);
        page.setContactID(uuidText((*contact)->id()));
        const QByteArray phase = expected > 0 ? "the page opened, its history listed" : "a contact in none of them";
        printPhase(measure(phase.constData(), [&] { page.start(); },
                           [&] { return page.meetings()->rowCount() == expected && !context.hasChanges(); }, 300'000));
    }
    DataController::setSharedForTesting(nullptr);
    UserDefaults::setStandardForTesting(nullptr);
    return 0;
}
