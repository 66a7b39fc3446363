#include "support/TestEnvironment.h"

#include <QDir>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <clocale>
#include <cstdlib>
#include <ctime>

namespace tanvo::test {
namespace {

QTemporaryDir*& homeFolder()
{
    static QTemporaryDir* folder = nullptr;
    return folder;
}

}  // namespace

void prepareEnvironment()
{
    if (homeFolder())
        return;
    homeFolder() = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/tanvo-test-XXXXXX"));
    // Removed when the test program ends (after main, whose application object is gone by then).
    std::atexit([] {
        delete homeFolder();
        homeFolder() = nullptr;
    });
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

bool waitUntil(const std::function<bool()>& condition, int milliseconds)
{
    return QTest::qWaitFor(condition, milliseconds);
}

}  // namespace tanvo::test
