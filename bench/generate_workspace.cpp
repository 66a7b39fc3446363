// Writes a full workspace into a home folder, for trying the application (and measuring it) on a
// real user's amount of data: the store (meetings with transcripts, summaries, topics, action
// items, decisions, deadlines, risks, highlights and segments; clients, contacts, projects with
// milestones, risks and tasks, notes, commitments, a weekly series), the settings database with
// onboarding and terms done, an ICS calendar of upcoming and past events and a vCard address
// book, both named in the settings as the calendar and contact sources.
//
//   generate_workspace --home DIR [--meetings N] [--action-items K] [--events E] [--contacts C]
//                      [--clients L] [--long-transcript-turns T] [--items-created-together]
//                      [--events-in-sync-window] [--saved-at-once] [--seed S]
//                      [--one-line-turns] [--no-deadlines] [--long-note-words W]
//
//   --clients L                 L clients (else one per 200 meetings, 5 to 13)
//   --long-transcript-turns T   the newest recorded meeting gets a transcript of T turns
//   --items-created-together    every action item is created at one moment (as an import
//                               or a bulk extraction leaves them), not with its meeting
//   --events-in-sync-window     every calendar event starts between now and the end of the
//                               calendar sync's window (the coming seven days), so a sync
//                               imports them all, instead of 30 days either side of today
//   --saved-at-once             every meeting was created and last saved within the last hour
//                               (as an import, a bulk edit or a restored backup leaves them),
//                               not when it took place
//   --one-line-turns            every transcript has its turns on lines of their own with no
//                               blank line between them (as imported or pasted transcripts are)
//   --no-deadlines              no meeting has a deadline (what needs a follow-up is then
//                               decided by the open action items)
//   --long-note-words W         one more note, the newest, of W words in paragraphs of 20 to
//                               120 words (a few words misspelt), not yet indexed for search, as
//                               a note written elsewhere and imported or restored is
//
// Then start the application on it with
//   HOME=DIR XDG_CONFIG_HOME=DIR/.config XDG_DATA_HOME=DIR/.local/share XDG_CACHE_HOME=DIR/.cache tanvo
// The folder must not hold a store yet (an existing workspace is never overwritten).
#include "models/Client.h"
#include "models/Commitment.h"
#include "models/Contact.h"
#include "models/Meeting.h"
#include "models/MeetingValueRecords.h"
#include "models/MosswickNote.h"
#include "models/Project.h"
#include "models/ProjectValueRecords.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "store/DataContext.h"
#include "store/DataController.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimeZone>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

using namespace tanvo;

namespace {

// The defaults are what a run with only --home gets. `home` stays empty until it is given, which
// parse() refuses.
struct Options {
    QString home;
    int meetings = 40;
    int actionItemsPerMeeting = 5;
    int events = -1;  // -1: chosen from the number of meetings
    int contacts = 30;
    int clients = -1;  // -1: chosen from the number of meetings
    int longTranscriptTurns = 0;
    bool itemsCreatedTogether = false;
    bool eventsInSyncWindow = false;
    bool savedAtOnce = false;
    bool oneLineTurns = false;
    bool noDeadlines = false;
    int longNoteWords = 0;
    unsigned seed = 7;
};

void usage()
{
    std::fprintf(stderr,
                 "usage: generate_workspace --home DIR [--meetings N] [--action-items K] [--events E] "
                 "[--contacts C] [--clients L] [--long-transcript-turns T] [--items-created-together] "
                 "[--events-in-sync-window] [--saved-at-once] [--seed S] [--one-line-turns] [--no-deadlines] "
                 "[--long-note-words W]\n");
}

// Returns false for an unknown name, a name without its value, a missing --home or a negative
// count; main() then prints the usage and ends with 2. Options may come in any order, and the last
// one wins when repeated.
bool parse(int argc, char** argv, Options& options)
{
    // The options without a value are handled first and skip the rest of the turn. A new one
    // belongs among them, or it would swallow the argument that follows it.
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--items-created-together") {
            options.itemsCreatedTogether = true;
            continue;
        }
        if (name == "--events-in-sync-window") {
            options.eventsInSyncWindow = true;
            continue;
        }
        if (name == "--saved-at-once") {
            options.savedAtOnce = true;
            continue;
        }
        if (name == "--one-line-turns") {
            options.oneLineTurns = true;
            continue;
        }
        if (name == "--no-deadlines") {
            options.noDeadlines = true;
            continue;
        }
        // Every name that gets this far takes a value, so a name in last place is an error.
        if (i + 1 >= argc)
            return false;
        const char* value = argv[++i];
        // The home is made absolute because it goes into the environment, the settings and the
        // printed start command, which must hold from any working directory. Numbers go through
        // atoi, which reads text that is no number as 0: "--meetings abc" makes none.
        if (name == "--home")
            options.home = QDir(QString::fromLocal8Bit(value)).absolutePath();
        else if (name == "--meetings")
            options.meetings = std::atoi(value);
        else if (name == "--action-items")
            options.actionItemsPerMeeting = std::atoi(value);
        else if (name == "--events")
            options.events = std::atoi(value);
        else if (name == "--contacts")
            options.contacts = std::atoi(value);
        else if (name == "--clients")
            options.clients = std::atoi(value);
        else if (name == "--long-transcript-turns")
            options.longTranscriptTurns = std::atoi(value);
        else if (name == "--long-note-words")
            options.longNoteWords = std::atoi(value);
        else if (name == "--seed")
            options.seed = unsigned(std::strtoul(value, nullptr, 10));
        else
            return false;
    }
    // A negative --events or --clients is let through on purpose, since it means "choose from the
    // number of meetings".
    return !options.home.isEmpty() && options.meetings >= 0 && options.actionItemsPerMeeting >= 0
           && options.contacts >= 0 && options.longTranscriptTurns >= 0 && options.longNoteWords >= 0;
}

// Some names carry accents, so the application meets text beyond ASCII; emailOf() reduces them for
// the addresses.
const QStringList firstNames{
    QStringLiteral("Ravi"),   QStringLiteral("Dana"),  QStringLiteral("Priya"),  QStringLiteral("Tomás"),
    QStringLiteral("Mei"),    QStringLiteral("Jonas"), QStringLiteral("Aisha"),  QStringLiteral("Lukas"),
    QStringLiteral("Sofia"),  QStringLiteral("Kenji"), QStringLiteral("Fatima"), QStringLiteral("Oliver"),
    QStringLiteral("Zoë"),    QStringLiteral("Mateo"), QStringLiteral("Ingrid"), QStringLiteral("Chidi"),
    QStringLiteral("Hannah"), QStringLiteral("Björn"), QStringLiteral("Leila"),  QStringLiteral("Sam"),
};
const QStringList lastNames{
    QStringLiteral("Kumar"),  QStringLiteral("Lee"),     QStringLiteral("Okafor"),   QStringLiteral("García"),
    QStringLiteral("Chen"),   QStringLiteral("Berg"),    QStringLiteral("Rahman"),   QStringLiteral("Weber"),
    QStringLiteral("Rossi"),  QStringLiteral("Tanaka"),  QStringLiteral("Haddad"),   QStringLiteral("Smith"),
    QStringLiteral("Dubois"), QStringLiteral("Silva"),   QStringLiteral("Johansson"), QStringLiteral("Nwosu"),
    QStringLiteral("Cohen"),  QStringLiteral("Lindqvist"), QStringLiteral("Farouk"), QStringLiteral("Wright"),
};
// The last entry is far longer than the others and shows how a layout copes with it. The length of
// this list also caps the number of clients chosen by default.
const QStringList companies{
    QStringLiteral("Acme Logistics"),     QStringLiteral("Northwind Traders"), QStringLiteral("Globex Health"),
    QStringLiteral("Initech Software"),   QStringLiteral("Umbrella Foods"),    QStringLiteral("Stark Renewables"),
    QStringLiteral("Wayne Freight"),      QStringLiteral("Hooli Cloud"),       QStringLiteral("Vandelay Industries"),
    QStringLiteral("Cyberdyne Analytics"), QStringLiteral("Soylent Nutrition"), QStringLiteral("Tyrell Biotech"),
    QStringLiteral("Massive Dynamic Consulting and Strategic Partnerships International"),
};
const QStringList meetingKinds{
    QStringLiteral("Weekly sync"),     QStringLiteral("Quarterly business review"), QStringLiteral("Design review"),
    QStringLiteral("Sprint planning"), QStringLiteral("Budget check-in"),           QStringLiteral("Customer onboarding"),
    QStringLiteral("Hiring debrief"),  QStringLiteral("Security audit follow-up"),  QStringLiteral("Roadmap workshop"),
    QStringLiteral("Contract renewal"), QStringLiteral("Launch readiness"),         QStringLiteral("1:1"),
};
// Every entry starts with "the ", which the key topics cut off by position; an entry without it
// would lose its first four letters there.
const QStringList subjects{
    QStringLiteral("the Q3 forecast"),       QStringLiteral("the invoice backlog"),   QStringLiteral("the migration plan"),
    QStringLiteral("the pricing page"),      QStringLiteral("the onboarding flow"),   QStringLiteral("the vendor contract"),
    QStringLiteral("the release checklist"), QStringLiteral("the hiring pipeline"),   QStringLiteral("the audit findings"),
    QStringLiteral("the data retention policy"), QStringLiteral("the support queue"), QStringLiteral("the marketing budget"),
};
const QStringList verbs{
    QStringLiteral("Send"),   QStringLiteral("Review"),   QStringLiteral("Draft"),  QStringLiteral("Update"),
    QStringLiteral("Share"),  QStringLiteral("Schedule"), QStringLiteral("Prepare"), QStringLiteral("Confirm"),
    QStringLiteral("Follow up on"), QStringLiteral("Estimate"),
};
// Complete sentences with their own punctuation, so that any number of them can be joined by a
// space in transcripts, summaries, notes and risks.
const QStringList sentences{
    QStringLiteral("I think we should look at the numbers again before we commit to anything."),
    QStringLiteral("The customer asked whether we can move the launch up by two weeks."),
    QStringLiteral("We agreed last time that the budget would stay flat for this quarter."),
    QStringLiteral("Can you send me the latest version of the slides after the call?"),
    QStringLiteral("The migration is about seventy percent done, the rest depends on the vendor."),
    QStringLiteral("I'll follow up with legal about the contract terms by Friday."),
    QStringLiteral("Our main risk is that the security review takes longer than planned."),
    QStringLiteral("Let's make a decision on the pricing model today so marketing can start."),
    QStringLiteral("Support tickets went down by a third since the new onboarding flow."),
    QStringLiteral("We still need an owner for the data retention policy."),
    QStringLiteral("The team is stretched thin, hiring two more engineers would help."),
    QStringLiteral("I'm not sure the forecast accounts for the holiday slowdown."),
    QStringLiteral("That sounds good to me, let's go with the second option."),
    QStringLiteral("Could we get a demo of the new dashboard next week?"),
    QStringLiteral("The invoice backlog should be cleared by the end of the month."),
};

const QString longNoteTitle = QStringLiteral("All-day planning notes");

// `count` words of a written note, seven letters a word on average, in paragraphs of 20 to 120
// words that end in a full stop; two words of the vocabulary are misspelt.
QString longNoteText(std::mt19937& random, int count)
{
    // "teh" and "recieve" are the misspelt ones, two entries of the list, so misspellings turn up
    // throughout a long note.
    static const char* const vocabulary[] = {"the", "engineering", "reviewed", "budget", "launch", "schedule", "and",
                                             "agreed", "to", "follow", "customers", "about", "contracts", "following",
                                             "quarter", "hiring", "roadmap", "teh", "recieve", "decisions", "owners",
                                             "Friday", "announcement", "checklist"};
    QString text;
    int inParagraph = 0;
    int paragraphLength = std::uniform_int_distribution<int>(20, 119)(random);
    for (int i = 0; i < count; ++i) {
        text += QLatin1String(vocabulary[std::uniform_int_distribution<std::size_t>(0, std::size(vocabulary) - 1)(random)]);
        // The count starts again at each paragraph, and a new length is drawn. If `count` runs out
        // inside a paragraph, the text ends in a space without a full stop.
        if (++inParagraph == paragraphLength) {
            text += QStringLiteral(".\n");
            inParagraph = 0;
            paragraphLength = std::uniform_int_distribution<int>(20, 119)(random);
        } else {
            text += u' ';
        }
    }
    return text;
}

// The list must not be empty, as the range would then run from 0 to -1. The callers see to it:
// `people` gets a stand-by name, and there is always at least one client and three projects. The
// result refers into the list, so the list has to outlive it.
template <typename T>
const T& pick(std::mt19937& random, const QList<T>& list)
{
    return list[std::uniform_int_distribution<qsizetype>(0, list.size() - 1)(random)];
}

// Both ends are included: between(random, 1, 3) can give 1, 2 or 3. `low` must not exceed `high`.
int between(std::mt19937& random, int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

// True in about `share` of the calls, so 0.3 means three in ten. It draws from the random source
// whatever the answer, so adding a call shifts everything generated after it.
bool chance(std::mt19937& random, double share) { return std::uniform_real_distribution<double>(0, 1)(random) < share; }

// The same index gives the same name. The last names move on by one after each round of 20 first
// names: 0 is Ravi Kumar, 20 is Ravi Lee. That makes 400 different names before index 400 repeats
// the first.
QString personName(int index)
{
    return firstNames[index % firstNames.size()] + u' ' + lastNames[(index / firstNames.size() + index) % lastNames.size()];
}

// Decomposing splits an accented letter into its base letter and a mark, and dropping what is not
// ASCII then removes only the mark: "Tomás García" becomes tomas.garcia. A letter that has no
// decomposition would vanish altogether.
QString emailOf(const QString& name, const QString& domain)
{
    QString local = name.toLower();
    local.replace(u' ', u'.');
    QString ascii;
    for (const QChar c : local.normalized(QString::NormalizationForm_D))
        if (c.unicode() < 128)
            ascii += c;
    return ascii + u'@' + domain;
}

// Only the first word counts, in lower case and without punctuation: "Acme Logistics" gives
// acme.example.com, and so does its numbered branch "Acme Logistics 2".
QString domainOf(const QString& company)
{
    QString domain;
    for (const QChar c : company.section(u' ', 0, 0).toLower())
        if (c.isLetterOrNumber())
            domain += c;
    return domain + QStringLiteral(".example.com");
}

// Two views of one conversation: segment k holds the speaker, the words and the times of the k-th
// turn in `text`. The times are seconds from the start.
struct Speech {
    QString text;
    QList<TranscriptSegment> segments;
};

// Turns of "**Label:** …" text with their times, about `seconds` long, or of `turns` turns when
// that is set; the turns are apart by a blank line, or by a line break alone with `oneLine`.
Speech speech(std::mt19937& random, const QStringList& speakers, double seconds, int turns = 0, bool oneLine = false)
{
    Speech result;
    double time = 0;
    int turn = 0;
    // With `turns` set, `seconds` is ignored and exactly that many turns are made. Otherwise a
    // turn begins as long as the time is not used up, so the last one may run past it.
    while (turns > 0 ? int(result.segments.size()) < turns : time < seconds) {
        // The list of speakers must not be empty, because of the remainder; main() always puts
        // "You" in front.
        const QString& speaker = speakers[turn % speakers.size()];
        QStringList said;
        for (int i = between(random, 1, 3); i > 0; --i)
            said.append(pick(random, sentences));
        const QString text = said.join(u' ');
        // Speaking time grows with the text: 100 characters take 2.5 + 6 = 8.5 s. A pause of 0.4 s
        // follows each turn, so segments never overlap.
        const double length = 2.5 + 0.06 * double(text.size());
        if (!result.text.isEmpty())
            result.text += oneLine ? QStringLiteral("\n") : QStringLiteral("\n\n");
        result.text += QStringLiteral("**") + speaker + QStringLiteral(":** ") + text;
        result.segments.append(TranscriptSegment{QUuid::createUuid(), time, time + length, speaker, text});
        time += length + 0.4;
        // Mostly the next speaker follows. One time in five a speaker is skipped, which with two
        // speakers lets the same one go on.
        turn += chance(random, 0.8) ? 1 : 2;
    }
    return result;
}

// The time is converted to UTC first, because the Z at the end declares it to be UTC. T and Z are
// quoted in the pattern so that they are written as they stand.
QString icsTime(const QDateTime& time) { return time.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")); }

// Past and coming events of the calendar: one-off meetings, a weekly series and a few all-day
// events, each with attendees; with `inSyncWindow`, every timed event starts within the coming
// seven days (and after now), where a calendar sync imports it.
QByteArray calendar(std::mt19937& random, int count, const QDateTime& now, bool inSyncWindow)
{
    // Lines end in CR LF, as the iCalendar format demands.
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Tanvo//Workspace generator//EN\r\n"
                      "X-WR-CALNAME:Work\r\n";
    const QDate today = now.toLocalTime().date();
    for (int i = 0; i < count; ++i) {
        // The day and time are drawn even when the sync window replaces them. The window takes one
        // further draw an event, so with that option everything generated later differs too, as
        // the random source is shared.
        QDate day = today.addDays(between(random, -30, 30));
        // On the hour or the half hour, from 8:00 to 17:30 in the machine's time zone.
        QDateTime begin(day, QTime(between(random, 8, 17), chance(random, 0.5) ? 0 : 30), QTimeZone::systemTimeZone());
        if (inSyncWindow) {
            // Whole quarter hours from the next one on, up to seven days ahead.
            const qint64 quarters = between(random, 1, 7 * 24 * 4 - 1);
            const QDateTime from = now.addSecs(-(now.toSecsSinceEpoch() % 900));
            begin = from.addSecs(quarters * 900).toLocalTime();
            day = begin.date();
        }
        // Numbered by position, so UIDs are unique within the file and stay the same when the
        // calendar is generated anew.
        QByteArray event = "BEGIN:VEVENT\r\nUID:generated-" + QByteArray::number(i) + "@tanvo.example\r\n";
        event += "DTSTAMP:" + icsTime(now).toUtf8() + "\r\n";
        // Every fortieth event lasts all day, the first being number 39; the minimum of 20 events
        // by default has none. The end date of an all-day event is exclusive in iCalendar, hence
        // the day after.
        if (i % 40 == 39) {
            event += "DTSTART;VALUE=DATE:" + day.toString(QStringLiteral("yyyyMMdd")).toUtf8() + "\r\n";
            event += "DTEND;VALUE=DATE:" + day.addDays(1).toString(QStringLiteral("yyyyMMdd")).toUtf8() + "\r\n";
            event += "SUMMARY:Company offsite\r\n";
        } else {
            event += "DTSTART:" + icsTime(begin).toUtf8() + "\r\n";
            event += "DTEND:" + icsTime(begin.addSecs(60 * (chance(random, 0.7) ? 30 : 60))).toUtf8() + "\r\n";
            event += "SUMMARY:" + (pick(random, meetingKinds) + QStringLiteral(" — ") + pick(random, subjects)).toUtf8() + "\r\n";
            event += "LOCATION:https://meet.example.com/" + QByteArray::number(100000 + i) + "\r\n";
            // The weekly series of twelve. Event 0 is never an all-day one, so the rule always
            // lands on a timed event.
            if (i == 0)
                event += "RRULE:FREQ=WEEKLY;COUNT=12\r\n";
            // One to four attendees from the first 61 names. The contacts are named from index 0
            // as well, so many attendees share a contact's name, though not the e-mail address,
            // whose domain is another one here.
            for (int a = between(random, 1, 4); a > 0; --a) {
                const QString name = personName(between(random, 0, 60));
                event += "ATTENDEE;CN=\"" + name.toUtf8() + "\";ROLE=REQ-PARTICIPANT:mailto:"
                         + emailOf(name, QStringLiteral("partner.example.com")).toUtf8() + "\r\n";
            }
        }
        event += "END:VEVENT\r\n";
        text += event;
    }
    text += "END:VCALENDAR\r\n";
    return text;
}

// Makes the cards without drawing from the random source, so their number can change without
// altering the rest of the workspace.
QByteArray addressBook(int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i) {
        // Starts at name 100, apart from the contacts made in main(), which count from 0: up to
        // 100 of those, no name occurs in both places.
        const QString name = personName(100 + i);
        const QString company = companies[i % companies.size()];
        text += "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:vcard-" + QByteArray::number(i) + "\r\n";
        text += "FN:" + name.toUtf8() + "\r\n";
        // A vCard puts the family name first. Everything after the first space counts as family
        // name, the first word as given name.
        text += "N:" + name.section(u' ', 1).toUtf8() + ";" + name.section(u' ', 0, 0).toUtf8() + ";;;\r\n";
        text += "ORG:" + company.toUtf8() + "\r\n";
        text += "EMAIL;TYPE=work:" + emailOf(name, domainOf(company)).toUtf8() + "\r\n";
        // The last two digits run from 10 to 99, which keeps the number's length constant; they
        // repeat after 90 cards.
        text += "TEL;TYPE=cell:+1 555 01" + QByteArray::number(10 + i % 90) + "\r\n";
        text += "END:VCARD\r\n";
    }
    return text;
}

// Creates the folder if need be. QSaveFile writes to a temporary file and puts it in place on
// commit(), so a failure leaves no half-written file under `path`. An error while writing makes
// commit() return false, which is why the write is not checked by itself.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    return file.commit();
}

}  // namespace

// The order carries weight: the environment comes before any path is asked for, the check for an
// existing store before any file is written, the settings before the controller that is given
// them, and people, clients and projects before the meetings that refer to them.
int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options)) {
        usage();
        return 2;
    }
    // Everything the application finds through the desktop's folders lies under the new home.
    QDir().mkpath(options.home);
    // Set for this process alone, and before the application object and the first path lookup,
    // since paths worked out earlier could point into the real home.
    qputenv("HOME", options.home.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (options.home + QStringLiteral("/.config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (options.home + QStringLiteral("/.local/share")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (options.home + QStringLiteral("/.cache")).toLocal8Bit());
    QCoreApplication application(argc, argv);
    // Given before the default paths are asked for, as Qt's standard application folders contain
    // this name.
    QCoreApplication::setApplicationName(QStringLiteral("Tanvo"));
    Log::setSink([](const QString&) {});

    // Refuses before anything but the home folder itself has been created, so a wrong --home
    // leaves the workspace there as it was.
    const QString storePath = DataController::defaultStorePath();
    if (QFileInfo::exists(storePath)) {
        std::fprintf(stderr, "generate_workspace: %s already holds a store; choose an empty home\n",
                     qPrintable(storePath));
        return 1;
    }
    const auto started = std::chrono::steady_clock::now();
    // The single source for nearly all choices. The same seed repeats them within one build; UUIDs
    // and everything dated from `now` differ on each run. Several draws inside one call or
    // expression happen in an order C++ leaves to the compiler, so another compiler may produce
    // other data from the same seed.
    std::mt19937 random(options.seed);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // One event for every 20 meetings but no fewer than 20: 40 meetings give 20 events, 1,000 give
    // 50.
    const int eventCount = options.events >= 0 ? options.events : std::max(20, options.meetings / 20);
    const QString calendarPath = options.home + QStringLiteral("/Calendars/work.ics");
    const QString contactsPath = options.home + QStringLiteral("/Contacts/address-book.vcf");
    if (!writeFile(calendarPath, calendar(random, eventCount, now, options.eventsInSyncWindow)) || !writeFile(contactsPath, addressBook(20))) {
        std::fprintf(stderr, "generate_workspace: cannot write the calendar or address book under %s\n",
                     qPrintable(options.home));
        return 1;
    }

    QDir().mkpath(QFileInfo(UserDefaults::defaultPath()).absolutePath());
    UserDefaults defaults(UserDefaults::defaultPath());
    defaults.setValue(QStringLiteral("hasCompletedMacOnboarding"), true);
    defaults.setValue(QStringLiteral("acceptedTermsVersion"), 1);
    // Switched off before the controller is made, which is handed these settings.
    defaults.setValue(QString::fromLatin1(DataController::syncEnabledKey), false);
    defaults.setValue(QStringLiteral("calendarICSSources"), QStringList{calendarPath});
    defaults.setValue(QStringLiteral("contactsVCardSources"), QStringList{contactsPath});
    // Code that asks for the standard settings from here on gets this object, which therefore has
    // to live until main() returns.
    UserDefaults::setStandardForTesting(&defaults);

    QDir().mkpath(QFileInfo(storePath).absolutePath());
    DataController controller(storePath, applicationStoreSchema(), defaults);
    DataContext& context = controller.mainContext();

    // People: the user's contacts with e-mail addresses; a few names are long.
    QStringList people;
    // `people` collects the contacts' names, from which participants, owners and assignees are
    // drawn below, so they match contacts by name.
    for (int i = 0; i < options.contacts; ++i) {
        QString name = personName(i);
        // Contacts 16, 33, 50 and so on get a very long surname. It is added before the address is
        // made, so the e-mail address grows with it.
        if (i % 17 == 16)
            name += QStringLiteral(" Montgomery-Featherstonehaugh");
        people.append(name);
        const QString company = companies[i % companies.size()];
        context.insert(Contact::create(name, emailOf(name, domainOf(company)), QString(), company, QStringLiteral("manual")));
    }
    // With --contacts 0 there would be nobody to pick from. The one name added here belongs to no
    // contact in the store.
    if (people.isEmpty())
        people.append(personName(0));

    // An explicit number is used, but at least 1, since projects and meetings need a client to
    // draw. Otherwise one for every 200 meetings within 5 to 13: 40 meetings give 5 clients, 2,000
    // give 10.
    const int clientCount = options.clients >= 0 ? std::max(1, options.clients)
                                                 : std::clamp(options.meetings / 200, 5, int(companies.size()));
    QList<std::shared_ptr<Client>> clients;
    for (int i = 0; i < clientCount; ++i) {
        // Past the list of companies, numbered branches of them.
        const QString company = i < companies.size()
                                    ? companies[i]
                                    : companies[i % companies.size()] + QStringLiteral(" ") + QString::number(i / companies.size() + 1);
        // Client 13 is the first branch, "Acme Logistics 2": 13 % 13 picks the name and 13 / 13 +
        // 1 the number. Its address equals that of client 0, because the domain uses the first
        // word only.
        auto client = Client::create(company, QStringLiteral("hello@") + domainOf(company), company,
                                     QStringLiteral("Account since ") + QString::number(2019 + i % 6) + u'.');
        context.insert(client);
        clients.append(client);
    }

    // One for every 300 meetings within 3 to 30: 40 meetings give 3 projects, 3,000 give 10.
    const int projectCount = std::clamp(options.meetings / 300, 3, 30);
    QList<std::shared_ptr<Project>> projects;
    static const QStringList projectNames{
        QStringLiteral("Website relaunch"), QStringLiteral("Data platform migration"), QStringLiteral("Mobile app 2.0"),
        QStringLiteral("Compliance programme"), QStringLiteral("Partner portal"), QStringLiteral("Support automation"),
    };
    static const QStringList colours{QStringLiteral("0EA5E9"), QStringLiteral("F97316"), QStringLiteral("22C55E"),
                                     QStringLiteral("A855F7"), QStringLiteral("EF4444")};
    for (int i = 0; i < projectCount; ++i) {
        const auto& client = clients[i % clients.size()];
        // Names repeat after six projects with a number added, so project 6 is "Website relaunch
        // 2".
        QString name = projectNames[i % projectNames.size()];
        if (i >= projectNames.size())
            name += u' ' + QString::number(i / projectNames.size() + 1);
        auto project = Project::make(QUuid::createUuid(), name, client->id(), client->name(), colours[i % colours.size()],
                                     QStringLiteral("folder.fill"));
        project->setProjectDescription(QStringLiteral("Deliver ") + name.toLower() + QStringLiteral(" for ") + client->name()
                                       + QStringLiteral(" on time and within budget."));
        // Started 30 to 200 days ago and due in 14 to 180 days, so every project is under way
        // today.
        project->setStartDate(now.addDays(-between(random, 30, 200)));
        project->setTargetEndDate(now.addDays(between(random, 14, 180)));
        // A share between 0.05 and 0.90, so no project shows as untouched or finished.
        project->setProgress(double(between(random, 5, 90)) / 100.0);
        project->setBudgetCurrencyAmount(double(between(random, 2, 30) * 10000));
        project->setBudgetHours(double(between(random, 100, 2000)));
        QList<ProjectMilestone> milestones;
        for (int m = 0; m < 4; ++m) {
            ProjectMilestone milestone;
            milestone.title = QStringList{QStringLiteral("Discovery"), QStringLiteral("Design sign-off"),
                                          QStringLiteral("Beta"), QStringLiteral("Launch")}[m];
            // The four fall at -60, -20, 20 and 60 days from now. The first is completed, the
            // second still in progress past its date, and the other two lie ahead, which gives
            // each project an overdue milestone.
            milestone.dueDate = now.addDays(-60 + 40 * m);
            milestone.owner = pick(random, people);
            milestone.setStatus(m == 0 ? MilestoneStatus::completed : m == 1 ? MilestoneStatus::inProgress : MilestoneStatus::upcoming);
            milestones.append(milestone);
        }
        project->setMilestones(milestones);
        QList<ProjectRisk> risks;
        for (int r = 0; r < 3; ++r) {
            // Title and severity are fixed by position, so each project has one high, one medium
            // and one low risk.
            ProjectRisk risk;
            risk.title = QStringList{QStringLiteral("Vendor delivery slips"), QStringLiteral("Key engineer leaves"),
                                     QStringLiteral("Scope creep from new requests")}[r];
            risk.details = pick(random, sentences);
            risk.severityRaw = QStringList{QStringLiteral("high"), QStringLiteral("medium"), QStringLiteral("low")}[r];
            risk.owner = pick(random, people);
            risk.mitigation = QStringLiteral("Weekly check with the owner.");
            risks.append(risk);
        }
        project->setRisks(risks);
        QList<ProjectActionItem> tasks;
        for (int t = 0; t < 5; ++t) {
            ProjectActionItem task;
            task.title = pick(random, verbs) + u' ' + pick(random, subjects);
            task.assignee = pick(random, people);
            // Up to ten days overdue or thirty ahead. Only the first task is done, and only it
            // gets a completion time.
            task.dueDate = now.addDays(between(random, -10, 30));
            task.isCompleted = t == 0;
            if (task.isCompleted)
                task.completedAt = now.addDays(-2);
            tasks.append(task);
        }
        project->setStandaloneActionItems(tasks);
        context.insert(project);
        projects.append(project);
    }

    // Meetings: most in the past, some scheduled in the coming two weeks, a weekly series.
    const int daysBack = std::max(90, options.meetings / 7);
    const QUuid seriesId = QUuid::createUuid();
    int seriesIndex = 0;
    for (int i = 0; i < options.meetings; ++i) {
        // Numbers 19, 39 and so on lie ahead; 3, 13, 23 and so on form the series. 40 meetings
        // make 2 upcoming ones, 4 of the series and 34 others.
        const bool upcoming = i % 20 == 19;
        const bool series = !upcoming && i % 10 == 3;
        // Upcoming meetings start between one hour and 14 days from now. The series goes back a
        // week at a time, so index 0 is its latest meeting and higher indices are older. The
        // others start at least half an hour ago.
        QDateTime start;
        if (upcoming)
            start = now.addSecs(60LL * between(random, 60, 14 * 24 * 60));
        else if (series)
            start = now.addDays(-7LL * (seriesIndex + 1));
        else
            start = now.addSecs(-60LL * between(random, 30, daysBack * 24 * 60));
        // The long meeting is the newest recorded one, found first in the lists.
        const bool longTranscript = i == 0 && options.longTranscriptTurns > 0;
        if (longTranscript)
            start = now.addSecs(-3 * 3600);
        const int minutes = chance(random, 0.7) ? 30 : 60;
        QStringList participants;
        // One to four draws, with repeated people dropped: there may be fewer participants than
        // draws, but never none.
        for (int p = between(random, 1, 4); p > 0; --p) {
            const QString& person = pick(random, people);
            if (!participants.contains(person))
                participants.append(person);
        }
        QString title = series ? QStringLiteral("Weekly team sync")
                               : pick(random, meetingKinds) + QStringLiteral(": ") + pick(random, subjects);
        if (longTranscript)
            title = QStringLiteral("All-day planning offsite");
        auto meeting = Meeting::create(QUuid::createUuid(), title, start, start.addSecs(60LL * minutes),
                                       upcoming ? MeetingStatus::scheduled : MeetingStatus::completed, participants,
                                       QString(), chance(random, 0.4) ? QStringList{QStringLiteral("weekly")} : QStringList{});
        // Created an hour before the start. A past meeting was last changed when it ended, an
        // upcoming one now; --saved-at-once replaces both further down.
        meeting->setCreatedAt(start.addSecs(-3600));
        meeting->setUpdatedAt(upcoming ? now : start.addSecs(60LL * minutes));
        if (series) {
            // All meetings of the series share one id and name. The counter moves on here and sets
            // the start of the next one, so it must advance once for each series meeting.
            meeting->setRecurringGroupId(seriesId);
            meeting->setRecurringGroupName(title);
            meeting->setRecurringIndex(seriesIndex++);
        }
        // Six in ten belong to a client and about a third to a project, drawn separately, so a
        // meeting's project may belong to another client. The id and the name are both stored on
        // the meeting.
        if (chance(random, 0.6)) {
            const auto& client = pick(random, clients);
            meeting->setClientId(client->id());
            meeting->setClientName(client->name());
        }
        if (chance(random, 0.35)) {
            const auto& project = pick(random, projects);
            meeting->setProjectId(project->id());
            meeting->setProjectName(project->name());
        }
        meeting->setIsFavorite(i % 13 == 0);
        // Only meetings that have taken place get a transcript and what follows from one; upcoming
        // ones go into the store with neither.
        if (!upcoming) {
            QStringList speakers{QStringLiteral("You")};
            speakers += participants;
            // The transcript covers 15 or 30 percent of the meeting: 270 or 540 s for half an
            // hour, 540 or 1080 s for an hour. For the long meeting the number of turns decides
            // instead.
            const Speech spoken = speech(random, speakers, double(minutes) * 60.0 * (chance(random, 0.5) ? 0.15 : 0.3),
                                         longTranscript ? options.longTranscriptTurns : 0, options.oneLineTurns);
            meeting->setTranscript(spoken.text);
            meeting->setTranscriptSegments(spoken.segments);
            // The recording ends with the last turn, so no segment or highlight lies beyond the
            // audio.
            meeting->setAudioDuration(spoken.segments.isEmpty() ? 0.0 : spoken.segments.last().endTime);
            meeting->setSummary(QStringLiteral("The group discussed ") + pick(random, subjects) + QStringLiteral(" and ")
                                + pick(random, subjects) + QStringLiteral(". ") + pick(random, sentences) + u' '
                                + pick(random, sentences));
            QList<KeyTopic> topics;
            for (int t = 0; t < 3; ++t) {
                // Cuts the leading "the ", so "the Q3 forecast" becomes the topic "Q3 forecast".
                KeyTopic topic = KeyTopic::make(pick(random, subjects).mid(4));
                topic.summary = pick(random, sentences);
                topics.append(topic);
            }
            meeting->setKeyTopics(topics);
            QList<ActionItem> items;
            for (int a = 0; a < options.actionItemsPerMeeting; ++a) {
                // Eight in ten are assigned to someone who speaks in this meeting, "You" among
                // them; the rest have no assignee.
                ActionItem item = ActionItem::make(pick(random, verbs) + u' ' + pick(random, subjects),
                                                   chance(random, 0.8) ? std::optional<QString>(pick(random, speakers)) : std::nullopt);
                item.createdAt = options.itemsCreatedTogether ? now : start;
                if (chance(random, 0.5))
                    item.dueDate = start.addDays(between(random, 1, 21));
                if (chance(random, 0.3))
                    item.setPriority(chance(random, 0.5) ? ActionItemPriority::high : ActionItemPriority::low);
                // Only meetings more than 14 days old have finished items, about six in ten of
                // them. Completion three days after the start therefore always lies in the past.
                // For newer meetings the second draw is not made at all.
                if (start < now.addDays(-14) && chance(random, 0.6)) {
                    item.isCompleted = true;
                    item.completedAt = options.itemsCreatedTogether ? now : start.addDays(3);
                }
                items.append(item);
            }
            meeting->setActionItems(items);
            QList<Decision> decisions;
            for (int d = 0; d < 2; ++d) {
                Decision decision = Decision::make(QStringLiteral("Go ahead with ") + pick(random, subjects), false);
                decision.madeBy = pick(random, speakers);
                decision.createdAt = start;
                decisions.append(decision);
            }
            meeting->setDecisions(decisions);
            // Due 3 to 30 days after the meeting, so older meetings have deadlines already past
            // and recent ones have some still ahead.
            Deadline deadline{QUuid::createUuid(), QStringLiteral("Deliver ") + pick(random, subjects),
                              start.addDays(between(random, 3, 30)), std::nullopt, false, start};
            // Made either way, so that the rest of the workspace is the same.
            if (!options.noDeadlines)
                meeting->setDeadlines({deadline});
            MeetingRisk risk{QUuid::createUuid(), QStringLiteral("Delay on ") + pick(random, subjects),
                             chance(random, 0.3) ? QStringLiteral("high") : QStringLiteral("medium"),
                             QStringLiteral("Check progress weekly"), pick(random, speakers), false, false, start, std::nullopt};
            meeting->setRisks({risk});
            QList<MeetingHighlight> highlights;
            // Stops early if there are fewer segments than highlights, which also keeps the range
            // below valid when there are none. Both may fall on the same segment; the first is
            // marked as a decision, the second as important.
            for (int h = 0; h < 2 && h < spoken.segments.size(); ++h) {
                const auto& segment = spoken.segments[between(random, 0, int(spoken.segments.size()) - 1)];
                highlights.append(MeetingHighlight{QUuid::createUuid(), segment.startTime, segment.text, QString(),
                                                   h == 0 ? MeetingHighlight::HighlightType::decision
                                                          : MeetingHighlight::HighlightType::important,
                                                   start});
            }
            meeting->setHighlights(highlights);
            meeting->setSentiment(chance(random, 0.7) ? MeetingSentiment::productive : MeetingSentiment::tense);
            meeting->setIsProcessed(true);
            // Every third meeting, unless it is upcoming: number 39 would be due but gets none.
            // The commitment copies the meeting's project, so the project has to be set before
            // this point.
            if (i % 3 == 0) {
                auto commitment = Commitment::make(QUuid::createUuid(),
                                                   pick(random, verbs) + u' ' + pick(random, subjects) + QStringLiteral(" by Friday"),
                                                   pick(random, speakers), pick(random, speakers),
                                                   chance(random, 0.6) ? std::optional<QDateTime>(start.addDays(4)) : std::nullopt,
                                                   pick(random, sentences), meeting->id(), title, meeting->projectId(),
                                                   meeting->projectName(), start.addSecs(300));
                // After 30 days a commitment is settled, kept in about eight cases of ten and
                // broken in the others. Newer ones keep the status they were made with.
                if (start < now.addDays(-30))
                    commitment->setStatus(chance(random, 0.8) ? CommitmentStatus::fulfilled : CommitmentStatus::broken);
                context.insert(commitment);
            }
        }
        if (options.savedAtOnce) {
            // Spread over the last hour without drawing from the random source, so the rest of
            // the workspace is the same as without the option.
            const QDateTime saved = now.addSecs(-(i % 3600));
            meeting->setCreatedAt(saved.addSecs(-1));
            meeting->setUpdatedAt(saved);
        }
        // Inserted once all its fields are set. Nothing reaches the disk by a call of this program
        // before the single save at the end.
        context.insert(meeting);
    }

    const int noteCount = std::max(10, options.meetings / 20);
    for (int i = 0; i < noteCount; ++i) {
        // At least ten minutes back, so that the last change, 600 s after creation, does not lie
        // in the future.
        const QDateTime created = now.addSecs(-60LL * between(random, 10, daysBack * 24 * 60));
        QString content = QStringLiteral("# Notes on ") + pick(random, subjects) + QStringLiteral("\n\n");
        for (int l = between(random, 2, 6); l > 0; --l)
            content += QStringLiteral("- ") + pick(random, sentences) + u'\n';
        auto note = MosswickNote::make(QUuid::createUuid(), QStringLiteral("Notes on ") + pick(random, subjects), content,
                                       created, created.addSecs(600), i % 4 == 0 ? QStringList{QStringLiteral("ideas")} : QStringList{},
                                       i % 9 == 0);
        // Every third note belongs to a client, with id and name stored on the note as for the
        // meetings.
        if (i % 3 == 0) {
            const auto& client = pick(random, clients);
            note->setClientId(client->id());
            note->setClientName(client->name());
        }
        context.insert(note);
    }
    if (options.longNoteWords > 0) {
        // Its own random source, so the rest of the workspace is the same without the option.
        std::mt19937 words(options.seed + 1);
        const QString content = longNoteText(words, options.longNoteWords);
        // Changed now, while every other note was last changed at a time drawn from the past,
        // which puts this one at the top by date.
        context.insert(MosswickNote::make(QUuid::createUuid(), longNoteTitle, content, now.addDays(-1), now, {}, false));
    }

    try {
        // One save for the whole workspace. If it throws, the program ends with 1, while the
        // calendar, the address book and the settings are already in the home folder.
        context.save();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "generate_workspace: saving the store failed: %s\n", error.what());
        return 1;
    }
    defaults.checkpoint();
    std::printf("workspace in %s: %d meetings (%d action items each), %d clients, %d projects, %d contacts, %d notes, "
                "%d calendar events, 20 vCard contacts; %.1f s\n",
                qPrintable(options.home), options.meetings, options.actionItemsPerMeeting, clientCount, projectCount,
                options.contacts, noteCount, eventCount,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    std::printf("start the application on it with:\n  HOME=%s XDG_CONFIG_HOME=%s/.config XDG_DATA_HOME=%s/.local/share "
                "XDG_CACHE_HOME=%s/.cache tanvo\n",
                qPrintable(options.home), qPrintable(options.home), qPrintable(options.home), qPrintable(options.home));
    return 0;
}
