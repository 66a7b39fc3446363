// Long lists in the real meeting detail (its QML views offscreen over the test suite's store and
// services), opened the way the Meetings list opens it: the detail built anew for each meeting
// chosen. For each phase it prints the longest main-thread stall (goal: at most 100 ms, the
// benchmark's own look-ups not counted), how long the phase took and the resident memory it
// added (goal: bounded by what is shown).
//
// - An analysis answer of 10,000 decisions and 10,000 risks: the detail opens on its Overview, a
//   decision's menu opens, the Risks tab opens, a risk's menu opens, another meeting is chosen
//   and then this one again.
// - A meeting whose other lists hold 10,000 entries each (key topics, deadlines, participants,
//   highlights, fact checks): its Overview, Insights, Highlights, Fact Checks and Attendees tabs,
//   then Insights and Attendees again (the participants are contacts by then).
// - A transcript of 50,000 turns, every one a new speaker label: the Transcript tab opens, "Edit
//   Full", a turn's speaker menu opens, a speaker is chosen for that turn, Save; the Attendees
//   tab opens and one label is given a name.
// - A transcript of 200,000 turns of two speakers with their times (about 29 MB): the detail
//   opens, the Transcript tab opens, "Edit Full", one turn's speaker changed, Save; then the
//   Meetings list's search typed key by key over a store of a few meetings (the long one among
//   them) until its rows are in.
// - 20 action items of 100 KB each: the Action Items tab opens.
// - A meeting of 10,000 participants: its Action Items tab opens, an item's assignee picker opens
//   and a person is picked in it; a row of 10,000 topic chips and one of 10,000 name chips are
//   made and their "+N more" pressed.
// - A project of 10,000 logged decisions and 10,000 risks opens on its Overview, then its
//   Decisions tab, a decision's menu, its Risks tab and a risk's menu.
// - An analysis answer of 5,000 list lines of 10 KB (48 MB) under "KEY_TOPICS:" and then under
//   "KEY POINTS:", read in a single pass (a short transcript) and by the chunked workflow (a
//   long one, whose chunks and final pass all get it): "Analyze" until the analysis is stored,
//   then the Insights and Overview tabs; the megabytes logged, the longest log line and the
//   topics kept are printed too.
// - An answer of 5,000 highlights of 10 KB as JSON: "Generate Highlights" until the timeline
//   shows the twelve kept.
//
// `--quick` makes the lists a tenth as long (the test suite runs it that way, so that it keeps
// working). `--only decisions|lists|speakers|long-transcript|action-items|pickers|project|answers|highlights`
// runs one of the nine.
#include "BenchSupport.h"
#include "StallBench.h"

#include "ViewTestSupport.h"
#include "meetingdetail/MeetingDetailFixture.h"
#include "support/TestEnvironment.h"

#include "analysis/EditLearningService.h"
#include "analysis/MeetingTranscriptWorkflow.h"
#include "models/MeetingValueRecords.h"
#include "models/Project.h"
#include "platform/Dates.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "store/DataController.h"
#include "views/meetings/MacMeetingListViewModel.h"

#include <QApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>

#include <nlohmann/json.hpp>

Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_MeetingDetailPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_ActionItemsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_PeoplePlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_AIPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_ModelsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_ProjectsPlugin)

using namespace tanvo;
using namespace tanvo::bench;

namespace {

constexpr int phaseTimeoutMs = 300'000;

// The phases of one road, each printed as soon as it is measured.
struct Phases {
    Phases() { printPhaseHeader(); }
    void append(const Phase& phase) { printPhase(phase); }
};

// The detail of one meeting at a time, swapped as the Meetings list swaps it: the old one goes,
// then the new one is built.
class DetailHost {
public:
    DetailHost()
    {
        m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_window.resize(1100, 900);
        QQmlComponent component(&m_engine);
        component.setData("import QtQuick\n"
                          "Item {\n"
                          "    function show(id) {\n"
                          "        loader.source = \"\"\n"
                          "        loader.setSource(\"qrc:/qt/qml/Tanvo/Views/MeetingDetail/MacMeetingDetailView.qml\", { meetingID: id })\n"
                          "    }\n"
                          "    function showProject(id) {\n"
                          "        loader.source = \"\"\n"
                          "        loader.setSource(\"qrc:/qt/qml/Tanvo/Views/Projects/MacProjectDetailView.qml\", { projectID: id })\n"
                          "    }\n"
                          "    property alias detail: loader.item\n"
                          "    Loader { id: loader; anchors.fill: parent }\n"
                          "}\n",
                          QUrl(QStringLiteral("qrc:/bench/host.qml")));
        m_host.reset(qobject_cast<QQuickItem*>(component.create()));
        if (!m_host) {
            std::printf("the host did not load: %s\n", qPrintable(component.errorString()));
            return;
        }
        m_host->setParentItem(m_window.contentItem());
        m_host->setSize(QSizeF(1100, 900));
        m_window.show();
        runFor(300);
    }
    ~DetailHost()
    {
        m_host.reset();
        runFor(100);
    }

    // Shows `meeting` unmeasured.
    void warmUp(const Meeting& meeting)
    {
        show(meeting);
        runUntil([&] { return detail() && shown(QStringLiteral("tab_Overview")); }, phaseTimeoutMs);
        runFor(300);
    }
    void show(const Meeting& meeting)
    {
        QMetaObject::invokeMethod(m_host.get(), "show", Q_ARG(QVariant, uuidText(meeting.id())));
    }
    void showProject(const QUuid& id) { QMetaObject::invokeMethod(m_host.get(), "showProject", Q_ARG(QVariant, uuidText(id))); }
    // Makes `source` (a QML document) in the window over the detail; null when it does not load.
    std::unique_ptr<QQuickItem> make(const QByteArray& source)
    {
        QQmlComponent component(&m_engine);
        component.setData(source, QUrl(QStringLiteral("qrc:/bench/made.qml")));
        std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem*>(component.create()));
        if (!item) {
            std::printf("did not load: %s\n", qPrintable(component.errorString()));
            return item;
        }
        item->setParentItem(m_window.contentItem());
        item->setZ(10);
        return item;
    }
    QQuickItem* detail() const { return m_host ? m_host->property("detail").value<QQuickItem*>() : nullptr; }
    // The first visible item of that name inside the page's view.
    QQuickItem* shown(const QString& name) const
    {
        QQuickItem* root = detail();
        if (!root)
            return nullptr;
        const QRectF view(0, 0, m_window.width(), m_window.height());
        for (QQuickItem* item : test::visibleItems(root, name)) {
            if (item->width() > 0 && item->height() > 0 && view.intersects(item->mapRectToScene(QRectF(0, 0, item->width(), item->height()))))
                return item;
        }
        return nullptr;
    }
    // A visible item of that name in the window's overlay (an open menu's item), the one
    // showing `text` when given.
    QQuickItem* inOverlay(const QString& name, const QString& text = {}) const
    {
        for (QQuickItem* child : m_window.contentItem()->childItems()) {
            if (!child->inherits("QQuickOverlay"))
                continue;
            for (QQuickItem* item : test::visibleItems(child, name)) {
                if (text.isEmpty() || item->property("text").toString() == text)
                    return item;
            }
        }
        return nullptr;
    }
    void clickTab(const QString& title) const
    {
        if (QQuickItem* tab = test::findItem(detail(), QStringLiteral("tab_") + title))
            QMetaObject::invokeMethod(tab, "clicked");
    }
    MacMeetingDetailViewModel* model() const
    {
        return detail() ? detail()->property("viewModel").value<MacMeetingDetailViewModel*>() : nullptr;
    }

private:
    QQmlEngine m_engine;
    QQuickWindow m_window;
    std::unique_ptr<QQuickItem> m_host;
};

void click(QQuickItem* button)
{
    if (button)
        QMetaObject::invokeMethod(button, "clicked");
}

void decisionsAndRisks(test::MeetingDetailFixture& fixture, DetailHost& host, int count)
{
    std::mt19937 random(3);
    auto meeting = fixture.meeting(QStringLiteral("Everything decided"), QStringLiteral("**You:** We decided everything today."));
    QList<Decision> decisions;
    QList<MeetingRisk> risks;
    for (int i = 0; i < count; ++i) {
        decisions.append(Decision::make(QStringLiteral("Decision %1: ").arg(i) + words(random, 12), i % 10 == 0));
        MeetingRisk risk;
        risk.id = QUuid::createUuid();
        risk.description = QStringLiteral("Risk %1: ").arg(i) + words(random, 12);
        risk.severityRaw = QStringList{QStringLiteral("high"), QStringLiteral("medium"), QStringLiteral("low")}[i % 3];
        risk.mitigation = words(random, 6);
        risk.owner = QStringLiteral("Dana Kim");
        risk.isResolved = i % 4 == 0;
        risk.createdAt = Dates::now().addSecs(-i);
        risks.append(risk);
    }
    std::sort(risks.begin(), risks.end(), MeetingRisk::displayOrder);
    meeting->setDecisions(decisions);
    meeting->setRisks(risks);
    meeting->setIsProcessed(true);
    auto other = fixture.meeting(QStringLiteral("Another meeting"), QStringLiteral("**You:** A short one."));
    fixture.context().save();
    std::printf("\nAn analysis answer of %d decisions and %d risks\n", count, count);
    if (qEnvironmentVariableIsSet("DECODE_TIMES")) {
        QElapsedTimer clock;
        clock.start();
        const auto d = meeting->decisions();
        std::printf("decisions decoded in %lld ms (%.1f MB)\n", clock.restart(), megabytes(meeting->decisionsJSON().size() * 2));
        const auto r = meeting->risks();
        std::printf("risks decoded in %lld ms (%.1f MB)\n", clock.restart(), megabytes(meeting->risksJSON().size() * 2));
        const auto u = meeting->speakerLabels();
        std::printf("labels decoded in %lld ms (%lld %lld)\n", clock.restart(), qint64(d.size()), qint64(r.size()));
    }

    Phases phases;
    phases.append(measure("detail opened on its Overview", [&] { host.show(*meeting); },
                          [&] { return host.shown(QStringLiteral("decisionText")) != nullptr; }, phaseTimeoutMs));
    phases.append(measure("a decision's menu opened", [&] { click(host.shown(QStringLiteral("decisionMenuButton"))); },
                          [&] { return host.inOverlay(QStringLiteral("decisionDeleteItem")) != nullptr; }, phaseTimeoutMs));
    QTest::keyClick(host.detail()->window(), Qt::Key_Escape);
    runFor(300);
    phases.append(measure("Risks tab opened", [&] { host.clickTab(QStringLiteral("Risks")); },
                          [&] { return host.shown(QStringLiteral("openRiskRow")) != nullptr; }, phaseTimeoutMs));
    phases.append(measure("a risk's menu opened", [&] { click(host.shown(QStringLiteral("riskMenuButton"))); },
                          [&] { return host.inOverlay(QStringLiteral("riskResolveItem")) != nullptr; }, phaseTimeoutMs));
    QTest::keyClick(host.detail()->window(), Qt::Key_Escape);
    runFor(300);
    phases.append(measure("another meeting chosen", [&] { host.show(*other); },
                          [&] { return host.model() && host.model()->meetingID() == uuidText(other->id()) && host.shown(QStringLiteral("tab_Overview")); },
                          phaseTimeoutMs));
    phases.append(measure("this meeting chosen again", [&] { host.show(*meeting); },
                          [&] { return host.shown(QStringLiteral("decisionText")) != nullptr; }, phaseTimeoutMs));
    phases.append(measure("Risks tab opened again", [&] { host.clickTab(QStringLiteral("Risks")); },
                          [&] { return host.shown(QStringLiteral("openRiskRow")) != nullptr; }, phaseTimeoutMs));
}

void everyOtherList(test::MeetingDetailFixture& fixture, DetailHost& host, int count)
{
    std::mt19937 random(5);
    auto meeting = fixture.meeting(QStringLiteral("Everything else"), QStringLiteral("**You:** We talked about everything."));
    QList<KeyTopic> topics;
    QList<Deadline> deadlines;
    QList<MeetingAssignee> assignees;
    QList<MeetingHighlight> highlights;
    QList<SavedFactCheck> checks;
    QStringList participants;
    for (int i = 0; i < count; ++i) {
        topics.append(KeyTopic::make(QStringLiteral("Topic %1: ").arg(i) + words(random, 6)));
        Deadline deadline;
        deadline.id = QUuid::createUuid();
        deadline.description = QStringLiteral("Deadline %1: ").arg(i) + words(random, 8);
        deadline.dueDate = Dates::now().addSecs(3600LL * (i - count / 2));
        deadline.createdAt = Dates::now();
        deadlines.append(deadline);
        MeetingAssignee assignee;
        assignee.id = QUuid::createUuid();
        assignee.name = QStringLiteral("Person %1").arg(i);
        assignees.append(assignee);
        participants.append(QStringLiteral("Attendee %1").arg(i));
        MeetingHighlight highlight;
        highlight.id = QUuid::createUuid();
        highlight.timestamp = i;
        highlight.text = QStringLiteral("Moment %1: ").arg(i) + words(random, 10);
        highlight.highlightType = MeetingHighlight::HighlightType::important;
        highlight.createdAt = Dates::now();
        highlights.append(highlight);
        SavedFactCheck check;
        check.id = QUuid::createUuid();
        check.assertion = QStringLiteral("Claim %1: ").arg(i) + words(random, 8);
        check.verdictRaw = QStringLiteral("supported");
        check.rationale = words(random, 12);
        check.detectedAt = Dates::now().addSecs(-i);
        checks.append(check);
    }
    meeting->setKeyTopics(topics);
    meeting->setDeadlines(deadlines);
    meeting->setAssignees(assignees);
    meeting->setParticipantsString(participants.join(u','));
    meeting->setHighlights(highlights);
    meeting->setFactChecks(checks);
    meeting->setIsProcessed(true);
    fixture.context().save();
    std::printf("\nA meeting whose topics, deadlines, participants, highlights and fact checks number %d each\n", count);

    Phases phases;
    phases.append(measure("detail opened on its Overview (deadlines)", [&] { host.show(*meeting); },
                          [&] { return host.shown(QStringLiteral("deadlineText")) != nullptr; }, phaseTimeoutMs));
    phases.append(measure("Insights tab opened", [&] { host.clickTab(QStringLiteral("Insights")); },
                          [&] { return host.shown(QStringLiteral("topicTitle")) != nullptr; }, phaseTimeoutMs));
    phases.append(measure("Highlights tab opened", [&] { host.clickTab(QStringLiteral("Highlights")); },
                          [&] { return host.shown(QStringLiteral("highlightText")) != nullptr; }, phaseTimeoutMs));
    phases.append(measure("Fact Checks tab opened", [&] { host.clickTab(QStringLiteral("Fact Checks")); },
                          [&] { return host.shown(QStringLiteral("factCheckAssertion")) != nullptr; }, phaseTimeoutMs));
    phases.append(measure("Attendees tab opened", [&] { host.clickTab(QStringLiteral("Attendees")); },
                          [&] { return host.shown(QStringLiteral("attendeeName")) != nullptr; }, phaseTimeoutMs));
    // The participants are contacts now: a second visit looks each of them up among them.
    phases.append(measure("Insights tab opened again", [&] { host.clickTab(QStringLiteral("Insights")); },
                          [&] { return host.shown(QStringLiteral("topicTitle")) != nullptr; }, phaseTimeoutMs));
    phases.append(measure("Attendees tab opened again", [&] { host.clickTab(QStringLiteral("Attendees")); },
                          [&] { return host.shown(QStringLiteral("attendeeName")) != nullptr; }, phaseTimeoutMs));
}

// "Speaker" and one to three letters or digits: the labels diarization writes, one a turn.
// The Transcript tab opened, "Edit Full", the first turn's speaker menu opened and "You" chosen
// in it, then Save, until the store holds the new transcript and the tab shows it.
void editFirstSpeaker(test::MeetingDetailFixture& fixture, DetailHost& host, Phases& phases, const Meeting& meeting)
{
    phases.append(measure("Transcript tab opened", [&] { host.clickTab(QStringLiteral("Transcript")); },
                          [&] { return host.shown(QStringLiteral("transcriptTurn")) != nullptr; }, phaseTimeoutMs));
    phases.append(measure("Edit Full", [&] { click(host.shown(QStringLiteral("editFullButton"))); },
                          [&] { return host.shown(QStringLiteral("speakerMenuButton")) != nullptr; }, phaseTimeoutMs));
    phases.append(measure("a turn's speaker menu opened", [&] { click(host.shown(QStringLiteral("speakerMenuButton"))); },
                          [&] { return host.inOverlay(QStringLiteral("speakerChoice")) != nullptr; }, phaseTimeoutMs));
    const auto firstSpeaker = [&] {
        const MacMeetingDetailViewModel* model = host.model();
        return model && model->turns()->count() > 0 ? model->turns()->turns().first().speaker : QString();
    };
    phases.append(measure("a speaker chosen for the turn", [&] { click(host.inOverlay(QStringLiteral("speakerChoice"), QStringLiteral("You"))); },
                          [&] { return firstSpeaker() == QStringLiteral("You") && !host.inOverlay(QStringLiteral("speakerChoice")); },
                          phaseTimeoutMs));
    phases.append(measure("Save", [&] { click(host.shown(QStringLiteral("saveTranscriptButton"))); },
                          [&] {
                              return meeting.transcript().startsWith(QStringLiteral("**You:**")) && !fixture.context().hasChanges()
                                     && host.shown(QStringLiteral("transcriptTurn"));
                          },
                          phaseTimeoutMs));
}

QString speakerLabel(int number)
{
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString code;
    do {
        code.prepend(QLatin1Char(digits[number % 62]));
        number /= 62;
    } while (number > 0);
    return QStringLiteral("Speaker ") + code;
}

void manySpeakers(test::MeetingDetailFixture& fixture, DetailHost& host, int turns)
{
    std::mt19937 random(7);
    QStringList blocks;
    for (int i = 0; i < turns; ++i)
        blocks.append(QStringLiteral("**%1:** ").arg(speakerLabel(i)) + words(random, 12));
    auto meeting = fixture.meeting(QStringLiteral("Town hall"), blocks.join(QStringLiteral("\n\n")));
    meeting->setParticipantsString(QStringLiteral("Dana Kim,Priya Shah"));
    meeting->setIsProcessed(true);
    fixture.context().save();
    std::printf("\nA transcript of %d turns, every one a new speaker label (%.1f MB)\n", turns,
                megabytes(meeting->transcript().toUtf8().size()));

    Phases phases;
    host.show(*meeting);
    runUntil([&] { return host.shown(QStringLiteral("tab_Transcript")) != nullptr; }, phaseTimeoutMs);
    runFor(300);
    editFirstSpeaker(fixture, host, phases, *meeting);
    phases.append(measure("Attendees tab opened", [&] { host.clickTab(QStringLiteral("Attendees")); },
                          [&] { return host.shown(QStringLiteral("speakerLabel")) != nullptr; }, phaseTimeoutMs));
    phases.append(measure(
        "a speaker label named",
        [&] {
            if (QQuickItem* picker = host.shown(QStringLiteral("speakerPicker")))
                QMetaObject::invokeMethod(picker, "activated", Q_ARG(int, 1));
        },
        [&] { return !meeting->speakerLabels().isEmpty() && !fixture.context().hasChanges(); }, phaseTimeoutMs));
}

void longTranscript(test::MeetingDetailFixture& fixture, DetailHost& host, int turns)
{
    std::mt19937 random(11);
    QStringList blocks;
    QList<TranscriptSegment> segments;
    blocks.reserve(turns);
    segments.reserve(turns);
    for (int i = 0; i < turns; ++i) {
        const QString speaker = i % 2 == 0 ? QStringLiteral("Remote") : QStringLiteral("You");
        const QString text = words(random, 20) + u'.';
        blocks.append(QStringLiteral("**%1:** ").arg(speaker) + text);
        segments.append(TranscriptSegment{QUuid::createUuid(), i * 4.0, i * 4.0 + 3.5, speaker, text});
    }
    // A few other meetings, as a new store holds: the list's search then goes by their number.
    for (int i = 0; i < 9; ++i)
        fixture.meeting(QStringLiteral("Check-in %1").arg(i), QStringLiteral("**You:** ") + words(random, 40));
    auto meeting = fixture.meeting(QStringLiteral("All-day workshop"), blocks.join(QStringLiteral("\n\n")));
    blocks.clear();
    meeting->setTranscriptSegments(segments);
    segments.clear();
    meeting->setIsProcessed(true);
    fixture.context().save();
    std::printf("\nA transcript of %d turns with their times (%.1f MB of text)\n", turns,
                megabytes(meeting->transcript().toUtf8().size()));

    Phases phases;
    phases.append(measure("detail opened", [&] { host.show(*meeting); },
                          [&] { return host.shown(QStringLiteral("tab_Transcript")) != nullptr; }, phaseTimeoutMs));
    editFirstSpeaker(fixture, host, phases, *meeting);
    // The Meetings list over the same store, searched key by key.
    MacMeetingListViewModel list;
    runUntil([&] { return list.listState() != u"loading"; }, phaseTimeoutMs);
    // Each key once the search before it is in, until the whole word found nothing. A key is
    // typed from the event loop, as a user's is, so that its work counts in the stall.
    const QString query = QStringLiteral("zanzibar");
    qsizetype typed = 0;
    bool keyQueued = false;
    const auto typeKey = [&] {
        keyQueued = true;
        QMetaObject::invokeMethod(&list, [&] {
            keyQueued = false;
            list.setSearchText(query.left(++typed));
        }, Qt::QueuedConnection);
    };
    phases.append(measure("list search typed key by key", typeKey,
                          [&] {
                              if (keyQueued || list.isSearching())
                                  return false;
                              if (typed == query.size())
                                  return true;
                              typeKey();
                              return false;
                          },
                          phaseTimeoutMs));
    list.setSearchText(QString());
}

void longActionItems(test::MeetingDetailFixture& fixture, DetailHost& host, int count, int bytes)
{
    std::mt19937 random(9);
    auto meeting = fixture.meeting(QStringLiteral("Specifications"), QStringLiteral("**You:** Here are the tasks."));
    QList<ActionItem> items;
    for (int i = 0; i < count; ++i) {
        QString text = QStringLiteral("Task %1: ").arg(i);
        while (text.size() < bytes)
            text += words(random, 40) + QStringLiteral(". ");
        items.append(ActionItem::make(text));
    }
    meeting->setActionItems(items);
    meeting->setIsProcessed(true);
    fixture.context().save();
    std::printf("\n%d action items of %d KB each\n", count, bytes / 1000);

    Phases phases;
    host.show(*meeting);
    runUntil([&] { return host.shown(QStringLiteral("tab_Action Items")) != nullptr; }, phaseTimeoutMs);
    runFor(300);
    phases.append(measure("Action Items tab opened", [&] { host.clickTab(QStringLiteral("Action Items")); },
                          [&] { return host.shown(QStringLiteral("itemDescription")) != nullptr; }, phaseTimeoutMs));
}


void pickersAndChips(test::MeetingDetailFixture& fixture, DetailHost& host, int count)
{
    std::mt19937 random(11);
    QStringList people;
    for (int i = 0; i < count; ++i)
        people.append(QStringLiteral("Attendee %1 ").arg(i) + words(random, 1));
    auto meeting = fixture.meeting(QStringLiteral("All hands"), QStringLiteral("**You:** Welcome, everyone."));
    meeting->setParticipantsString(people.join(QStringLiteral(", ")));
    meeting->setActionItems({ActionItem::make(QStringLiteral("Send the slides")), ActionItem::make(QStringLiteral("Book the room")),
                             ActionItem::make(QStringLiteral("Share the notes"))});
    meeting->setIsProcessed(true);
    fixture.context().save();
    std::printf("\nA meeting of %d participants; chip rows of %d\n", count, count);

    // A person picked is told to the edit learning, as the application does.
    EditLearningService learning(*fixture.models.defaults);
    learning.setModelContext(&fixture.context());
    EditLearningService::installShared(&learning);
    Phases phases;
    host.show(*meeting);
    runUntil([&] { return host.shown(QStringLiteral("tab_Action Items")) != nullptr; }, phaseTimeoutMs);
    runFor(300);
    phases.append(measure("Action Items tab opened", [&] { host.clickTab(QStringLiteral("Action Items")); },
                          [&] { return host.shown(QStringLiteral("itemDescription")) != nullptr; }, phaseTimeoutMs));
    // The row's model, gone with its row when the tab shows the list anew.
    QPointer<QObject> rowModel;
    if (QQuickItem* row = host.shown(QStringLiteral("actionItemRow")))
        rowModel = row->property("viewModel").value<QObject*>();
    phases.append(measure("an item's assignee picker opened", [&] { if (rowModel) QMetaObject::invokeMethod(rowModel, "openAssigneePicker"); },
                          [&] { return host.inOverlay(QStringLiteral("attendeeRow")) != nullptr; }, phaseTimeoutMs));
    phases.append(measure("a person picked", [&] { click(host.inOverlay(QStringLiteral("attendeeRow"))); },
                          [&] { return (!rowModel || !rowModel->property("showAssigneePopover").toBool()) && !fixture.context().hasChanges(); },
                          phaseTimeoutMs));

    QStringList topics;
    for (int i = 0; i < count; ++i)
        topics.append(words(random, 2));
    for (const bool names : {false, true}) {
        std::unique_ptr<QQuickItem> chips;
        const char* made = names ? "a row of name chips made" : "a row of topic chips made";
        phases.append(measure(made,
                              [&] {
                                  chips = host.make(names ? "import QtQuick\nimport Tanvo.Views.MeetingDetail\n"
                                                            "ContinuityChipSection { width: 900; title: \"Attendees\"; symbol: \"person.fill\" }"
                                                          : "import QtQuick\nimport Tanvo.Views.MeetingDetail\nFlowChips { width: 900 }");
                                  if (chips)
                                      chips->setProperty(names ? "texts" : "topics", names ? people : topics);
                              },
                              [&] { return chips && chips->height() > 0; }, phaseTimeoutMs));
        QQuickItem* more = chips ? test::findItem(chips.get(), QStringLiteral("moreChipsButton")) : nullptr;
        const qreal before = chips ? chips->height() : 0;
        phases.append(measure(names ? "\"+N more\" of the name chips" : "\"+N more\" of the topic chips", [&] { click(more); },
                              [&] { return !more || chips->height() > before; }, phaseTimeoutMs));
        chips.reset();
        runFor(200);
    }

    EditLearningService::installShared(nullptr);
}

// Lines logged while it lives (not printed): how many megabytes they made and the longest.
class LogTally {
public:
    LogTally()
    {
        m_previous = Log::setSink([this](const QString& line) {
            const qint64 bytes = line.toUtf8().size() + 1;
            std::lock_guard lock(m_mutex);
            m_bytes += bytes;
            m_longest = std::max(m_longest, bytes);
        });
    }
    ~LogTally() { Log::setSink(std::move(m_previous)); }
    void print()
    {
        std::lock_guard lock(m_mutex);
        std::printf("%-44s %11.1f MB, its longest line %.1f KB\n", "the log", megabytes(m_bytes), double(m_longest) / 1024.0);
    }

private:
    std::mutex m_mutex;
    qint64 m_bytes = 0;
    qint64 m_longest = 0;
    Log::Sink m_previous;
};

// An analysis answer that looped on one list: `count` distinct lines of about `lineLength`
// characters under `header`, after a title and a summary and before one action item.
QString loopedListAnswer(const QString& header, int count, int lineLength)
{
    std::mt19937 random(13);
    QString filler;
    while (filler.size() < lineLength)
        filler += words(random, 40) + QStringLiteral(". ");
    QString answer = QStringLiteral("TITLE: Quarterly planning review\nSUMMARY: The team went over the plan.\n") + header + u'\n';
    answer.reserve(qsizetype(count) * (filler.size() + 24) + 256);
    for (int i = 0; i < count; ++i)
        answer += QStringLiteral("- Point %1: ").arg(i) + filler + u'\n';
    answer += QStringLiteral("ACTION_ITEMS:\n- Send the plan | Dana Kim\n");
    return answer;
}

// The answer of `count` lines under each header, read by the single request's reader (a short
// transcript) and by the chunked workflow's (a long one: each chunk and the final pass get it),
// from "Analyze" in the toolbar to the Insights tab showing the topics kept.
void loopedAnswers(test::MeetingDetailFixture& fixture, DetailHost& host, int count, int lineLength)
{
    std::mt19937 random(15);
    const QString shortTranscript = transcript(random);
    QString longTranscript;
    while (longTranscript.size() <= MeetingService::singlePassCharacterLimit)
        longTranscript += transcript(random);
    const qsizetype chunks = MeetingTranscriptWorkflow(*fixture.models.mlx, *fixture.models.defaults).chunkTranscript(longTranscript).size();
    // A cloud service streams such an answer in events of about a kilobyte.
    fixture.models.script->pieceLength = 1024;
    fixture.meetingService->setModelContext(&fixture.context());
    for (const char* header : {"KEY_TOPICS:", "KEY POINTS:"}) {
        const QString answer = loopedListAnswer(QString::fromLatin1(header), count, lineLength);
        for (const bool isChunked : {false, true}) {
            std::printf("\nAn answer of %d lines of %d KB under %s (%.1f MB), read %s\n", count, lineLength / 1000, header,
                        megabytes(answer.toUtf8().size()), isChunked ? "by the chunked workflow (a long transcript)" : "in a single pass");
            auto meeting = fixture.meeting(QStringLiteral("Planning"), isChunked ? longTranscript : shortTranscript);
            const qsizetype calls = isChunked ? chunks + 1 : 1;
            for (qsizetype i = 0; i < calls; ++i)
                fixture.models.script->push(answer);
            host.show(*meeting);
            runUntil([&] { return host.shown(QStringLiteral("analyzeButton")) != nullptr; }, phaseTimeoutMs);
            runFor(300);
            LogTally log;
            Phases phases;
            phases.append(measure("Analyze, until the analysis is stored", [&] { click(host.shown(QStringLiteral("analyzeButton"))); },
                                  [&] { return meeting->isProcessed() && host.model() && !host.model()->isReanalyzing(); },
                                  phaseTimeoutMs));
            phases.append(measure("Insights tab opened", [&] { host.clickTab(QStringLiteral("Insights")); },
                                  [&] { return host.shown(QStringLiteral("topicTitle")) != nullptr; }, phaseTimeoutMs));
            phases.append(measure("Overview tab opened", [&] { host.clickTab(QStringLiteral("Overview")); },
                                  [&] { return host.shown(QStringLiteral("tab_Overview")) != nullptr; }, phaseTimeoutMs));
            log.print();
            std::printf("%-44s %11lld, a summary of %lld characters\n", "topics kept", qint64(meeting->keyTopics().size()),
                        qint64(meeting->summary().size()));
            {
                std::lock_guard lock(fixture.models.script->mutex);
                fixture.models.script->answers.clear();
            }
        }
    }
    fixture.models.script->pieceLength = 7;
}

// An answer of `count` highlights of about `textLength` characters each, as JSON: "Generate
// Highlights" on the Highlights tab until the timeline shows the twelve kept.
void manyHighlights(test::MeetingDetailFixture& fixture, DetailHost& host, int count, int textLength)
{
    std::mt19937 random(17);
    QString filler;
    while (filler.size() < textLength)
        filler += words(random, 40) + QStringLiteral(". ");
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < count; ++i)
        list.push_back({{"timestamp_seconds", i * 5}, {"type", "important"}, {"text", QStringLiteral("Moment %1: ").arg(i).toStdString() + filler.toStdString()}, {"note", ""}});
    const QString answer = QString::fromStdString(nlohmann::json{{"highlights", list}}.dump());
    auto meeting = fixture.meeting(QStringLiteral("Key moments"), transcript(random));
    meeting->setAudioDuration(double(count) * 5);
    meeting->setIsProcessed(true);
    fixture.context().save();
    std::printf("\nAn answer of %d highlights of %d KB each (%.1f MB of JSON)\n", count, textLength / 1000,
                megabytes(answer.toUtf8().size()));
    fixture.models.script->pieceLength = 1024;
    fixture.models.script->push(answer);
    host.show(*meeting);
    runUntil([&] { return host.shown(QStringLiteral("tab_Highlights")) != nullptr; }, phaseTimeoutMs);
    host.clickTab(QStringLiteral("Highlights"));
    runUntil([&] { return host.shown(QStringLiteral("generatorButton")) != nullptr; }, phaseTimeoutMs);
    runFor(300);
    Phases phases;
    phases.append(measure("Generate Highlights, until the timeline shows", [&] { click(host.shown(QStringLiteral("generatorButton"))); },
                          [&] { return host.shown(QStringLiteral("highlightText")) != nullptr && !fixture.highlights->isGenerating(); },
                          phaseTimeoutMs));
    std::printf("%-44s %11lld\n", "highlights kept", qint64(meeting->highlights().size()));
    fixture.models.script->pieceLength = 7;
}

void projectOfThousands(test::MeetingDetailFixture& fixture, DetailHost& host, int count)
{
    std::mt19937 random(13);
    std::printf("\nA project of %d decisions and %d risks\n", count, count);
    Phases phases;
    auto project = Project::make(QUuid::createUuid(), QStringLiteral("Migration"), std::nullopt, QString(), QStringLiteral("0EA5E9"),
                                 QStringLiteral("folder.fill"));
    QList<ProjectDecision> decisions(count);
    QList<ProjectRisk> risks(count);
    for (int i = 0; i < count; ++i) {
        decisions[i].summary = QStringLiteral("Decision %1: ").arg(i) + words(random, 12);
        decisions[i].rationale = words(random, 8);
        decisions[i].madeAt = Dates::now().addSecs(-60 * i);
        risks[i].title = QStringLiteral("Risk %1: ").arg(i) + words(random, 10);
        risks[i].details = words(random, 16);
        risks[i].owner = QStringLiteral("Dana Kim");
    }
    project->setManualDecisions(decisions);
    project->setRisks(risks);
    fixture.context().insert(project);
    fixture.context().save();
    const auto tab = [&](const char* name) {
        if (QQuickItem* view = host.detail())
            view->property("viewModel").value<QObject*>()->setProperty("selectedTab", QString::fromLatin1(name));
    };
    // Open once its Overview shows the week-over-week card (made with the rest of the tab).
    phases.append(measure("project opened on its Overview", [&] { host.showProject(project->id()); },
                          [&] { return host.shown(QStringLiteral("deltaDigestCard")) != nullptr; }, phaseTimeoutMs));
    phases.append(measure("Decisions tab opened", [&] { tab("decisions"); },
                          [&] { return host.shown(QStringLiteral("decisionSummary")) != nullptr; }, phaseTimeoutMs));
    phases.append(measure("a decision's menu opened", [&] { click(host.shown(QStringLiteral("decisionMenuButton"))); },
                          [&] { return host.inOverlay(QStringLiteral("deleteDecisionItem")) != nullptr; }, phaseTimeoutMs));
    if (QQuickItem* item = host.inOverlay(QStringLiteral("deleteDecisionItem")))
        QMetaObject::invokeMethod(item->property("menu").value<QObject*>(), "close");
    phases.append(measure("Risks tab opened", [&] { tab("risks"); },
                          [&] { return host.shown(QStringLiteral("riskTitle")) != nullptr; }, phaseTimeoutMs));
    phases.append(measure("a risk's menu opened", [&] { click(host.shown(QStringLiteral("riskMenuButton"))); },
                          [&] { return host.inOverlay(QStringLiteral("closeOrReopenItem")) != nullptr; }, phaseTimeoutMs));
}

}  // namespace

int main(int argc, char** argv)
{
    // Each figure shows as soon as it is measured, also through a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    test::prepareEnvironment();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tanvo"));
    bool quick = false;
    QString only;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0)
            quick = true;
        else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc)
            only = QString::fromLatin1(argv[++i]);
    }
    const auto runs = [&](const char* name) { return only.isEmpty() || only == QLatin1String(name); };
    Log::setSink([](const QString&) {});
    const int scale = quick ? 10 : 1;
    {
        test::MeetingDetailFixture fixture;
        fixture.models.defaults->setValue(QString::fromLatin1(DataController::syncEnabledKey), false);
        DetailHost host;
        // The detail's QML types are compiled on first use, once per run, whatever the meeting.
        host.warmUp(*fixture.meeting(QStringLiteral("Warm-up"), QStringLiteral("**You:** Hello.")));
        if (runs("decisions"))
            decisionsAndRisks(fixture, host, 10'000 / scale);
        if (runs("lists"))
            everyOtherList(fixture, host, 10'000 / scale);
        if (runs("speakers"))
            manySpeakers(fixture, host, 50'000 / scale);
        if (runs("long-transcript"))
            longTranscript(fixture, host, 200'000 / scale);
        if (runs("action-items"))
            longActionItems(fixture, host, 20, 100'000 / scale);
        if (runs("pickers"))
            pickersAndChips(fixture, host, 10'000 / scale);
        if (runs("project"))
            projectOfThousands(fixture, host, 10'000 / scale);
        if (runs("answers"))
            loopedAnswers(fixture, host, 5'000 / scale, 10'000);
        if (runs("highlights"))
            manyHighlights(fixture, host, 5'000 / scale, 10'000);
    }
    return 0;
}
