/*
 * Keeps the search results in step with the query, the limit and the stored records. Each such
 * change ends in refresh(), which either searches an in-memory store on the spot or starts a
 * worker on the store file; both ways end in show(). The results are then held twice: m_sections
 * has the latest list at once, while m_shown takes it over section by section on a timer. Worker
 * results come back through a watcher on this object's thread, and the number in m_searches
 * decides whether they still count.
 */
#include "views/search/MacGlobalSearchViewModel.h"

#include "models/Client.h"
#include "models/Commitment.h"
#include "models/Contact.h"
#include "models/Meeting.h"
#include "models/MosswickNote.h"
#include "models/Project.h"
#include "platform/Log.h"
#include "platform/MemoryRelease.h"
#include "platform/Text.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "store/ModelContainer.h"
#include "views/search/GlobalSearchScan.h"
#include "platform/WorkerPool.h"

#include <QFutureWatcher>
#include <QHash>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace tanvo {

namespace {

const QSet<QString>& searchedTypes()
{
    // These names are compared with the type name that recordsChanged carries. A type added to the
    // search must be added here too, or its changes would not refresh the results.
    static const QSet<QString> names{Meeting::schema().name, Project::schema().name, MosswickNote::schema().name,
                                     Contact::schema().name, Client::schema().name, Commitment::schema().name};
    return names;
}

// Every record of one type; a type the store cannot read contributes nothing to the other sections.
template <typename T>
QList<std::shared_ptr<T>> fetchAll(DataContext& context)
{
    try {
        return context.fetch<T>();
    } catch (const std::exception& error) {
        Log::write(QStringLiteral("⚠️"), QStringLiteral("MacGlobalSearchView"), QString::fromUtf8(error.what()));
        return {};
    }
}

}  // namespace

MacGlobalSearchViewModel::MacGlobalSearchViewModel(QObject* parent)
    : QObject(parent),
      m_shown({"title", "icon", "color", "count", "rows"}, "title")
{
    // A frame's room between sections.
    m_nextSection.setSingleShot(true);
    m_nextSection.setInterval(16);
    connect(&m_nextSection, &QTimer::timeout, this, &MacGlobalSearchViewModel::showNextSection);
}

MacGlobalSearchViewModel::~MacGlobalSearchViewModel()
{
    // The worker holds its own share of the flag and copies of its inputs, so it may outlive this
    // object; it is told to stop but not waited for.
    if (m_cancelRunning)
        *m_cancelRunning = true;
}

void MacGlobalSearchViewModel::setContext(DataContext* context)
{
    m_context = context;
    // Dropping the old connection and clearing m_changes makes context() connect to the new
    // context when next called. With an empty query refresh() returns before that, so the
    // connection then waits for the first real search.
    QObject::disconnect(m_changes);
    m_changes = {};
    refresh();
}

DataContext* MacGlobalSearchViewModel::context()
{
    // Covers both a context never set and one destroyed since, as the QPointer then reads null.
    if (!m_context)
        m_context = &DataController::shared().mainContext();
    if (!m_changes)
        m_changes = connect(m_context.data(), &DataContext::recordsChanged, this, [this](const QString& typeName) {
            // Changes to other record types cannot alter the results and are ignored.
            if (searchedTypes().contains(typeName))
                scheduleRefresh();
        });
    return m_context;
}

void MacGlobalSearchViewModel::setQuery(const QString& query)
{
    if (m_query == query)
        return;
    // The new text is stored before the signal, because listeners read quotedQuery() and the other
    // header texts from it.
    m_query = query;
    emit queryChanged();
    refresh();
}

void MacGlobalSearchViewModel::setPerSectionLimit(int limit)
{
    if (m_perSectionLimit == limit)
        return;
    m_perSectionLimit = limit;
    emit perSectionLimitChanged();
    refresh();
}

void MacGlobalSearchViewModel::scheduleRefresh()
{
    // Several record types saved together refresh once.
    if (m_refreshPending)
        return;
    // If one save reports meetings, projects and contacts, the first report sets the flag and the
    // other two return early. The flag is cleared before refresh() runs, so a change reported
    // during that refresh schedules another.
    m_refreshPending = true;
    QTimer::singleShot(0, this, [this] {
        m_refreshPending = false;
        refresh();
    });
}

void MacGlobalSearchViewModel::refresh()
{
    if (m_cancelRunning) {
        *m_cancelRunning = true;
        m_cancelRunning.reset();
    }
    // Counted before the empty-query return, so clearing the query also outdates a running search:
    // if search 4 is running, m_searches becomes 5 and the result of 4 is dropped.
    const quint64 search = ++m_searches;
    if (m_query.isEmpty()) {
        show({});
        return;
    }
    DataContext& store = *context();
    const QString path = store.container().path();
    // A store without a path has no file for a worker to open, so its records are fetched through
    // the context on this thread.
    if (path.isEmpty()) {
        GlobalSearchRecords records{fetchAll<Meeting>(store),  fetchAll<Project>(store), fetchAll<MosswickNote>(store),
                                    fetchAll<Contact>(store),  fetchAll<Client>(store),  fetchAll<Commitment>(store)};
        show(GlobalSearchResults::search(records, m_query, m_perSectionLimit));
        return;
    }
    // Each search gets a flag of its own, so stopping an earlier one cannot stop the one started
    // here.
    const auto cancelled = std::make_shared<std::atomic<bool>>(false);
    m_cancelRunning = cancelled;
    setComputing(true);
    auto* watcher = new QFutureWatcher<QList<GlobalSearchSection>>(this);
    // Connected before setFuture(), so that a search that finishes quickly is not missed.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, search] {
        watcher->deleteLater();
        // An outdated search must leave m_cancelRunning and the computing state alone, since they
        // now belong to a later search.
        if (search != m_searches)
            return;
        m_cancelRunning.reset();
        show(watcher->result());
        // The rows the workers read (transcripts of thousands of meetings) are freed by now.
        MemoryRelease::returnFreedMemorySoon();
    });
    // Everything is captured by value, so the worker touches no member of this object. A failed
    // read is logged and becomes an empty result, which the view shows as no matches.
    watcher->setFuture(QtConcurrent::run(WorkerPool::shared(), [path, query = m_query, limit = m_perSectionLimit, cancelled] {
        try {
            return GlobalSearchScan::run(path, query, limit, *cancelled);
        } catch (const std::exception& error) {
            Log::write(QStringLiteral("⚠️"), QStringLiteral("MacGlobalSearchView"), QString::fromUtf8(error.what()));
            return QList<GlobalSearchSection>();
        }
    }));
}

void MacGlobalSearchViewModel::show(QList<GlobalSearchSection> sections)
{
    m_sections = std::move(sections);
    // Stops the hand-over of the previous results before counting from zero again. The first
    // section goes in at once, and an empty list clears m_shown in the same call without starting
    // the timer.
    m_nextSection.stop();
    m_sectionsShown = 0;
    showNextSection();
    emit sectionsChanged();
    // Comes last, so that listeners find the new sections in place. It also ends the computing
    // state left by a search that was stopped when the query was cleared.
    setComputing(false);
}

void MacGlobalSearchViewModel::showNextSection()
{
    // Suppose the page shows A, B and C and the latest results are A, C and D. The first step
    // shows the new A and the old C, and B is gone; the second replaces C; the third adds D and
    // leaves the timer stopped.
    const QVariantList latest = sections();
    QHash<QString, QVariantMap> earlier;
    for (const QVariantMap& row : m_shown.rows())
        earlier.insert(row.value(QStringLiteral("title")).toString(), row);
    m_sectionsShown = std::min(m_sectionsShown + 1, latest.size());
    QList<QVariantMap> shown;
    for (qsizetype i = 0; i < latest.size(); ++i) {
        const QVariantMap section = latest[i].toMap();
        if (i < m_sectionsShown)
            shown.append(section);
        else if (const auto kept = earlier.constFind(section.value(QStringLiteral("title")).toString()); kept != earlier.cend())
            shown.append(*kept);
    }
    m_shown.setRows(shown);
    if (m_sectionsShown < latest.size())
        m_nextSection.start();
}

void MacGlobalSearchViewModel::setComputing(bool computing)
{
    if (m_isComputing == computing)
        return;
    m_isComputing = computing;
    emit isComputingChanged();
}

QVariantList MacGlobalSearchViewModel::sections() const
{
    // Built anew from m_sections on each call, as plain maps that QML can read. Colours are held
    // without the leading "#", which is added here.
    QVariantList list;
    for (const GlobalSearchSection& section : m_sections) {
        QVariantList rows;
        for (const GlobalSearchRow& row : section.rows)
            rows.append(QVariantMap{{QStringLiteral("title"), row.title},
                                    {QStringLiteral("subtitle"), row.subtitle},
                                    {QStringLiteral("icon"), row.icon},
                                    {QStringLiteral("tint"), QStringLiteral("#") + row.tint},
                                    {QStringLiteral("kind"), row.destination.kindName()},
                                    {QStringLiteral("identifier"), row.destination.identifier}});
        list.append(QVariantMap{{QStringLiteral("title"), section.title},
                                {QStringLiteral("icon"), section.icon},
                                {QStringLiteral("color"), QStringLiteral("#") + section.color},
                                {QStringLiteral("count"), int(section.rows.size())},
                                {QStringLiteral("rows"), rows}});
    }
    return list;
}

QString MacGlobalSearchViewModel::matchCountText() const
{
    // Counts the rows held in the sections, so sections of 8 and 3 rows give 11.
    int count = 0;
    for (const GlobalSearchSection& section : m_sections)
        count += int(section.rows.size());
    return GlobalSearchResults::matchCountText(count);
}

QString MacGlobalSearchViewModel::quotedQuery() const
{
    // No character is longer than 16 UTF-16 units but in contrived sequences: the characters are
    // counted in that much of the query only, however much was pasted.
    const QStringView head = QStringView(m_query).left(shownQueryLength * 16);
    QString shown = Text::graphemePrefix(head, shownQueryLength);
    // The prefix is shorter than the query just when something was cut off. Comparing lengths
    // avoids counting the characters of the whole query.
    const bool isShortened = shown.size() < m_query.size();
    // Each line-breaking unit is replaced by one space, so the length stays the same and "\r\n"
    // becomes two spaces.
    for (QChar& unit : shown) {
        const char16_t code = unit.unicode();
        if (code == u'\n' || code == u'\r' || code == u'\v' || code == u'\f' || code == 0x85 || code == 0x2028 || code == 0x2029)
            unit = u' ';
    }
    if (isShortened)
        shown += QChar(0x2026);
    return QChar(0x201C) + shown + QChar(0x201D);
}

QString MacGlobalSearchViewModel::noMatchesText() const
{
    return QStringLiteral("Nothing in your meetings, projects, notes, contacts, or clients matches ") + quotedQuery() + QStringLiteral(".");
}

}  // namespace tanvo
