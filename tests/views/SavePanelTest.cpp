// The save panel of the exports: where a typed name or path leads (a table: relative and
// absolute paths, "~", folders, missing folders, files in the way, the extension), and the panel
// as the user meets it, loaded offscreen with no QML warning: the proposed name survives moving
// between folders, the entries are chosen and opened with the keys too, New Folder makes and
// opens a folder, an empty name says why nothing was
// saved, a typed path is honoured with its folder made, and a file that is there is replaced
// only after asking (a symbolic link there is replaced itself, and the question says so). To add
// a case of typed text, add a row to the table.
#include "ViewTestSupport.h"

#include "views/shared/SavePanelModel.h"

#include <QDir>
#include <QFile>
#include <QQmlExtensionPlugin>
#include <QSignalSpy>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)

using namespace tanvo;
using namespace tanvo::test;

namespace {

// A folder with a sub-folder, a Markdown file and a file named like a folder would be.
struct Disk {
    QString root = makeTemporaryFolder(QStringLiteral("save-panel"));
    Disk()
    {
        QDir(root).mkpath(QStringLiteral("Reports/2026"));
        touch(QStringLiteral("notes.md"));
        touch(QStringLiteral("plain"));
        touch(QStringLiteral("Reports/old.md"));
    }
    void touch(const QString& relative) const
    {
        QFile file(root + u'/' + relative);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
};

QStringList names(const KeyedRowsModel& rows)
{
    QStringList list;
    for (const QVariantMap& row : rows.rows())
        list.append(row.value(QStringLiteral("name")).toString());
    return list;
}

}  // namespace

TEST(SavePanel, ATypedNameOrPathLeadsWhereItSays)
{
    using Kind = SavePanelModel::Target::Kind;
    Disk disk;
    const QString r = disk.root;
    const QString home = QDir::homePath();
    const struct {
        const char* name;
        QString typed;
        Kind kind;
        QString path;
        bool needsFolder;
        bool exists;
        const char* message;
    } cases[] = {
        {"a plain name gets the extension", QStringLiteral("typed"), Kind::file, r + "/typed.md", false, false, ""},
        {"white space around is dropped", QStringLiteral("  typed.md \n"), Kind::file, r + "/typed.md", false, false, ""},
        {"the extension in any case is kept", QStringLiteral("Typed.MD"), Kind::file, r + "/Typed.MD", false, false, ""},
        {"another extension gets ours after it", QStringLiteral("typed.txt"), Kind::file, r + "/typed.txt.md", false, false, ""},
        {"a relative path in the folder shown", QStringLiteral("Reports/2026/q1"), Kind::file, r + "/Reports/2026/q1.md", false, false, ""},
        {"a relative path whose folder is missing", QStringLiteral("New/Deeper/q1"), Kind::file, r + "/New/Deeper/q1.md", true, false, ""},
        {"an absolute path elsewhere", r + QStringLiteral("/Reports/typed.md"), Kind::file, r + "/Reports/typed.md", false, false, ""},
        {"an absolute path with a missing folder", r + QStringLiteral("/made/typed.md"), Kind::file, r + "/made/typed.md", true, false, ""},
        {"dots are resolved", QStringLiteral("Reports/../typed"), Kind::file, r + "/typed.md", false, false, ""},
        {"a file that is there", QStringLiteral("notes"), Kind::file, r + "/notes.md", false, true, ""},
        {"the home folder as ~", QStringLiteral("~/typed"), Kind::file, home + "/typed.md", false, false, ""},
        {"a folder's name opens it", QStringLiteral("Reports"), Kind::folder, r + "/Reports", false, false, ""},
        {"a folder's path opens it", r + QStringLiteral("/Reports/2026/"), Kind::folder, r + "/Reports/2026", false, false, ""},
        {"~ alone is the home folder", QStringLiteral("~"), Kind::folder, home, false, false, ""},
        {"..", QStringLiteral(".."), Kind::folder, QFileInfo(r).path(), false, false, ""},
        {"nothing typed", QStringLiteral("   "), Kind::refused, QString(), false, false, "Nothing was saved: type a name for the file."},
        {"a file where a folder should be", QStringLiteral("plain/typed"), Kind::refused, QString(), false, false,
         "\u201Cplain\u201D is a file, not a folder: nothing can be saved in it."},
        {"a missing folder named with a slash", QStringLiteral("Missing/"), Kind::refused, QString(), false, false,
         "There is no folder \u201C"},
        {"a name longer than the disk allows", QString(260, u'n'), Kind::refused, QString(), false, false, "The name is too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto target = SavePanelModel::resolve(r, c.typed, QStringLiteral("md"));
        EXPECT_EQ(target.kind, c.kind);
        EXPECT_EQ(target.path, c.path);
        EXPECT_EQ(target.needsFolder, c.needsFolder);
        EXPECT_EQ(target.exists, c.exists);
        if (*c.message)
            EXPECT_TRUE(target.message.startsWith(QString::fromUtf8(c.message))) << target.message.toStdString();
        else
            EXPECT_TRUE(target.message.isEmpty()) << target.message.toStdString();
    }
    // A link there, also one to nothing, is there: Save asks, and says where the link points.
    const QString elsewhere = makeTemporaryFolder(QStringLiteral("elsewhere")) + QStringLiteral("/target.md");
    disk.touch(QStringLiteral("plain.md"));
    ASSERT_TRUE(QFile::link(elsewhere, r + QStringLiteral("/dangling.md")));
    ASSERT_TRUE(QFile::link(r + QStringLiteral("/plain.md"), r + QStringLiteral("/linked.md")));
    for (const auto& [typed, target] : {std::pair(QStringLiteral("dangling"), elsewhere),
                                        std::pair(QStringLiteral("linked"), r + QStringLiteral("/plain.md")),
                                        std::pair(QStringLiteral("plain"), QString())}) {
        SCOPED_TRACE(typed.toStdString());
        const auto resolved = SavePanelModel::resolve(r, typed, QStringLiteral("md"));
        EXPECT_TRUE(resolved.exists);
        EXPECT_EQ(resolved.linkTarget, target);
    }

    // Without an extension a name is taken as typed.
    EXPECT_EQ(SavePanelModel::resolve(r, QStringLiteral("clip"), QString()).path, r + "/clip");
    // Resolving touches nothing.
    EXPECT_FALSE(QFileInfo::exists(r + QStringLiteral("/New")));
}

TEST(SavePanel, TheUserSavesByNameByPathAndInANewFolder)
{
    Disk disk;
    QmlFixture qml(900, 640);
    QQuickItem* root = qml.load("import QtQuick\nimport Tanvo.Views", "Item { SavePanel { objectName: \"panel\"; title: \"Export Meeting\"; extension: \"md\" } }");
    ASSERT_TRUE(root);
    qml.show();
    QObject* panel = root->findChild<QObject*>(QStringLiteral("panel"));
    ASSERT_TRUE(panel);
    auto* model = panel->property("viewModel").value<SavePanelModel*>();
    ASSERT_TRUE(model);
    QSignalSpy accepted(panel, SIGNAL(accepted()));
    QSignalSpy rejected(panel, SIGNAL(rejected()));
    QQuickItem* overlay = qml.window.contentItem()->parentItem();
    const auto item = [&](const char* name) { return visibleItem(overlay ? overlay : qml.window.contentItem(), QString::fromLatin1(name)); };
    const auto open = [&](const QString& proposed) {
        panel->setProperty("selectedFile", QUrl::fromLocalFile(proposed));
        QMetaObject::invokeMethod(panel, "open");
        EXPECT_TRUE(waitUntil([&] { return panel->property("opened").toBool() && !model->isListing(); }));
    };
    // In `folder` with its entries listed: the folder changes at once, its entries a listing later.
    const auto listed = [&](const QString& folder) {
        return waitUntil([&] { return model->folder() == folder && !model->isListing(); });
    };
    const auto press = [&](const char* name) {
        QQuickItem* button = item(name);
        ASSERT_TRUE(button) << name;
        clickItem(qml.window, button);
    };
    const auto typeName = [&](const QString& text) {
        QQuickItem* field = item("fileNameTextField");
        ASSERT_TRUE(field);
        field->forceActiveFocus();
        QMetaObject::invokeMethod(field, "selectAll");
        for (const QChar character : text)
            QTest::keyClick(&qml.window, character.toLatin1());
    };

    // Proposed in the disk's folder: its folders first, then its files, the others dimmed.
    open(disk.root + QStringLiteral("/Meeting — 2026-03-14.md"));
    EXPECT_EQ(textOf(item("savePanelMessage")), QStringLiteral("Save Meeting — 2026-03-14.md"));
    EXPECT_EQ(textOf(item("fileNameTextField")), QStringLiteral("Meeting — 2026-03-14.md"));
    EXPECT_EQ(names(*model->entries()), (QStringList{QStringLiteral("Reports"), QStringLiteral("notes.md"), QStringLiteral("plain")}));
    EXPECT_FALSE(model->entries()->get(2).value(QStringLiteral("isEnabled")).toBool());
    qml.window.requestActivate();
    writeScreenshot(qml.window, QStringLiteral("save-panel"));

    // Into a folder and out again: the proposed name stays in the field.
    QMetaObject::invokeMethod(item("folderEntries"), "forceLayout");
    QQuickItem* reports = visibleItems(item("folderEntries"), QStringLiteral("folderEntry")).value(0);
    ASSERT_TRUE(reports);
    clickItem(qml.window, reports);
    EXPECT_EQ(textOf(item("fileNameTextField")), QStringLiteral("Meeting — 2026-03-14.md")) << "a click on a folder names nothing";
    QTest::mouseDClick(&qml.window, Qt::LeftButton, {}, reports->mapToScene(QPointF(20, 10)).toPoint());
    ASSERT_TRUE(listed(disk.root + QStringLiteral("/Reports")));
    EXPECT_EQ(textOf(item("fileNameTextField")), QStringLiteral("Meeting — 2026-03-14.md"));
    press("folderUpButton");
    ASSERT_TRUE(listed(disk.root));
    EXPECT_EQ(textOf(item("fileNameTextField")), QStringLiteral("Meeting — 2026-03-14.md"));

    // The keys, once a click gave the entries the focus: Down chooses the file below (and names
    // it), passing over the one that cannot be chosen; Up the folder; Return opens it.
    QMetaObject::invokeMethod(item("folderEntries"), "forceLayout");
    reports = visibleItems(item("folderEntries"), QStringLiteral("folderEntry")).value(0);
    ASSERT_TRUE(reports);
    clickItem(qml.window, reports);
    ASSERT_TRUE(item("folderEntries")->hasActiveFocus());
    QTest::keyClick(&qml.window, Qt::Key_Down);
    EXPECT_EQ(textOf(item("fileNameTextField")), QStringLiteral("notes.md"));
    QTest::keyClick(&qml.window, Qt::Key_Down);
    QTest::keyClick(&qml.window, Qt::Key_Up);
    QTest::keyClick(&qml.window, Qt::Key_Return);
    ASSERT_TRUE(listed(disk.root + QStringLiteral("/Reports"))) << "Up chose Reports";
    press("folderUpButton");
    ASSERT_TRUE(listed(disk.root));

    // Save with an empty name says why nothing was saved and keeps the panel open.
    typeName(QString());
    QTest::keyClick(&qml.window, Qt::Key_Backspace);
    press("savePanelSave");
    EXPECT_EQ(textOf(item("savePanelNotice")), QStringLiteral("Nothing was saved: type a name for the file."));
    EXPECT_TRUE(panel->property("opened").toBool());
    EXPECT_EQ(accepted.count(), 0);

    // A typed absolute path into a folder that is not there: the folder is made, the file is
    // the one typed, the panel closes.
    const QString typedPath = disk.root + QStringLiteral("/Made/For it/typed.txt");
    typeName(typedPath);
    QTest::keyClick(&qml.window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return accepted.count() == 1; }));
    EXPECT_EQ(panel->property("selectedFile").toUrl().toLocalFile(), typedPath + QStringLiteral(".md"));
    EXPECT_TRUE(QFileInfo(disk.root + QStringLiteral("/Made/For it")).isDir());
    EXPECT_FALSE(panel->property("opened").toBool());
    EXPECT_EQ(rejected.count(), 0);

    // New Folder: a bad name is refused with its reason, a good one is made and opened.
    open(disk.root + QStringLiteral("/Meeting.md"));
    press("newFolderButton");
    QQuickItem* folderField = item("newFolderField");
    ASSERT_TRUE(folderField);
    EXPECT_EQ(textOf(folderField), QStringLiteral("untitled folder"));
    folderField->setProperty("text", QStringLiteral("Reports"));
    press("createFolderButton");
    EXPECT_EQ(textOf(item("savePanelNotice")), QStringLiteral("\u201CReports\u201D already exists in this folder."));
    folderField->setProperty("text", QStringLiteral("Board packs"));
    press("createFolderButton");
    ASSERT_TRUE(listed(disk.root + QStringLiteral("/Board packs")));
    EXPECT_FALSE(item("newFolderRow"));
    EXPECT_EQ(textsOf(visibleItems(item("folderCrumbs"), QStringLiteral("folderCrumb"))).last(), QStringLiteral("Board packs"));
    EXPECT_TRUE(waitUntil([&] { return item("emptyFolderText") != nullptr; }));
    EXPECT_EQ(textOf(item("fileNameTextField")), QStringLiteral("Meeting.md"));
    press("savePanelSave");
    ASSERT_TRUE(waitUntil([&] { return accepted.count() == 2; }));
    EXPECT_EQ(panel->property("selectedFile").toUrl().toLocalFile(), disk.root + QStringLiteral("/Board packs/Meeting.md"));

    // A file that is there is replaced only after asking; Don't Replace keeps the panel open.
    open(disk.root + QStringLiteral("/notes.md"));
    press("savePanelSave");
    EXPECT_EQ(textOf(item("savePanelNotice")), QStringLiteral("\u201Cnotes.md\u201D already exists. Do you want to replace it?"));
    press("savePanelCancel");
    EXPECT_FALSE(item("savePanelNotice"));
    EXPECT_TRUE(panel->property("opened").toBool());
    press("savePanelSave");
    press("savePanelSave");  // now labelled Replace
    ASSERT_TRUE(waitUntil([&] { return accepted.count() == 3; }));
    EXPECT_EQ(panel->property("selectedFile").toUrl().toLocalFile(), disk.root + QStringLiteral("/notes.md"));

    // A link is replaced itself, and the question says so.
    const QString elsewhere = makeTemporaryFolder(QStringLiteral("elsewhere")) + QStringLiteral("/kept.md");
    ASSERT_TRUE(QFile::link(elsewhere, disk.root + QStringLiteral("/linked.md")));
    open(disk.root + QStringLiteral("/linked.md"));
    press("savePanelSave");
    EXPECT_EQ(textOf(item("savePanelNotice")),
              QStringLiteral("\u201Clinked.md\u201D already exists as a link to \u201C%1\u201D. Replacing it replaces the "
                             "link with the new file; the file the link points to is not changed. Do you want to replace it?")
                  .arg(elsewhere));
    press("savePanelSave");  // Replace
    ASSERT_TRUE(waitUntil([&] { return accepted.count() == 4; }));
    EXPECT_EQ(panel->property("selectedFile").toUrl().toLocalFile(), disk.root + QStringLiteral("/linked.md"));

    // Cancel (and Escape) reject without choosing anything.
    open(disk.root + QStringLiteral("/Meeting.md"));
    press("savePanelCancel");
    ASSERT_TRUE(waitUntil([&] { return rejected.count() == 1; }));
    EXPECT_EQ(accepted.count(), 4);
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}
