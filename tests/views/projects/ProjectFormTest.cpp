// The project form over a real store: a new project's defaults and what its save writes, the
// name rule, the budget number reader, loading and saving an existing project, the client
// choice, and a failed save that keeps the form open. Add a budget text as a row of its table.
#include "ProjectFixture.h"

#include "views/projects/MacProjectFormSheetViewModel.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tanvo;
using namespace tanvo::test;

namespace {

// GoogleTest builds a fresh object for each test, and ProjectFixture supplies what the tests
// share: context(), now, folder and the add helpers. A form made over context() creates a project
// until setProjectID() turns it to an existing one.
class ProjectFormTest : public ::testing::Test, public ProjectFixture {};

}  // namespace

TEST_F(ProjectFormTest, ANewProjectSavedWithOnlyANameTakesTheDefaults)
{
    MacProjectFormSheetViewModel form(context(), nullptr);
    EXPECT_FALSE(form.isEditMode());
    EXPECT_EQ(form.title(), QStringLiteral("New Project"));
    EXPECT_EQ(form.confirmTitle(), QStringLiteral("Create Project"));
    EXPECT_FALSE(form.canSave());
    form.setName(QStringLiteral(" \n\t "));
    EXPECT_FALSE(form.canSave()) << "white space and line breaks only";
    form.setStartDate(now.addDays(-3));  // chosen while the switch is off: not saved

    // The spy has to be connected before save(): the signal's first argument is where the test
    // gets the new project's id, which it needs to fetch the record back.
    QSignalSpy saved(&form, &MacProjectFormSheetViewModel::saved);
    form.setName(QStringLiteral("  Client A – Onboarding \n"));
    form.setProjectType(QStringLiteral(" Internal "));
    form.setBudgetCurrencyCode(QString());
    form.save();
    ASSERT_EQ(saved.count(), 1);
    const auto project = stored<Project>(*uuidFromText(saved.first().first().toString()));
    ASSERT_TRUE(project);
    EXPECT_EQ(project->name(), QStringLiteral("Client A – Onboarding"));
    EXPECT_EQ(project->projectType(), QStringLiteral(" Internal ")) << "only the name is trimmed";
    EXPECT_EQ(project->statusRaw(), QStringLiteral("active"));
    EXPECT_EQ(project->healthRaw(), QStringLiteral("green"));
    EXPECT_EQ(project->iconName(), QStringLiteral("folder.fill"));
    EXPECT_EQ(project->colorHex(), QStringLiteral("0EA5E9"));
    EXPECT_FALSE(project->clientId().has_value());
    EXPECT_FALSE(project->startDate().has_value());
    EXPECT_FALSE(project->targetEndDate().has_value());
    EXPECT_FALSE(project->budgetHours().has_value());
    EXPECT_EQ(project->budgetCurrencyCode(), QStringLiteral("USD")) << "an empty code saves USD";
    EXPECT_EQ(project->updatedAt(), now);
    EXPECT_FALSE(context().hasChanges());
}

TEST_F(ProjectFormTest, BudgetTextsAreReadAsLocaleFreeNumbers)
{
    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"120", 120}, {" 25000 ", 25000}, {"1e3", 1000}, {"-2.5", -2.5}, {"7.5", 7.5},
        {"12,5", std::nullopt}, {"twelve", std::nullopt}, {"", std::nullopt}, {"inf", std::nullopt},
        {"1 000", std::nullopt}, {"0x10", std::nullopt},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(MacProjectFormSheetViewModel::parseNumber(QString::fromUtf8(row.text)), row.expected);
    }
    // A stored budget shows as it was typed: whole amounts without a fraction or an exponent.
    const std::pair<double, const char*> shown[] = {
        {120, "120"}, {7.5, "7.5"}, {150000, "150000"}, {2500000, "2500000"}, {-2.5, "-2.5"}, {0.25, "0.25"},
    };
    // 2500000 is the telling case for the format: with the six significant digits QString::number
    // uses by default it would come out as 2.5e+06. The values can be compared exactly after
    // reading back because each of them has an exact binary form.
    for (const auto& [value, text] : shown) {
        SCOPED_TRACE(text);
        EXPECT_EQ(MacProjectFormSheetViewModel::numberText(value), QString::fromUtf8(text));
        EXPECT_EQ(MacProjectFormSheetViewModel::parseNumber(QString::fromUtf8(text)), value) << "the text reads back";
    }
}

TEST_F(ProjectFormTest, EditingLoadsTheProjectAndSavesIntoIt)
{
    const auto acme = addClient(QStringLiteral("Acme"));
    const auto gone = QUuid::createUuid();
    // The raw status, and the client id with no client behind it, are values the form cannot
    // offer. Loading has to show them as active and None, and the first save then writes those
    // replacements, even though the test touches neither field.
    const auto project = addProject(QStringLiteral("Portal"), [&](Project& p) {
        p.setStatusRaw(QStringLiteral("weird"));
        p.setHealthRaw(QStringLiteral("amber"));
        p.setBudgetHours(120);
        p.setTargetEndDate(now.addDays(14));
        p.setClientId(gone);
        p.setClientName(QStringLiteral("Gone Inc"));
    }, 60);
    MacProjectFormSheetViewModel form(context(), nullptr);
    form.setProjectID(uuidText(project->id()));
    EXPECT_TRUE(form.isEditMode());
    EXPECT_EQ(form.confirmTitle(), QStringLiteral("Save Changes"));
    EXPECT_TRUE(form.createdText().startsWith(QStringLiteral("Created ")));
    EXPECT_EQ(form.status(), QStringLiteral("active"));
    EXPECT_EQ(form.health(), QStringLiteral("amber"));
    EXPECT_EQ(form.budgetHoursText(), QStringLiteral("120"));
    EXPECT_TRUE(form.hasEndDate());
    EXPECT_FALSE(form.hasStartDate());
    EXPECT_EQ(form.clientLabel(), QStringLiteral("None")) << "a client missing from the choices";

    form.setHasEndDate(false);
    form.setColorHex(QStringLiteral("8B5CF6"));
    form.save();
    // Read through the pointer held since before the form was opened, so save() must write into
    // the project object the context already holds; a replacement record would leave these values
    // old.
    EXPECT_EQ(project->statusRaw(), QStringLiteral("active"));
    EXPECT_FALSE(project->targetEndDate().has_value());
    EXPECT_FALSE(project->clientId().has_value()) << "the missing client is cleared";
    EXPECT_TRUE(project->clientName().isEmpty());
    EXPECT_EQ(project->colorHex(), QStringLiteral("8B5CF6"));
    EXPECT_EQ(project->budgetHours(), 120.0);

    form.setClientIDText(uuidText(acme->id()));
    EXPECT_EQ(form.clientLabel(), QStringLiteral("Acme"));
    EXPECT_EQ(form.clientOptions().first().toMap().value(QStringLiteral("symbol")), QStringLiteral("checkmark"));
    form.save();
    EXPECT_EQ(project->clientId(), acme->id());
    EXPECT_EQ(project->clientName(), QStringLiteral("Acme"));
}

TEST_F(ProjectFormTest, AFailedSaveKeepsTheFormOpenAndARetryInsertsOneProject)
{
    MacProjectFormSheetViewModel form(context(), nullptr);
    QSignalSpy saved(&form, &MacProjectFormSheetViewModel::saved);
    form.setName(QStringLiteral("Retry"));
    {
        // The lock lasts only to the closing brace. The first save() therefore meets a store it
        // cannot write, and the retry below finds it free again.
        StoreWriteLock lock(folder + QStringLiteral("/Mosswick.store"));
        form.save();
    }
    EXPECT_EQ(saved.count(), 0);
    EXPECT_TRUE(form.saveError().startsWith(QStringLiteral("Could not save the project: ")));
    form.save();
    EXPECT_EQ(saved.count(), 1);
    EXPECT_TRUE(form.saveError().isEmpty());
    // One project and not two: the record the failed save was to insert must be taken back, or
    // used again by the retry.
    EXPECT_EQ(context().fetchCount<Project>(), 1);
}

TEST_F(ProjectFormTest, CancellingAfterAFailedCreateLeavesNoProjectBehind)
{
    MacProjectFormSheetViewModel form(context(), nullptr);
    QSignalSpy cancelled(&form, &MacProjectFormSheetViewModel::cancelled);
    form.setName(QStringLiteral("Abandoned"));
    {
        StoreWriteLock lock(folder + QStringLiteral("/Mosswick.store"));
        form.save();
    }
    form.cancel();
    EXPECT_EQ(cancelled.count(), 1);
    // Saving the context by hand brings out a leftover: had cancel() left the failed project
    // pending, this save would write it and the count would be 1.
    context().save();
    EXPECT_EQ(context().fetchCount<Project>(), 0);
}
