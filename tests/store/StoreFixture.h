/*
 * Opens a store and a settings file in a new folder and installs both as the process-wide
 * instances, so code that asks for the shared ones gets these. The destructor puts null back
 * before the members go. Those instances are global, so two fixtures alive at once would replace
 * each other's.
 */
#pragma once

// A fresh application store in a temporary folder, with a settings store of its own, for the
// record service tests.

#include "platform/UserDefaults.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "support/TestEnvironment.h"

#include <memory>

namespace tanvo::test {

struct StoreFixture {
    QString folder = makeTemporaryFolder(QStringLiteral("store"));
    UserDefaults defaults{folder + QStringLiteral("/defaults.sqlite")};
    std::unique_ptr<DataController> controller;

    StoreFixture()
    {
        defaults.setValue(QString::fromLatin1(DataController::syncEnabledKey), false);
        UserDefaults::setStandardForTesting(&defaults);
        controller = std::make_unique<DataController>(folder + QStringLiteral("/Mosswick.store"), applicationStoreSchema(), defaults);
        // With autosave off a test decides when a save happens, as tests counting save
        // notifications need.
        controller->mainContext().setAutosaveEnabled(false);
        DataController::setSharedForTesting(controller.get());
    }
    ~StoreFixture()
    {
        DataController::setSharedForTesting(nullptr);
        UserDefaults::setStandardForTesting(nullptr);
    }

    DataContext& context() { return controller->mainContext(); }

    template <typename T>
    std::shared_ptr<T> insert(std::shared_ptr<T> record)
    {
        context().insert(record);
        return record;
    }
};

}  // namespace tanvo::test
