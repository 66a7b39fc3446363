// A home whose store and settings hold texts nested 20,000 levels deep (a chat answer kept in
// the store, a weekly digest cached in the settings), as a model once wrote them: the real
// executable starts on it and stays up well past the moment the cached digest used to take it
// down at every start. Runs the real executable in a home of its own.

#include "ApplicationProcess.h"
#include "ShellSupport.h"

#include "ai/MLXService.h"
#include "ai/OpenRouterService.h"
#include "analysis/reports/MacWeeklyDigestService.h"
#include "platform/Dates.h"
#include "platform/Keychain.h"
#include "platform/UserDefaults.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "store/ProjectService.h"
#include "views/chat/ChatHistoryStore.h"

#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

using namespace tanvo;
using namespace tanvo::test;

TEST(StoredNestingStartup, TheApplicationStartsOnAStoreAndSettingsOfDeeplyNestedTexts)
{
    const QProcessEnvironment environment = applicationHome(QStringLiteral("nested-start"));
    const QString nested = QStringLiteral("Quoted thread:\n\n") + QString(20000, u'>') + QStringLiteral(" the innermost words");
    {
        UserDefaults settings(environment.value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/Tanvo/defaults.sqlite"));
        settings.setValue(QStringLiteral("hasCompletedMacOnboarding"), true);
        settings.setValue(QStringLiteral("acceptedTermsVersion"), qint64(1));
        settings.setValue(QString::fromLatin1(DataController::syncEnabledKey), false);
        DataController store(environment.value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/Tanvo/Mosswick.store"),
                             applicationStoreSchema(), settings);
        store.mainContext().setAutosaveEnabled(false);
        ChatHistoryStore(store.mainContext())
            .save({ChatMessage::user(QStringLiteral("Quote the thread")), ChatMessage::assistant(nested)});

        // This week's digest, cached as the Today card keeps it.
        Keychain keychain(QStringLiteral("TanvoTest-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
        OpenRouterService cloud(settings, keychain);
        MLXService models(settings, cloud, nullptr);
        ProjectService projects;
        MacWeeklyDigestService digests(settings, models, projects);
        cacheThisWeeksDigest(digests, nested);
        ASSERT_TRUE(digests.cachedDigest(Dates::now(), {}));
        store.closeForQuit();
    }

    ApplicationProcess application(environment);
    ASSERT_TRUE(application.process.waitForStarted(30000));
    ASSERT_TRUE(waitUntil([&] { return application.said("DataController: Configuring"); }, 120000))
        << application.output.toStdString();
    // The digest used to crash it about 2 s after the start.
    QTest::qWait(8000);
    EXPECT_EQ(application.process.state(), QProcess::Running) << application.output.toStdString();
}
