// The project menu of a meeting and its quick project creator over a real store: the label,
// the listed projects, linking with the project's client, unlinking, and a project created on
// the spot and linked at once; the picker loaded from its QML file with no warning.
#include "ProjectFixture.h"

#include "ViewTestSupport.h"
#include "views/projects/MacMeetingProjectPickerViewModel.h"

#include <QQmlExtensionPlugin>

#include <gtest/gtest.h>

// Drives the project picker and the quick creator as view models over the fixture's store, then
// loads the picker from QML text. Records are saved first, the view model is built over the same
// context, and results are checked both on it and on the meeting or project fetched by identifier.
// The creator gives back just a project identifier; the test hands it to the picker, which links
// the meeting. Both plugins are imported statically because the last test names their modules in
// its QML imports.
Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_ProjectsPlugin)

using namespace tanvo;
using namespace tanvo::test;

namespace {

class MeetingProjectPickerTest : public ::testing::Test, public ProjectFixture {};

// An entry without a name yields an empty string rather than being skipped, so positions match the
// given list.
QStringList names(const QVariantList& entries)
{
    QStringList list;
    for (const QVariant& entry : entries)
        list.append(entry.toMap().value(QStringLiteral("name")).toString());
    return list;
}

}  // namespace

TEST_F(MeetingProjectPickerTest, ListsLinksAndUnlinksProjects)
{
    const auto acme = addClient(QStringLiteral("Acme"));
    const auto project = addProject(QStringLiteral("Portal"), [&](Project& p) {
        p.setClientId(acme->id());
        p.setClientName(QStringLiteral("Acme"));
        p.setColorHex(QStringLiteral("8B5CF6"));
    }, 1);
    addProject(QStringLiteral("Old"), [](Project& p) { p.setStatusRaw(QStringLiteral("archived")); }, 2);
    const auto meeting = addMeeting(QStringLiteral("Portal review"), nullptr);
    MacMeetingProjectPickerViewModel picker(context(), nullptr);
    picker.setMeetingID(uuidText(meeting->id()));
    EXPECT_EQ(picker.label(), QStringLiteral("Project"));
    EXPECT_EQ(picker.labelSymbol(), QStringLiteral("folder.badge.plus"));
    EXPECT_EQ(names(picker.projects()), QStringList({"Portal"})) << "archived projects are not offered";
    picker.refreshSuggestions();
    // Stops here on an empty list, because the next check calls first(), which needs an element.
    ASSERT_FALSE(picker.suggestions().isEmpty());
    EXPECT_EQ(names(picker.suggestions()).first(), QStringLiteral("Portal")) << "the project's name is in the meeting title";

    picker.assign(uuidText(project->id()));
    const auto linked = stored<Meeting>(meeting->id());
    EXPECT_EQ(linked->projectId(), project->id());
    // The meeting was added with no client, so this identifier can only have come from the linked
    // project.
    EXPECT_EQ(linked->clientId(), acme->id());
    EXPECT_EQ(picker.label(), QStringLiteral("Portal"));
    EXPECT_EQ(picker.labelColorHex(), QStringLiteral("8B5CF6"));
    picker.unlink();
    EXPECT_FALSE(stored<Meeting>(meeting->id())->projectId().has_value());
    EXPECT_EQ(stored<Meeting>(meeting->id())->clientId(), acme->id()) << "the client stays";
}

TEST_F(MeetingProjectPickerTest, QuickCreatorMakesOrReusesAProjectAndThePickerLinksIt)
{
    const auto acme = addClient(QStringLiteral("Acme"));
    const auto meeting = addMeeting(QStringLiteral("Kickoff"), nullptr, {}, std::nullopt, [&](Meeting& m) { m.setClientId(acme->id()); });
    MacMeetingProjectPickerViewModel picker(context(), nullptr);
    picker.setMeetingID(uuidText(meeting->id()));
    // Raised first so that the later check shows projectCreated lowering it.
    picker.setShowQuickCreate(true);

    MacQuickProjectCreatorViewModel creator(context(), nullptr);
    creator.setClientID(picker.meetingClientID());
    EXPECT_EQ(creator.clientLabel(), QStringLiteral("Acme"));
    EXPECT_FALSE(creator.canCreate());
    // The outer spaces are there to be trimmed: the stored name below is "Acme Q4 Migration".
    creator.setName(QStringLiteral("  Acme Q4 Migration "));
    creator.setColorHex(QStringLiteral("F43F5E"));
    const QString id = creator.create();
    // An empty identifier must stop the test, since the converted value is dereferenced below.
    ASSERT_FALSE(id.isEmpty());
    picker.projectCreated(id);
    EXPECT_FALSE(picker.showQuickCreate());
    const auto project = stored<Project>(*uuidFromText(id));
    EXPECT_EQ(project->name(), QStringLiteral("Acme Q4 Migration"));
    EXPECT_EQ(project->clientId(), acme->id());
    EXPECT_EQ(project->colorHex(), QStringLiteral("F43F5E"));
    EXPECT_EQ(stored<Meeting>(meeting->id())->projectId(), project->id());

    // No client is set and the name is in lower case, so the match with the first project ignores
    // case.
    MacQuickProjectCreatorViewModel again(context(), nullptr);
    again.setName(QStringLiteral("acme q4 migration"));
    EXPECT_EQ(again.create(), id) << "a project of the same name is reused";
}

TEST_F(MeetingProjectPickerTest, ThePickerAndTheCreatorLoadWithoutWarnings)
{
    const auto meeting = addMeeting(QStringLiteral("Kickoff"), nullptr);
    QmlFixture qml(700, 500);
    QQuickItem* picker = qml.load("import QtQuick\nimport Tanvo.Views\nimport Tanvo.Views.Projects\n",
                                  "MacMeetingProjectPicker { meetingID: \"" + uuidText(meeting->id()).toUtf8() + "\" }");
    ASSERT_TRUE(picker);
    qml.show();
    // Nothing else in this test sizes the item, so it takes its own implicit size.
    picker->setSize(QSizeF(picker->implicitWidth(), picker->implicitHeight()));
    EXPECT_EQ(findItem(picker, QStringLiteral("pickerLabel"))->property("text").toString(), QStringLiteral("Project"));
    auto* model = picker->property("viewModel").value<MacMeetingProjectPickerViewModel*>();
    model->setShowQuickCreate(true);
    // Searched from the window rather than the picker, and waited for up to five seconds, as the
    // creator need not exist as soon as the flag is set.
    ASSERT_TRUE(test::waitUntil([&] { return bool(findItem(&qml.window, QStringLiteral("quickProjectCreator")) != nullptr); }, 5000));
    EXPECT_TRUE(writeScreenshot(qml.window, QStringLiteral("projects-sheet-quickCreator")));
    // Checked last, so that warnings raised while the creator opens count too.
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}
