// Which installed application opens a link or a folder, read from the same association files
// and desktop entries the desktop's launchers read, and how it is started. Each lookup case is a
// row: the files it writes (relative to a fresh root holding "config" and "apps" folders), the
// MIME type asked for and the entry expected (empty: none).

#include "platform/DesktopApplications.h"
#include "support/InstalledApplications.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace tanvo;
using namespace tanvo::test;

namespace {

// Writes desktop entries and association lists into temporary folders and checks three steps in
// turn: which entry a MIME type leads to, how that entry's Exec line becomes an argument list for
// one link, and whether opening a link starts the program. The lookup tests hand their folders to
// applicationFor, and the Exec test fills an Application by hand, so neither depends on what the
// machine has installed. The last test calls open(), which takes no folders, and works through an
// InstalledApplications object that has to live as long as the test.
constexpr auto mailto = "x-scheme-handler/mailto";

// Exec names /bin/sh so that a row about associations does not fail the check for a missing
// program. The extra text follows the MimeType line and so stays in the same group; it has to
// bring its own line end, as in "Hidden=true\n".
QByteArray entry(const char* name, const char* mimeTypes, const char* extra = "")
{
    // Starting from a QByteArray makes every + a string concatenation; two plain literals or
    // pointers cannot be added.
    return QByteArray("[Desktop Entry]\nType=Application\nName=") + name + "\nExec=/bin/sh %u\nMimeType=" + mimeTypes + "\n"
           + extra;
}

}  // namespace

TEST(DesktopApplications, FindsTheApplicationTheDesktopOpensATypeWith)
{
    // Rows about lists and the cache give their entry an empty MimeType, so a match can only come
    // from the list or the cache. In the row on the user's default both entries name the type and
    // a-mail sorts first, so b-mail can only win through mimeapps.list.
    const struct {
        const char* name;
        QList<std::pair<const char*, QByteArray>> files;
        // This is the entry's id: its path below the applications folder with slashes turned into
        // dashes, so apps/kde/mail.desktop becomes kde-mail.desktop.
        const char* expected;
    } cases[] = {
        {"nothing installed", {}, ""},
        {"an entry naming the type",
         {{"apps/mail.desktop", entry("Mail", "text/plain;x-scheme-handler/mailto;")}},
         "mail.desktop"},
        {"an entry naming other types only", {{"apps/editor.desktop", entry("Editor", "text/plain;")}}, ""},
        {"the user's default wins over an entry naming the type",
         {{"apps/a-mail.desktop", entry("A", "x-scheme-handler/mailto;")},
          {"apps/b-mail.desktop", entry("B", "x-scheme-handler/mailto;")},
          {"config/mimeapps.list", "[Default Applications]\nx-scheme-handler/mailto=b-mail.desktop\n"}},
         "b-mail.desktop"},
        {"a default that is not installed falls through to the next one",
         {{"apps/mail.desktop", entry("Mail", "")},
          {"config/mimeapps.list", "[Default Applications]\nx-scheme-handler/mailto=gone.desktop;mail.desktop;\n"}},
         "mail.desktop"},
        {"an added association counts",
         {{"apps/client.desktop", entry("Client", "")},
          {"config/mimeapps.list", "[Added Associations]\nx-scheme-handler/mailto=client.desktop;\n"}},
         "client.desktop"},
        {"a removed association hides the entry",
         {{"apps/mail.desktop", entry("Mail", "x-scheme-handler/mailto;")},
          {"config/mimeapps.list", "[Removed Associations]\nx-scheme-handler/mailto=mail.desktop;\n"}},
         ""},
        {"a hidden entry is not installed",
         {{"apps/mail.desktop", entry("Mail", "x-scheme-handler/mailto;", "Hidden=true\n")}},
         ""},
        {"an entry whose program is missing is not installed",
         {{"apps/mail.desktop", "[Desktop Entry]\nType=Application\nName=Mail\nExec=no-such-mail-program %u\n"
                                "MimeType=x-scheme-handler/mailto;\n"}},
         ""},
        {"an entry whose TryExec is missing is not installed",
         {{"apps/mail.desktop", entry("Mail", "x-scheme-handler/mailto;", "TryExec=no-such-mail-program\n")}},
         ""},
        {"the folder's cache is read instead of its entries",
         {{"apps/mail.desktop", entry("Mail", "")},
          {"apps/mimeinfo.cache", "[MIME Cache]\nx-scheme-handler/mailto=mail.desktop;\n"}},
         "mail.desktop"},
        {"an entry in a subfolder has the subfolder in its name",
         {{"apps/kde/mail.desktop", entry("Mail", "x-scheme-handler/mailto;")}},
         "kde-mail.desktop"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Each row gets its own root, so an entry or list written for one row cannot answer the
        // next.
        const QString root = makeTemporaryFolder(QStringLiteral("associations"));
        for (const auto& [path, contents] : row.files)
            InstalledApplications::writeFile(root + u'/' + QString::fromLatin1(path), contents);
        DesktopApplications::Folders folders;
        folders.configFolders = {root + QStringLiteral("/config")};
        folders.applicationFolders = {root + QStringLiteral("/apps")};
        const auto application = DesktopApplications::applicationFor(QString::fromLatin1(mailto), folders);
        // No application becomes a null QString, which Qt compares equal to the empty text of a
        // row that expects none.
        EXPECT_EQ(application ? application->id : QString(), QString::fromLatin1(row.expected));
    }
}

// The three entries name no MIME type, so only the order in which the lists are consulted decides
// between them.
TEST(DesktopApplications, TheDesktopsOwnListAndTheUsersFoldersComeFirst)
{
    const QString root = makeTemporaryFolder(QStringLiteral("precedence"));
    for (const char* name : {"user", "system", "other"})
        InstalledApplications::writeFile(root + QStringLiteral("/apps/%1.desktop").arg(QString::fromLatin1(name)),
                                         entry(name, ""));
    InstalledApplications::writeFile(root + QStringLiteral("/system-config/mimeapps.list"),
                                     "[Default Applications]\ninode/directory=system.desktop\n");
    InstalledApplications::writeFile(root + QStringLiteral("/user-config/mimeapps.list"),
                                     "[Default Applications]\ninode/directory=user.desktop\n");
    InstalledApplications::writeFile(root + QStringLiteral("/user-config/xfce-mimeapps.list"),
                                     "[Default Applications]\ninode/directory=other.desktop\n");
    DesktopApplications::Folders folders;
    // The order of this list is the precedence: both folders name a default for inode/directory,
    // and the first one has to win.
    folders.configFolders = {root + QStringLiteral("/user-config"), root + QStringLiteral("/system-config")};
    folders.applicationFolders = {root + QStringLiteral("/apps")};
    // With desktopNames empty, xfce-mimeapps.list must not count although it lies in the first
    // folder.
    EXPECT_EQ(DesktopApplications::applicationFor(QStringLiteral("inode/directory"), folders)->id, QStringLiteral("user.desktop"));
    // The files stay as they are; naming the desktop is enough to put its prefixed list ahead of
    // the plain one in the same folder.
    folders.desktopNames = {QStringLiteral("xfce")};
    EXPECT_EQ(DesktopApplications::applicationFor(QStringLiteral("inode/directory"), folders)->id, QStringLiteral("other.desktop"));
}

TEST(DesktopApplications, SplitsAnExecLineAndFillsInItsFieldCodes)
{
    // %u and %U pass the link, %f and %F a local path, so a mailto link has no command under %f.
    // An Exec without a field code gets the link appended. In the long row %c becomes the name, %%
    // a single percent sign, and %i and %d leave no argument behind. In the last row two
    // backslashes stand before each inner quote: one level of escaping belongs to the entry's
    // string value, the other to the quoted argument, and a bare quote remains.
    const struct {
        const char* exec;
        const char* url;
        QStringList expected;  // empty: cannot be started on that link
    } cases[] = {
        {"/bin/mail %u", "mailto:ravi@example.com?subject=Hi%20there", {"/bin/mail", "mailto:ravi@example.com?subject=Hi%20there"}},
        {"/bin/mail --compose=%U", "mailto:a@b.c", {"/bin/mail", "--compose=mailto:a@b.c"}},
        {"/bin/files %F", "file:///home/me/Exports", {"/bin/files", "/home/me/Exports"}},
        {"/bin/files %f", "mailto:a@b.c", {}},
        {"/bin/mail", "mailto:a@b.c", {"/bin/mail", "mailto:a@b.c"}},
        {"/bin/mail %i --name %c %% %d %u", "mailto:a@b.c", {"/bin/mail", "--name", "Mail", "%", "mailto:a@b.c"}},
        {"\"/opt/My Mail/mail\" \"--title=say \\\\\"hi\\\\\"\" %u", "mailto:a@b.c",
         {"/opt/My Mail/mail", "--title=say \"hi\"", "mailto:a@b.c"}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.exec);
        DesktopApplications::Application application;
        application.name = QStringLiteral("Mail");
        // A line that fails to split becomes an empty list, so a row that expects a program then
        // fails in the comparison below.
        application.exec = DesktopApplications::splitExec(QString::fromUtf8(row.exec)).value_or(QStringList());
        EXPECT_EQ(DesktopApplications::commandFor(application, QUrl(QString::fromUtf8(row.url))), row.expected);
    }
    // An unclosed quote gives no value at all, not the arguments read so far.
    EXPECT_FALSE(DesktopApplications::splitExec(QStringLiteral("/bin/mail \"unterminated %u")));
}

TEST(DesktopApplications, OpensALinkOrAFolderWithItsApplicationAndRefusesWithoutOne)
{
    InstalledApplications desktop;
    const QUrl mail(QStringLiteral("mailto:ravi@example.com?subject=Launch%20plan&body=1%2B1"));
    const QString folder = makeTemporaryFolder(QStringLiteral("Exports"));
    // Both refusals have to be checked before the installs below, which give these two types an
    // application.
    EXPECT_FALSE(DesktopApplications::open(mail));
    EXPECT_FALSE(DesktopApplications::open(QUrl::fromLocalFile(folder)));

    desktop.install(QStringLiteral("mail-client"), QStringLiteral("x-scheme-handler/mailto;"));
    desktop.install(QStringLiteral("file-manager"), QStringLiteral("inode/directory;"), true, QStringLiteral("%U"));
    EXPECT_TRUE(DesktopApplications::open(mail));
    // Comparing the whole list also proves a single start. The link arrives still encoded: %2B
    // decoded to a plus sign would change the message body.
    EXPECT_EQ(desktop.startsOf(QStringLiteral("mail-client")), QStringList{mail.toString(QUrl::FullyEncoded)});
    EXPECT_TRUE(DesktopApplications::open(QUrl::fromLocalFile(folder)));
    // The entry was installed with %U, so the folder arrives as a file URL and not as a path.
    EXPECT_EQ(desktop.startsOf(QStringLiteral("file-manager")), QStringList{QUrl::fromLocalFile(folder).toString()});
}
