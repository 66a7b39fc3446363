#pragma once

#include "store/ModelContainer.h"

#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <functional>

namespace tanvo {

class DataController;
class UserDefaults;

// Opens the settings database and the store at start. No substitute ever silently replaces the
// user's data: when one of them cannot be opened, the user is shown what failed and where, and
// chooses. A damaged file (garbage, truncated) can be moved aside (renamed in its folder, never
// deleted) so that Tanvo starts with an empty one; any other failure only offers to quit.
class StartupRecovery : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the start-up")
    Q_PROPERTY(QString windowTitle READ windowTitle CONSTANT)
    Q_PROPERTY(QString message READ message CONSTANT)
    Q_PROPERTY(QString location READ location CONSTANT)
    Q_PROPERTY(QString reason READ reason CONSTANT)
    Q_PROPERTY(QString advice READ advice CONSTANT)
    Q_PROPERTY(bool canMoveAside READ canMoveAside CONSTANT)

public:
    enum class FileKind { settings, store };
    enum class Choice { quit, moveAside };

    struct Failure {
        FileKind kind = FileKind::store;
        QString path;
        QString description;  // the database's own words
        bool isDamaged = false;
    };

    // Asks the user what to do about one failure (the window below, or a test's answer).
    using Asker = std::function<Choice(const Failure&)>;

    // The settings database at `path`, or nullptr when the user chose to quit.
    static UserDefaults* openSettings(const QString& path, const Asker& ask);
    // The store at `path`, or nullptr when the user chose to quit.
    static DataController* openStore(const QString& path, StoreSchema schema, UserDefaults& defaults, const Asker& ask);

    // Renames `path` (with its "-wal" and "-shm" files) to "<name>.damaged-<local time>" in the
    // same folder, adding "-2", "-3", ... when that name is taken. Gives the new path, or an
    // empty text when the rename failed.
    static QString moveAside(const QString& path);

    // Shows the window about `failure` on `engine` and waits (on a local event loop) for the
    // user's choice; closing the window is quitting.
    static Choice askInWindow(QQmlEngine& engine, const Failure& failure);

    explicit StartupRecovery(Failure failure, QObject* parent = nullptr);

    QString windowTitle() const;
    QString message() const;
    QString location() const { return m_failure.path; }
    QString reason() const { return m_failure.description; }
    QString advice() const;
    bool canMoveAside() const { return m_failure.isDamaged; }

    Q_INVOKABLE void quit();
    Q_INVOKABLE void moveAside();

signals:
    void chosen(tanvo::StartupRecovery::Choice choice);

private:
    Failure m_failure;
};

}  // namespace tanvo
