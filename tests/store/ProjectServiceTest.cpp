// Projects over a real store: creation without duplicates, links with client inheritance,
// suggestion scores and the automatic link's margin, deletion, milestone order and the weekly
// digest text (fixed clock, UTC, en_US).
#include "store/ProjectService.h"

#include "StoreFixture.h"
#include "models/Client.h"
#include "models/Meeting.h"
#include "models/Project.h"
#include "models/ProjectValueRecords.h"
#include "platform/Dates.h"

#include <QCoreApplication>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace tanvo;

namespace {

// Each test builds its own ProjectFixture, which pins the clock and points the service at the
// fixture's data context before any call. Projects mostly come from the service itself, while
// meetings come from a helper and are inserted when the store has to know them. Results are read
// back from the same shared records, so pointer equality shows whether a project was found or
// newly made. This instant, a Friday, is the reference for recency scores and for the digest's
// dates; moving it changes the literal dates expected at the end.
const QDateTime fixedNow(QDate(2026, 12, 18), QTime(12, 0), QTimeZone::utc());

// The meeting gets a new id and no start time and is not yet in any context. Wrap it in insert()
// when a test counts or links it; the scoring calls also take a loose one.
std::shared_ptr<Meeting> meeting(const QString& title, const QString& transcript = {})
{
    auto m = Meeting::create(QUuid::createUuid(), title, std::nullopt, std::nullopt, MeetingStatus::scheduled, {}, {}, {});
    m->setTranscript(transcript);
    return m;
}

// The testing clock is static and outlives the fixture, so the destructor resets it, or later
// tests would run at the fixed time. As a member of the derived struct, the service is destroyed
// before the base that supplies its context.
struct ProjectFixture : test::StoreFixture {
    ProjectService service;
    ProjectFixture()
    {
        Dates::setNowForTesting(fixedNow);
        service.setModelContext(&context());
    }
    ~ProjectFixture() { Dates::setNowForTesting(std::nullopt); }
};

}  // namespace

TEST(ProjectCreation, FindsExistingByNameAndClient)
{
    ProjectFixture fixture;
    const auto a = fixture.insert(Client::create(QStringLiteral("A"), {}, {}, {}));
    const auto b = fixture.insert(Client::create(QStringLiteral("B"), {}, {}, {}));
    int indexed = 0;
    fixture.service.setProjectIndexer([&](const std::shared_ptr<Project>&) { ++indexed; });

    const auto plain = fixture.service.createProject(QStringLiteral("  Apollo "), nullptr);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->name(), QStringLiteral("Apollo"));
    EXPECT_EQ(plain->iconName(), QStringLiteral("folder.fill"));
    EXPECT_TRUE(ProjectService::defaultColorPalette().contains(plain->colorHex()));
    EXPECT_TRUE(plain->clientName().isEmpty());
    // The same pointer comes back although the case differs, so no second project is made; a name
    // of blanks alone gives null.
    EXPECT_EQ(fixture.service.createProject(QStringLiteral("APOLLO"), nullptr), plain);
    EXPECT_EQ(fixture.service.createProject(QStringLiteral("   "), nullptr), nullptr);

    const auto forB = fixture.service.createProject(QStringLiteral("Zeus"), b);
    const auto forA = fixture.service.createProject(QStringLiteral("Zeus"), a);
    EXPECT_NE(forA, forB);
    // Renaming the client after the project was made shows that finding it again does not depend
    // on the old client name, and that the project's copy of the name follows.
    b->setName(QStringLiteral("B renamed"));
    EXPECT_EQ(fixture.service.createProject(QStringLiteral("zeus"), b), forB);
    EXPECT_EQ(forB->clientName(), QStringLiteral("B renamed"));
    // Apollo and one Zeus for each client make 3; the repeated and blank requests added nothing.
    EXPECT_EQ(fixture.context().fetchCount<Project>(), 3);

    // Events are processed before the count is read, so that indexer calls waiting in the event
    // loop are included: one for each new project, none for a project found again.
    QCoreApplication::processEvents();
    EXPECT_EQ(indexed, 3);

    QStringList names;
    fixture.service.createProject(QStringLiteral("item 10"), nullptr);
    fixture.service.createProject(QStringLiteral("Item 9"), nullptr);
    for (const auto& project : fixture.service.allProjects())
        names.append(project->name());
    // Compared character by character without case, "item 10" would precede "Item 9", since 1
    // sorts before 9. The expected order takes the digits as numbers, and differs from the order
    // of creation.
    EXPECT_EQ(names.mid(0, 3), (QStringList{"Apollo", "Item 9", "item 10"}));
}

TEST(ProjectLinks, InheritsTheClientOnlyWhenTheMeetingHasNone)
{
    ProjectFixture fixture;
    const auto client = fixture.insert(Client::create(QStringLiteral("Acme"), {}, {}, {}));
    const auto other = fixture.insert(Client::create(QStringLiteral("Other"), {}, {}, {}));
    const auto project = fixture.service.createProject(QStringLiteral("Apollo"), client);
    auto free = fixture.insert(meeting(QStringLiteral("free")));
    auto owned = fixture.insert(meeting(QStringLiteral("owned")));
    owned->setClientId(other->id());
    owned->setClientName(other->name());

    fixture.service.assignMeeting(project, free, true);
    fixture.service.assignMeeting(project, owned, true);
    EXPECT_EQ(free->clientId(), client->id());
    EXPECT_EQ(free->clientName(), QStringLiteral("Acme"));
    EXPECT_EQ(owned->clientId(), other->id());
    EXPECT_EQ(fixture.service.meetingsForProject(*project).size(), 2);

    // A null project removes the link, clearing both id and name, but the client inherited through
    // it stays.
    fixture.service.assignMeeting(nullptr, free, true);
    EXPECT_FALSE(free->projectId().has_value());
    EXPECT_TRUE(free->projectName().isEmpty());
    EXPECT_EQ(free->clientId(), client->id());
}

TEST(ProjectLinks, DeletingUnlinksEveryMeetingBeyondTheFirstPage)
{
    ProjectFixture fixture;
    const auto project = fixture.service.createProject(QStringLiteral("Big"), nullptr);
    // The links pass false and one save follows the loop, so that the deletion starts from 620
    // stored links.
    for (int i = 0; i < 620; ++i)
        fixture.service.assignMeeting(project, fixture.insert(meeting(QStringLiteral("m%1").arg(i))), false);
    fixture.context().save();
    fixture.service.deleteProject(project);
    // Counts the meetings that still carry a project id. Handling only a first batch would leave
    // some here, while the last check shows that the meetings themselves are kept.
    FetchDescriptor linked;
    linked.where.append({QStringLiteral("projectId"), FieldCondition::Op::IsPresent, {}});
    EXPECT_EQ(fixture.context().fetchCount<Meeting>(linked), 0);
    EXPECT_EQ(fixture.context().fetchCount<Project>(), 0);
    EXPECT_EQ(fixture.context().fetchCount<Meeting>(), 620);
}

TEST(ProjectSuggestions, ScoresAndTheAutomaticLinkMargin)
{
    ProjectFixture fixture;
    const auto apollo = fixture.service.createProject(QStringLiteral("Apollo"), nullptr);
    const auto zeus = fixture.service.createProject(QStringLiteral("Zeus"), nullptr);
    apollo->setTagsString(QStringLiteral("rocket,,moon"));
    // Recency: changed a day and a half ago gives 29; thirty days or more gives nothing.
    apollo->setUpdatedAt(fixedNow.addSecs(-36 * 3600));
    zeus->setUpdatedAt(fixedNow.addDays(-30));

    const auto talk = meeting(QStringLiteral("Apollo review"), QStringLiteral("the rocket and the moon"));
    // The name in the title brings 30 and each tag in the transcript 5. The empty entry between
    // the two commas must add nothing, although any text contains an empty string.
    EXPECT_EQ(ProjectService::contentScore(*apollo, *talk), 30 + 5 + 5);
    EXPECT_EQ(ProjectService::relevanceScore(*apollo, *talk), 40 + 29);
    EXPECT_EQ(ProjectService::relevanceScore(*zeus, *talk), 0);
    // Zeus scores 0 and is left out, even though the limit of 3 has room for it.
    EXPECT_EQ(fixture.service.suggestedProjects(*talk, 3), QList<std::shared_ptr<Project>>{apollo});

    // Two candidates: 30 against 20 links, 30 against 30 does not.
    zeus->setUpdatedAt(fixedNow);
    // In the second meeting's transcript these four tags bring Zeus 4 × 5 = 20. Apollo's tags are
    // cleared so that its 30 comes from the name alone.
    zeus->setTagsString(QStringLiteral("alpha,beta,gamma,delta"));
    apollo->setTagsString(QString());
    // The title holds both names in lower case, giving a tie at 30 and therefore no link.
    const auto close = fixture.insert(meeting(QStringLiteral("apollo zeus")));
    EXPECT_EQ(fixture.service.autoLinkMeeting(close), nullptr);
    const auto wide = fixture.insert(meeting(QStringLiteral("apollo"), QStringLiteral("alpha beta gamma delta")));
    EXPECT_EQ(fixture.service.autoLinkMeeting(wide), apollo);
    EXPECT_EQ(fixture.service.autoLinkMeeting(wide), nullptr);  // never relinked
}

TEST(ProjectSuggestions, ASingleRecentProjectTakesEveryMeeting)
{
    ProjectFixture fixture;
    const auto only = fixture.service.createProject(QStringLiteral("Solo"), nullptr);
    // "Lunch" shares no text with "Solo", so the link cannot come from the content; there is just
    // no rival project.
    const auto unrelated = fixture.insert(meeting(QStringLiteral("Lunch")));
    EXPECT_EQ(fixture.service.autoLinkMeeting(unrelated), only);
}

TEST(ProjectDigest, EmptyProjectAndLabels)
{
    ProjectFixture fixture;
    // This project is never inserted, as the digest needs only the object. With nothing to list,
    // the section headings are left out too.
    auto project = Project::make(QUuid::createUuid(), QStringLiteral("Alpha"), std::nullopt, {}, QStringLiteral("0EA5E9"), QStringLiteral("folder.fill"));
    EXPECT_EQ(fixture.service.weeklyDigestMarkdown(*project), QStringLiteral("# Alpha — Weekly Digest\n_Active · On Track_\n\n"));
    project->setStatusRaw(QStringLiteral("on_hold"));
    project->setHealthRaw(QStringLiteral("amber"));
    EXPECT_TRUE(fixture.service.weeklyDigestMarkdown(*project).startsWith(QStringLiteral("# Alpha — Weekly Digest\n_On Hold · At Risk_\n\n")));
    // An unknown health value falls back to "On Track" and leaves the status label alone.
    project->setHealthRaw(QStringLiteral("purple"));
    EXPECT_TRUE(fixture.service.weeklyDigestMarkdown(*project).contains(QStringLiteral("_On Hold · On Track_")));
}

TEST(ProjectDigest, SectionsSelectAndLimitAsTheyShould)
{
    ProjectFixture fixture;
    const auto project = fixture.service.createProject(QStringLiteral("Alpha"), nullptr);

    auto recent = fixture.insert(meeting(QStringLiteral("Kickoff")));
    recent->setStartTime(fixedNow.addDays(-6));
    QList<Decision> decisions;
    // Nine decisions against a limit of eight: D9 must be missing from the text.
    for (int i = 1; i <= 9; ++i)
        decisions.append(Decision::make(QStringLiteral("D%1").arg(i), false));
    recent->setDecisions(decisions);
    QList<ActionItem> items;
    // Eleven open tasks exceed the ten lines shown. Only the first has an owner, which covers the
    // line with and without the name.
    for (int i = 1; i <= 11; ++i)
        items.append(ActionItem::make(QStringLiteral("Task %1").arg(i), i == 1 ? std::optional(QStringLiteral("Ann")) : std::nullopt));
    ActionItem done = ActionItem::make(QStringLiteral("Done"));
    done.isCompleted = true;
    items.append(done);
    recent->setActionItems(items);

    auto old = fixture.insert(meeting(QStringLiteral("Old")));
    // Two months back, the meeting and its decision stay out of the digest, but its open task
    // still counts.
    old->setStartTime(fixedNow.addMonths(-2));
    old->setDecisions({Decision::make(QStringLiteral("Old decision"), false)});
    old->setActionItems({ActionItem::make(QStringLiteral("Old task"))});
    auto broken = fixture.insert(meeting(QStringLiteral("Broken")));
    // A meeting starting tomorrow is listed too, ahead of the older one. Its cut-off JSON yields
    // no items and must not stop the digest.
    broken->setStartTime(fixedNow.addDays(1));
    broken->setActionItemsJSON(QStringLiteral("[{"));
    for (const auto& m : {recent, old, broken})
        fixture.service.assignMeeting(project, m, false);

    ProjectRisk critical;
    critical.title = QStringLiteral("Vendor");
    critical.severityRaw = QStringLiteral("critical");
    // A monitored risk still counts as open, a closed one does not, and an unknown severity is
    // shown as Medium.
    critical.statusRaw = QStringLiteral("monitoring");
    ProjectRisk closed;
    closed.title = QStringLiteral("Gone");
    closed.statusRaw = QStringLiteral("closed");
    ProjectRisk odd;
    odd.title = QStringLiteral("Odd");
    odd.severityRaw = QStringLiteral("weird");
    project->setRisks({critical, closed, odd});

    // Stored out of date order on purpose: the missed one, seven days past, comes before the one
    // due in ten days. Those 40 days away, completed or undated are dropped.
    ProjectMilestone later, missed, farAway, completed, undated;
    later.title = QStringLiteral("Beta");
    later.dueDate = fixedNow.addDays(10);
    missed.title = QStringLiteral("Alpha build");
    missed.dueDate = fixedNow.addDays(-7);
    missed.statusRaw = QStringLiteral("missed");
    farAway.title = QStringLiteral("GA");
    farAway.dueDate = fixedNow.addDays(40);
    completed.title = QStringLiteral("Spec");
    completed.dueDate = fixedNow.addDays(2);
    completed.statusRaw = QStringLiteral("completed");
    undated.title = QStringLiteral("Someday");
    project->setMilestones({later, missed, farAway, completed, undated});

    QString expected = QStringLiteral("# Alpha — Weekly Digest\n_Active · On Track_\n\n"
                                      "## Meetings this week\n- Sat, Dec 19 — Broken\n- Sat, Dec 12 — Kickoff\n\n"
                                      "## Recent decisions\n");
    for (int i = 1; i <= 8; ++i)
        expected += QStringLiteral("- D%1\n").arg(i);
    // The heading counts 11 + 1 = 12 open items, the old meeting's task included and the completed
    // one not, while the list stops at Task 10.
    expected += QStringLiteral("\n## Open action items (12)\n- [ ] Task 1 — Ann\n");
    for (int i = 2; i <= 10; ++i)
        expected += QStringLiteral("- [ ] Task %1\n").arg(i);
    expected += QStringLiteral("\n## Open risks (2)\n- **Critical** — Vendor\n- **Medium** — Odd\n\n"
                               "## Upcoming milestones\n- Dec 11, 2026 — Alpha build\n- Dec 28, 2026 — Beta\n\n");
    EXPECT_EQ(fixture.service.weeklyDigestMarkdown(*project), expected);
}
