#pragma once

// The desktop's installed applications, for a test: while an InstalledApplications lives, the
// machine's association files and desktop entries are out of sight (only the test home's
// folders count, emptied at the start and the end), and `install` adds an application whose program
// writes the arguments of each start, one per line, into a file the test reads back.

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QList>

#include <utility>

namespace tanvo::test {

class InstalledApplications {
public:
    InstalledApplications()
    {
        const QString root = makeTemporaryFolder(QStringLiteral("desktop"));
        m_programs = root + QStringLiteral("/bin");
        QDir().mkpath(m_programs);
        // The machine's own folders are left out; the user's folders are the test home's.
        for (const auto& [name, relative] : {std::pair{"XDG_CONFIG_DIRS", "/config-dirs"}, {"XDG_DATA_DIRS", "/data-dirs"}}) {
            m_saved.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
            QDir().mkpath(root + QString::fromLatin1(relative));
            qputenv(name, (root + QString::fromLatin1(relative)).toUtf8());
        }
        m_saved.append({"XDG_CURRENT_DESKTOP", qgetenv("XDG_CURRENT_DESKTOP"), qEnvironmentVariableIsSet("XDG_CURRENT_DESKTOP")});
        qunsetenv("XDG_CURRENT_DESKTOP");
        m_configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        m_applications = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
        QDir(m_applications).removeRecursively();
        QFile::remove(m_configHome + QStringLiteral("/mimeapps.list"));
        QDir().mkpath(m_applications);
    }
    ~InstalledApplications()
    {
        QDir(m_applications).removeRecursively();
        QFile::remove(m_configHome + QStringLiteral("/mimeapps.list"));
        for (const Saved& saved : m_saved) {
            if (saved.wasSet)
                qputenv(saved.name, saved.value);
            else
                qunsetenv(saved.name);
        }
    }
    InstalledApplications(const InstalledApplications&) = delete;
    InstalledApplications& operator=(const InstalledApplications&) = delete;

    // Installs "<id>.desktop" handling `mimeTypes` ("x-scheme-handler/mailto;") with the Exec
    // arguments `arguments` after its program; it becomes the user's default for those types when
    // `asDefault`.
    void install(const QString& id, const QString& mimeTypes, bool asDefault = false,
                 const QString& arguments = QStringLiteral("%u"))
    {
        const QString program = m_programs + u'/' + id;
        writeFile(program, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" + recordPath(id).toUtf8() + "\"\n");
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        writeFile(m_applications + u'/' + id + QStringLiteral(".desktop"),
                  "[Desktop Entry]\nType=Application\nName=" + id.toUtf8() + "\nExec=" + program.toUtf8() + ' '
                      + arguments.toUtf8() + "\nMimeType=" + mimeTypes.toUtf8() + '\n');
        if (asDefault) {
            QByteArray defaults = "[Default Applications]\n";
            for (const QString& type : mimeTypes.split(u';', Qt::SkipEmptyParts))
                defaults += type.toUtf8() + '=' + id.toUtf8() + ".desktop\n";
            writeFile(m_configHome + QStringLiteral("/mimeapps.list"), defaults);
        }
    }

    // The arguments of every start of `id` so far, one per line, waiting up to `milliseconds`
    // for the first (the program runs detached).
    QStringList startsOf(const QString& id, int milliseconds = 5000) const
    {
        const QString path = recordPath(id);
        waitUntil([&] { return QFileInfo(path).size() > 0; }, milliseconds);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    QString applicationsFolder() const { return m_applications; }
    QString configFolder() const { return m_configHome; }

    static void writeFile(const QString& path, const QByteArray& contents)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(contents);
    }

private:
    QString recordPath(const QString& id) const { return m_programs + u'/' + id + QStringLiteral(".starts"); }

    struct Saved {
        const char* name;
        QByteArray value;
        bool wasSet;
    };
    QList<Saved> m_saved;
    QString m_programs;
    QString m_configHome;
    QString m_applications;
};

}  // namespace tanvo::test
