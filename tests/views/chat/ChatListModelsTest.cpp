// The lists inside the Chat page: a scope picker's search (sort key or subtitle, trimmed and
// case-blind, the chosen row marked, its empty texts) and an answer's sources (chips opened and
// closed independently, excerpt cards in citation order, a source's meeting opened through the
// app notification), with their row signals checked by QAbstractItemModelTester.
#include "platform/AppNotificationCenter.h"
#include "platform/Ids.h"
#include "views/chat/MacChatScopePickerViewModel.h"
#include "views/chat/MacChatSourcesViewModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QVariantMap>

#include <gtest/gtest.h>

using namespace tanvo;

namespace {

// Builds one picker row as a plain map. The sort key is given apart from the title, so a test can
// tell a match on the key from one on the visible text, and a fresh id keeps two rows with equal
// titles distinct.
QVariantMap option(const QString& title, const QString& subtitle, const QString& sortKey)
{
    return {{"id", uuidText(QUuid::createUuid())}, {"title", title}, {"subtitle", subtitle}, {"icon", "folder"}, {"sortKey", sortKey}};
}

// Reads through index() and data() in row order, so comparing the result checks the order of the
// rows as well as their content.
QStringList titles(const QAbstractItemModel& model, int role)
{
    QStringList list;
    for (int row = 0; row < model.rowCount(); ++row)
        list.append(model.index(row, 0).data(role).toString());
    return list;
}

// Looks the role up backwards, from name to number. An unknown name gives -1, which the caller has
// to rule out before passing the result to data().
int roleNamed(const QAbstractItemModel& model, const QByteArray& name)
{
    return model.roleNames().key(name, -1);
}

}  // namespace

TEST(ChatListModels, AScopePickerSearchesSortKeysAndSubtitles)
{
    MacChatScopePickerViewModel picker;
    // Attached while the model is still empty, so it sees the options arriving and the later
    // filter changes. In Fatal mode a wrong row signal aborts the run instead of failing one
    // expectation.
    QAbstractItemModelTester tester(&picker, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(picker.emptyText(), QStringLiteral("Nothing to filter by yet"));
    picker.setOptions({option("Acme", "3 meetings", "acme"), option("Beta Corp", "1 meeting", "beta corp"),
                       option("Café Noir", "No meetings", "café noir")});
    const int title = roleNamed(picker, "title");
    ASSERT_GE(title, 0);

    struct Case {
        const char* search;
        QStringList shown;
    };
    // "  BETA " is trimmed and folded before it finds "beta corp"; "3 MEET" can only come from the
    // subtitle "3 meetings". The Café case types an e followed by a combining accent, while the
    // option holds the single letter é, so both spellings must compare equal. "zzz" has to stay
    // last: the empty text checked after the loop needs a search without results.
    const Case cases[] = {
        {"", {"Acme", "Beta Corp", "Café Noir"}},
        {"  BETA ", {"Beta Corp"}},
        {"meeting", {"Acme", "Beta Corp", "Café Noir"}},
        {"3 MEET", {"Acme"}},
        {"cafe\u0301", {"Café Noir"}},
        {"zzz", {}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.search);
        picker.setSearchText(QString::fromUtf8(row.search));
        EXPECT_EQ(titles(picker, title), row.shown);
        EXPECT_EQ(picker.count(), row.shown.size());
    }
    EXPECT_EQ(picker.emptyText(), QStringLiteral("No matches"));
    // A lone space filters nothing once trimmed, yet the clear button shows: it follows the text
    // as typed.
    picker.setSearchText(QStringLiteral(" "));
    EXPECT_TRUE(picker.showsClearSearch());
}

TEST(ChatListModels, SourcesOpenTheirExcerptsAndTheirMeeting)
{
    AppNotificationCenter notifications;
    MacChatSourcesViewModel sources(notifications);
    QAbstractItemModelTester tester(&sources, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QString weekly = uuidText(QUuid::createUuid());
    sources.setSources({QVariantMap{{"id", uuidText(QUuid::createUuid())}, {"index", 1}, {"meetingId", weekly},
                                    {"meetingTitle", "Weekly sync"}, {"date", QDateTime(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC)},
                                    {"excerpt", "We agreed."}},
                        QVariantMap{{"id", uuidText(QUuid::createUuid())}, {"index", 2}, {"meetingId", uuidText(QUuid::createUuid())},
                                    {"meetingTitle", "Retro"}, {"date", QDateTime(QDate(2026, 1, 6), QTime(9, 0), Qt::UTC)},
                                    {"excerpt", "Too many meetings."}}});
    EXPECT_EQ(sources.countText(), QStringLiteral("2"));
    EXPECT_EQ(sources.index(0).data(MacChatSourcesViewModel::chipLabelRole).toString(), QStringLiteral("#1"));
    EXPECT_EQ(sources.index(1).data(MacChatSourcesViewModel::cardTitleRole).toString(), QStringLiteral("[#2] Retro"));

    // The argument is the row, counted from 0, not the citation number: toggleSource(1) opens the
    // source cited as #2. Opening row 0 afterwards must leave row 1 open, and closing row 1 must
    // leave row 0 open.
    sources.toggleSource(1);
    sources.toggleSource(0);
    EXPECT_TRUE(sources.index(0).data(MacChatSourcesViewModel::isExpandedRole).toBool());
    EXPECT_TRUE(sources.index(1).data(MacChatSourcesViewModel::isExpandedRole).toBool());
    sources.toggleSource(1);
    EXPECT_FALSE(sources.index(1).data(MacChatSourcesViewModel::isExpandedRole).toBool());
    EXPECT_TRUE(sources.index(0).data(MacChatSourcesViewModel::isExpandedRole).toBool());

    // The spy starts only now, so the single expected signal belongs to openSourceMeeting. The
    // size is asserted because first() on an empty list is invalid.
    QSignalSpy posted(&notifications, &AppNotificationCenter::posted);
    sources.openSourceMeeting(0);
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted.first().at(0).toString(), QString::fromLatin1(AppNotificationCenter::macNavigateToMeeting));
    EXPECT_EQ(posted.first().at(1).toMap().value("meetingID").toString(), weekly);
}
