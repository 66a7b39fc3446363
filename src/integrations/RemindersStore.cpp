/*
 * Keeps reminder lists as iCalendar files in one folder: a list is an .ics file whose path is its
 * identifier, and a reminder is a VTODO found by its UID. load parses a file once and holds the
 * tree in m_files, where lookups and edits share it. save changes the tree and marks it dirty, so
 * its changes reach the disk when commit is called; defaultList, by contrast, writes the file it
 * makes at once.
 */
#include "integrations/RemindersStore.h"

#include "platform/Dates.h"
#include "platform/DomainError.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>

#include <libical/ical.h>

namespace tanvo {

// One parsed list. It owns root, and the components found in that tree belong to it, so pointers
// to them end with the ListFile.
struct RemindersStore::ListFile {
    QString path;
    QString title;
    icalcomponent* root = nullptr;
    bool isDirty = false;

    ~ListFile()
    {
        if (root)
            icalcomponent_free(root);
    }
};

namespace {

DomainError storeError(int code, const QString& description)
{
    return DomainError(QStringLiteral("RemindersStore"), code, description);
}

icalcomponent* newCalendar(const QString& title)
{
    icalcomponent* root = icalcomponent_new(ICAL_VCALENDAR_COMPONENT);
    icalcomponent_add_property(root, icalproperty_new_version("2.0"));
    icalcomponent_add_property(root, icalproperty_new_prodid("-//Tanvo//Reminders//EN"));
    icalproperty* name = icalproperty_new_x(title.toUtf8().constData());
    icalproperty_set_x_name(name, "X-WR-CALNAME");
    icalcomponent_add_property(root, name);
    return root;
}

// Compares the bytes exactly, so case counts; a VTODO without a UID is passed over. The result
// still belongs to root.
icalcomponent* findTodo(icalcomponent* root, const QString& uid)
{
    const QByteArray wanted = uid.toUtf8();
    for (icalcomponent* todo = icalcomponent_get_first_component(root, ICAL_VTODO_COMPONENT); todo;
         todo = icalcomponent_get_next_component(root, ICAL_VTODO_COMPONENT)) {
        const char* id = icalcomponent_get_uid(todo);
        if (id && wanted == id)
            return todo;
    }
    return nullptr;
}

// Asks for the first property again after each removal, so no iteration runs across one. Removing
// merely detaches the property, which is why it is freed here.
void removeAll(icalcomponent* component, icalproperty_kind kind)
{
    while (icalproperty* property = icalcomponent_get_first_property(component, kind)) {
        icalcomponent_remove_property(component, property);
        icalproperty_free(property);
    }
}

// In UTC, the form iCalendar requires for the stamps that save writes.
icaltimetype utcNow()
{
    return icaltime_from_timet_with_zone(Dates::now().toSecsSinceEpoch(), 0, icaltimezone_get_utc_timezone());
}

}  // namespace

RemindersStore::RemindersStore(QString folder)
    : m_folder(std::move(folder))
{
}

// Frees the trees without writing them: changes not committed by then are lost.
RemindersStore::~RemindersStore()
{
    qDeleteAll(m_files);
}

QString RemindersStore::configuredFolder()
{
    const auto chosen = UserDefaults::standard().optionalString(folderKey());
    if (chosen && !chosen->trimmed().isEmpty())
        return chosen->trimmed();
    return defaultFolder();
}

QString RemindersStore::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/Reminders");
}

// Creates the folder when it is missing, so asking has a side effect.
bool RemindersStore::hasAccess() const
{
    if (!QDir().mkpath(m_folder))
        return false;
    const QFileInfo info(m_folder);
    return info.isDir() && info.isWritable();
}

// A missing file, or one that does not parse to a VCALENDAR, gets a new empty calendar in memory,
// titled after the file and not marked dirty. The store owns the result, and later calls with the
// same path return the same object.
RemindersStore::ListFile* RemindersStore::load(const QString& path)
{
    if (auto* file = m_files.value(path))
        return file;
    auto* file = new ListFile;
    file->path = path;
    file->title = QFileInfo(path).completeBaseName();
    QFile input(path);
    if (input.open(QIODevice::ReadOnly))
        file->root = icalparser_parse_string(input.readAll().constData());
    if (!file->root || icalcomponent_isa(file->root) != ICAL_VCALENDAR_COMPONENT) {
        if (file->root)
            icalcomponent_free(file->root);
        file->root = newCalendar(file->title);
    }
    for (icalproperty* name = icalcomponent_get_first_property(file->root, ICAL_X_PROPERTY); name;
         name = icalcomponent_get_next_property(file->root, ICAL_X_PROPERTY))
        if (qstrcmp(icalproperty_get_x_name(name), "X-WR-CALNAME") == 0 && icalproperty_get_x(name))
            file->title = QString::fromUtf8(icalproperty_get_x(name));
    m_files.insert(path, file);
    return file;
}

// Loads each .ics file of the folder, in order of file name, so that m_files covers them all
// afterwards.
QList<ReminderList> RemindersStore::lists()
{
    QList<ReminderList> result;
    const QDir folder(m_folder);
    for (const QString& name : folder.entryList({QStringLiteral("*.ics")}, QDir::Files, QDir::Name)) {
        const QString path = folder.absoluteFilePath(name);
        result.append({path, load(path)->title});
    }
    // Lists made in this session but not yet committed.
    for (ListFile* file : std::as_const(m_files))
        if (!QFileInfo::exists(file->path) && file->isDirty)
            result.append({file->path, file->title});
    return result;
}

// Prefers a list titled Reminders, then the first one in the order of lists(), and makes a file
// when there is none.
std::optional<ReminderList> RemindersStore::defaultList()
{
    const QList<ReminderList> existing = lists();
    for (const ReminderList& list : existing)
        if (list.title == QStringLiteral("Reminders"))
            return list;
    if (!existing.isEmpty())
        return existing.first();
    if (!hasAccess())
        return std::nullopt;
    const QString path = QDir(m_folder).absoluteFilePath(QStringLiteral("Reminders.ics"));
    QSaveFile output(path);
    // With no file there yet, load starts an empty calendar and takes the title Reminders from the
    // file name.
    ListFile* file = load(path);
    char* text = icalcomponent_as_ical_string_r(file->root);
    output.open(QIODevice::WriteOnly);
    output.write(text);
    free(text);
    if (!output.commit())
        return std::nullopt;
    return ReminderList{path, file->title};
}

std::optional<Reminder> RemindersStore::reminder(const QString& identifier)
{
    if (identifier.isEmpty())
        return std::nullopt;
    for (const ReminderList& list : lists()) {
        ListFile* file = load(list.identifier);
        icalcomponent* todo = findTodo(file->root, identifier);
        if (!todo)
            continue;
        Reminder reminder;
        reminder.calendarItemIdentifier = identifier;
        reminder.listIdentifier = list.identifier;
        reminder.title = QString::fromUtf8(icalcomponent_get_summary(todo) ? icalcomponent_get_summary(todo) : "");
        reminder.notes = QString::fromUtf8(icalcomponent_get_description(todo) ? icalcomponent_get_description(todo) : "");
        if (icalproperty* priority = icalcomponent_get_first_property(todo, ICAL_PRIORITY_PROPERTY))
            reminder.priority = icalproperty_get_priority(priority);
        reminder.isCompleted = icalcomponent_get_status(todo) == ICAL_STATUS_COMPLETED;
        if (icalproperty* due = icalcomponent_get_first_property(todo, ICAL_DUE_PROPERTY)) {
            const icaltimetype time = icalproperty_get_due(due);
            // Takes the fields as local wall-clock time, the form in which save writes them; a
            // date without a time comes out as midnight.
            reminder.dueDateComponents = QDateTime(QDate(time.year, time.month, time.day), QTime(time.hour, time.minute), Qt::LocalTime);
        }
        return reminder;
    }
    return std::nullopt;
}

// Takes the reminder by reference because a new one receives its identifier here. The list check
// comes first, so a throw leaves the trees and the reminder unchanged.
void RemindersStore::save(Reminder& reminder)
{
    if (reminder.listIdentifier.isEmpty() || !QFileInfo(reminder.listIdentifier).absolutePath().startsWith(QFileInfo(m_folder).absoluteFilePath()))
        throw storeError(1, QStringLiteral("The reminder has no list"));
    ListFile* file = load(reminder.listIdentifier);
    // A reminder moved to this list leaves its old one.
    if (!reminder.calendarItemIdentifier.isEmpty()) {
        // Searches the files already in m_files, without the target, whose own entry is updated in
        // place below. Removing detaches the VTODO from its tree, so it must be freed here. The
        // old list is written by the same commit as the new one.
        for (ListFile* other : std::as_const(m_files)) {
            if (other == file)
                continue;
            if (icalcomponent* old = findTodo(other->root, reminder.calendarItemIdentifier)) {
                icalcomponent_remove_component(other->root, old);
                icalcomponent_free(old);
                other->isDirty = true;
            }
        }
    }
    if (reminder.calendarItemIdentifier.isEmpty())
        reminder.calendarItemIdentifier = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // An existing VTODO is reused, so its CREATED stamp and other properties not listed below
    // survive the edit.
    icalcomponent* todo = findTodo(file->root, reminder.calendarItemIdentifier);
    if (!todo) {
        todo = icalcomponent_new(ICAL_VTODO_COMPONENT);
        icalcomponent_set_uid(todo, reminder.calendarItemIdentifier.toUtf8().constData());
        icalcomponent_add_property(todo, icalproperty_new_created(utcNow()));
        icalcomponent_add_component(file->root, todo);
    }
    // Adding a property does not replace one of the same kind, so without this a second save would
    // leave two SUMMARY lines. It also clears values that are no longer set, such as a due date
    // taken away.
    for (icalproperty_kind kind : {ICAL_SUMMARY_PROPERTY, ICAL_DESCRIPTION_PROPERTY, ICAL_PRIORITY_PROPERTY, ICAL_STATUS_PROPERTY,
                                   ICAL_COMPLETED_PROPERTY, ICAL_DUE_PROPERTY, ICAL_DTSTAMP_PROPERTY, ICAL_LASTMODIFIED_PROPERTY})
        removeAll(todo, kind);
    icalcomponent_add_property(todo, icalproperty_new_dtstamp(utcNow()));
    icalcomponent_add_property(todo, icalproperty_new_lastmodified(utcNow()));
    icalcomponent_add_property(todo, icalproperty_new_summary(reminder.title.toUtf8().constData()));
    if (!reminder.notes.isEmpty())
        icalcomponent_add_property(todo, icalproperty_new_description(reminder.notes.toUtf8().constData()));
    // iCalendar reads priority 0 as undefined, so leaving the property out says the same.
    if (reminder.priority > 0)
        icalcomponent_add_property(todo, icalproperty_new_priority(reminder.priority));
    icalcomponent_add_property(todo, icalproperty_new_status(reminder.isCompleted ? ICAL_STATUS_COMPLETED : ICAL_STATUS_NEEDSACTION));
    if (reminder.isCompleted)
        icalcomponent_add_property(todo, icalproperty_new_completed(utcNow()));
    if (reminder.dueDateComponents) {
        const QDateTime local = reminder.dueDateComponents->toLocalTime();
        // No zone is set, which makes this a floating time: 9:30 local on 4 March 2030 is written
        // as 20300304T093000. Seconds are dropped.
        icaltimetype due = icaltime_null_time();
        due.year = local.date().year();
        due.month = local.date().month();
        due.day = local.date().day();
        due.hour = local.time().hour();
        due.minute = local.time().minute();
        icalcomponent_add_property(todo, icalproperty_new_due(due));
    }
    file->isDirty = true;
}

// QSaveFile replaces its target on commit, so a failed write leaves the old file as it was. The
// throw ends the loop with this file and the dirty ones not yet reached still marked, and another
// call tries them again.
void RemindersStore::commit()
{
    for (ListFile* file : std::as_const(m_files)) {
        if (!file->isDirty)
            continue;
        QSaveFile output(file->path);
        // The _r form hands the string over to the caller; it is copied and freed before the throw
        // below can happen.
        char* text = icalcomponent_as_ical_string_r(file->root);
        const QByteArray bytes(text);
        free(text);
        if (!output.open(QIODevice::WriteOnly) || output.write(bytes) != bytes.size() || !output.commit())
            throw storeError(2, QStringLiteral("Could not write ") + file->path + QStringLiteral(": ") + output.errorString());
        file->isDirty = false;
    }
}

}  // namespace tanvo
