#include "support/TestEnvironment.h"

#include "platform/ApplicationShutdown.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <clocale>
#include <cstdlib>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <unistd.h>

namespace tanvo::test {
namespace {

QTemporaryDir*& homeFolder()
{
    static QTemporaryDir* folder = nullptr;
    return folder;
}

// Each test process holds an exclusive lock on this file in its home for as long as it runs;
// the system frees it however the process ends, so a home whose lock can be taken belongs to a
// process that is gone (crashed, or killed at a time-out) and is removed by the next test run.
const QString homeLockName = QStringLiteral(".tanvo-test.lock");
const QString homePrefix = QStringLiteral("tanvo-test-");

bool lockFile(const QString& path, int flags, int* descriptor)
{
    const int file = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | flags, 0600);
    if (file < 0)
        return false;
    if (::flock(file, LOCK_EX | LOCK_NB) != 0) {
        ::close(file);
        return false;
    }
    *descriptor = file;
    return true;
}

// The lock file appears under its name only once it is locked, so another run never finds it
// free while this one starts.
void lockNewHome(const QString& home, int* descriptor)
{
    const QString lock = home + u'/' + homeLockName;
    if (lockFile(lock + QStringLiteral(".new"), O_CREAT | O_EXCL, descriptor))
        ::rename(QFile::encodeName(lock + QStringLiteral(".new")).constData(), QFile::encodeName(lock).constData());
}

void removeHome()
{
    delete homeFolder();
    homeFolder() = nullptr;
}

void removeHomesOfEndedRuns()
{
    QDir temporary(QDir::tempPath());
    const QFileInfoList homes = temporary.entryInfoList({homePrefix + u'*'}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& home : homes) {
        // Only homes made this way: a folder without the lock file may be a run just starting.
        if (home.isSymLink() || home.ownerId() != ::getuid() || !QFileInfo::exists(home.filePath() + u'/' + homeLockName))
            continue;
        int descriptor = -1;
        if (!lockFile(home.filePath() + u'/' + homeLockName, 0, &descriptor))
            continue;
        QDir(home.filePath()).removeRecursively();
        ::close(descriptor);
    }
}

}  // namespace

void prepareEnvironment()
{
    if (homeFolder())
        return;
    removeHomesOfEndedRuns();
    homeFolder() = new QTemporaryDir(QDir::tempPath() + u'/' + homePrefix + QStringLiteral("XXXXXX"));
    static int homeLock = -1;
    lockNewHome(homeFolder()->path(), &homeLock);
    // Removed when the test program ends (after main, whose application object is gone by then).
    std::atexit(removeHome);
    const QString home = homeFolder()->path();
    const auto set = [&](const char* name, const QString& relative) {
        const QString path = relative.isEmpty() ? home : home + u'/' + relative;
        QDir().mkpath(path);
        qputenv(name, path.toUtf8());
    };
    set("HOME", {});
    set("XDG_CONFIG_HOME", QStringLiteral(".config"));
    set("XDG_DATA_HOME", QStringLiteral(".local/share"));
    set("XDG_CACHE_HOME", QStringLiteral(".cache"));
    set("XDG_STATE_HOME", QStringLiteral(".local/state"));
    set("XDG_DOCUMENTS_DIR", QStringLiteral("Documents"));
    // Temporary files of the code under test (and of the programs it starts) go inside the
    // home, so they go with it.
    set("TMPDIR", QStringLiteral("tmp"));
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", "UTC");
    tzset();
    qputenv("LC_ALL", "C.UTF-8");
    std::setlocale(LC_ALL, "C.UTF-8");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

QString temporaryHome()
{
    prepareEnvironment();
    return homeFolder()->path();
}

void endRun(int status)
{
    removeHome();
    ApplicationShutdown::endProcess(status);
}

QString makeTemporaryFolder(const QString& name)
{
    const QString path = temporaryHome() + QStringLiteral("/tmp/") + name + u'-'
                         + QUuid::createUuid().toString(QUuid::Id128).left(8);
    QDir().mkpath(path);
    return path;
}

QString fixturesFolder()
{
    const QByteArray source = qgetenv("TANVO_SOURCE_DIR");
    return QString::fromUtf8(source) + QStringLiteral("/tests/fixtures");
}

int fileMode(const QString& path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    return int(status.st_mode & 07777);
}

QStringList sqliteFilesHolding(const QString& databasePath, const QString& text)
{
    QByteArray utf16;
    for (const QChar character : text)
        utf16.append(char(character.unicode() >> 8)).append(char(character.unicode() & 0xff));
    QStringList holding;
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        QFile file(databasePath + suffix);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        if (bytes.contains(text.toUtf8()) || bytes.contains(utf16))
            holding.append(QFileInfo(databasePath + suffix).fileName());
    }
    return holding;
}

bool waitUntil(const std::function<bool()>& condition, int milliseconds)
{
    return QTest::qWaitFor(condition, milliseconds);
}

}  // namespace tanvo::test
