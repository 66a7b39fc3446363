#include "views/actionitems/MacCommitmentsViewModel.h"

#include "models/Meeting.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "platform/Log.h"
#include "platform/MemoryRelease.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"
#include "store/BackgroundRead.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "store/StoreError.h"
#include "store/StoredSpeakerNames.h"

#include <QSet>
#include <QTimer>
#include <QVariantMap>

namespace tanvo {

namespace {

const QString userNameKey = QStringLiteral("userName");

// Past this many commitments written by the saves of one change, reading them all again costs
// less than putting each at its place.
constexpr qsizetype maximumAppliedCommitments = 256;

// The order of the live query: the latest promise first, the earlier stored first among equals.
bool isListedBefore(const Commitment& a, const Commitment& b)
{
    const QDateTime left = a.utteredAt();
    const QDateTime right = b.utteredAt();
    if (left != right)
        return left > right;
    return a.rowId() < b.rowId();
}

}  // namespace

// --- Rows ----------------------------------------------------------------------------------------

QUuid CommitmentRowEntry::key() const
{
    return commitment->id();
}

bool CommitmentRowEntry::sameContent(const CommitmentRowEntry& other) const
{
    return commitment == other.commitment && text == other.text && fromPerson == other.fromPerson
           && toPerson == other.toPerson && meetingTitle == other.meetingTitle && projectName == other.projectName
           && statusSymbol == other.statusSymbol && statusColorHex == other.statusColorHex && dueText == other.dueText
           && isDueOverdue == other.isDueOverdue && isSelected == other.isSelected;
}

CommitmentRowEntry CommitmentRowEntry::make(const std::shared_ptr<Commitment>& commitment, bool isSelected, const QDateTime& now,
                                            const SpeakerNames& speakerNames)
{
    CommitmentRowEntry entry;
    entry.commitment = commitment;
    entry.text = commitment->text();
    entry.fromPerson = CommitmentRules::fromPerson(*commitment, speakerNames);
    entry.toPerson = CommitmentRules::toPerson(*commitment, speakerNames);
    entry.meetingTitle = commitment->meetingTitle();
    entry.projectName = commitment->projectName();
    entry.statusSymbol = CommitmentRules::statusSymbol(commitment->status());
    entry.statusColorHex = CommitmentRules::shownStatusColorHex(*commitment);
    entry.dueText = CommitmentRules::dueCapsuleText(*commitment, now);
    entry.isDueOverdue = commitment->isOverdue();
    entry.isSelected = isSelected;
    return entry;
}

QHash<int, QByteArray> CommitmentRows::roleNames() const
{
    return {
        {CommitmentIDRole, "commitmentID"},
        {TextRole, "promise"},
        {FromPersonRole, "fromPerson"},
        {ToPersonRole, "toPerson"},
        {MeetingTitleRole, "meetingTitle"},
        {ProjectNameRole, "projectName"},
        {StatusSymbolRole, "statusSymbol"},
        {StatusColorRole, "statusColor"},
        {DueTextRole, "dueText"},
        {IsDueOverdueRole, "isDueOverdue"},
        {IsSelectedRole, "isSelected"},
    };
}

QVariant CommitmentRows::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const CommitmentRowEntry& entry = m_entries[index.row()];
    switch (role) {
    case CommitmentIDRole: return uuidText(entry.commitment->id());
    case TextRole: return entry.text;
    case FromPersonRole: return entry.fromPerson;
    case ToPersonRole: return entry.toPerson;
    case MeetingTitleRole: return entry.meetingTitle;
    case ProjectNameRole: return entry.projectName;
    case StatusSymbolRole: return entry.statusSymbol;
    case StatusColorRole: return u'#' + entry.statusColorHex;
    case DueTextRole: return entry.dueText;
    case IsDueOverdueRole: return entry.isDueOverdue;
    case IsSelectedRole: return entry.isSelected;
    default: return {};
    }
}

// --- The page ------------------------------------------------------------------------------------

MacCommitmentsViewModel::MacCommitmentsViewModel(QObject* parent)
    : QObject(parent), m_context(&DataController::shared().mainContext()), m_defaults(UserDefaults::standard())
{
    // A save of commitments changes what it wrote: reading every commitment and every meeting's
    // speaker names again held the window some 400 ms over tens of thousands.
    connect(m_context.data(), &DataContext::recordsChanged, this, [this](const QString& typeName) {
        if (typeName != Commitment::schema().name)
            return;
        const QList<SavedRecords> saves = std::exchange(m_unappliedCommitmentSaves, {});
        if (m_isLoading || saves.isEmpty() || !applySavedCommitments(SavedRecords::combined(saves)))
            reload();
    });
    // A speaker named or renamed in a meeting: its commitments show the new name. Judged by the
    // meetings each save wrote, not by reading every meeting's names again.
    connect(m_context.data(), &DataContext::recordsSaved, this, [this](const QString& typeName, const SavedRecords& records) {
        if (typeName == Commitment::schema().name) {
            m_unappliedCommitmentSaves.append(records);
            return;
        }
        if (typeName != Meeting::schema().name)
            return;
        if (m_isLoading && m_meetingsSavedWhileReading) {
            m_meetingsSavedWhileReading->append(records);
            return;
        }
        if (m_isLoading || !applySavedMeetings(m_speakerNames, records))
            return;
        recount();
        emit chipsChanged();
        refreshList(true);
    });
    connect(&m_defaults, &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key != userNameKey)
            return;
        emit userNameChanged();
        recount();
        emit chipsChanged();
        refreshList(true);
    });
    if (m_context && BackgroundRead::isWorthwhile(*m_context, Commitment::schema())) {
        // Thousands of commitments: the read on the next turn of the event loop, and their
        // counts and rows on the turn after it, so that neither holds the window with the other.
        // The speaker names of thousands of meetings are read on a worker: read here, they
        // held the window some 100 ms of walking the meetings' rows.
        m_isLoading = true;
        QTimer::singleShot(0, this, [this] {
            if (!m_isLoading)
                return;  // read already, for a change saved meanwhile
            fetchCommitments();
            if (m_context && BackgroundRead::isWorthwhile(*m_context, Meeting::schema())) {
                readSpeakerNamesThenPresent();
                return;
            }
            m_speakerNames = readSpeakerNames();
            QTimer::singleShot(0, this, [this] {
                if (m_isLoading)
                    present();
            });
        });
        return;
    }
    reload();
}

// Every stored commitment (tens of thousands over a large store) is freed on a worker: freeing
// them here held the turn that opens the next section for some 40 ms.
MacCommitmentsViewModel::~MacCommitmentsViewModel()
{
    MemoryRelease::releaseOnWorker(std::exchange(m_all, {}), std::exchange(m_filtered, {}));
}

void MacCommitmentsViewModel::reload()
{
    fetch();
    present();
}

void MacCommitmentsViewModel::fetch()
{
    fetchCommitments();
    m_speakerNames = readSpeakerNames();
}

void MacCommitmentsViewModel::fetchCommitments()
{
    m_all.clear();
    if (m_context) {
        try {
            m_all = m_context->fetch<Commitment>(FetchDescriptor().orderBy(QStringLiteral("utteredAt"), false));
        } catch (const StoreError& error) {
            Log::write(QStringLiteral("⚠️"), QStringLiteral("MacCommitmentsView"), error.description());
        }
    }
}

void MacCommitmentsViewModel::readSpeakerNamesThenPresent()
{
    m_meetingsSavedWhileReading.emplace();
    // The names of the commitments' own meetings only: the rows show no other meeting's. A
    // commitment saved later reads every meeting's names again (`reload`), and the saves of
    // meetings bring theirs.
    QList<QUuid> meetingIds;
    QSet<QUuid> seen;
    for (const auto& commitment : std::as_const(m_all)) {
        if (const auto id = commitment->meetingId(); id && !seen.contains(*id)) {
            seen.insert(*id);
            meetingIds.append(*id);
        }
    }
    storedSpeakerNamesInBackground(*m_context, meetingIds)
        .then(this, [this](SpeakerNames names) {
            std::optional<QList<SavedRecords>> saved = std::exchange(m_meetingsSavedWhileReading, std::nullopt);
            // Read and shown already, for a change of the commitments saved meanwhile.
            if (!m_isLoading || !saved)
                return;
            for (const SavedRecords& records : std::as_const(*saved))
                applySavedMeetings(names, records);
            m_speakerNames = std::move(names);
            present();
        });
}

bool MacCommitmentsViewModel::applySavedCommitments(const SavedRecords& saved)
{
    if (!m_context || saved.inserted.size() + saved.changed.size() + saved.deleted.size() > maximumAppliedCommitments)
        return false;
    QSet<const Commitment*> written;
    QList<std::shared_ptr<Commitment>> placed;
    for (const auto* list : {&saved.inserted, &saved.changed, &saved.deleted}) {
        for (const std::shared_ptr<Record>& record : *list) {
            auto commitment = std::dynamic_pointer_cast<Commitment>(record);
            if (!commitment)
                continue;
            written.insert(commitment.get());
            // Listed while it is in the context: a record saved and then deleted before this
            // change was announced is gone.
            if (list != &saved.deleted && commitment->context() == m_context.data() && !m_context->isDeleted(*commitment))
                placed.append(std::move(commitment));
        }
    }
    m_all.removeIf([&](const std::shared_ptr<Commitment>& commitment) { return written.contains(commitment.get()); });
    QSet<QUuid> meetingsRead;
    for (const std::shared_ptr<Commitment>& commitment : std::as_const(placed)) {
        const auto at = std::upper_bound(m_all.begin(), m_all.end(), commitment,
                                         [](const auto& a, const auto& b) { return isListedBefore(*a, *b); });
        m_all.insert(at, commitment);
        // The names of the meetings whose names were read are kept up to date by the saves of
        // meetings; a meeting of which none are held (its names not read with the others, or it
        // has none) is read now.
        const std::optional<QUuid> meetingId = commitment->meetingId();
        if (!meetingId || meetingsRead.contains(*meetingId) || !m_speakerNames.labels(*meetingId).isEmpty())
            continue;
        meetingsRead.insert(*meetingId);
        try {
            const auto meetings = m_context->fetch<Meeting>(FetchDescriptor().whereEqual(QStringLiteral("id"), *meetingId).limitTo(1));
            if (!meetings.isEmpty())
                m_speakerNames.add(*meetingId, meetings.front()->speakerLabelsJSON());
        } catch (const StoreError& error) {
            Log::write(QStringLiteral("⚠️"), QStringLiteral("MacCommitmentsView"), error.description());
        }
    }
    if (m_selectedID && std::none_of(m_all.begin(), m_all.end(), [&](const auto& c) { return c->id() == *m_selectedID; })) {
        m_selectedID.reset();
        emit selectionChanged();
    }
    recount();
    emit recordsChanged();
    emit chipsChanged();
    refreshList(true, &written);
    return true;
}

SpeakerNames MacCommitmentsViewModel::readSpeakerNames() const
{
    return m_context ? storedSpeakerNames(*m_context) : SpeakerNames();
}

void MacCommitmentsViewModel::present()
{
    m_isLoading = false;
    if (m_selectedID && std::none_of(m_all.begin(), m_all.end(), [&](const auto& c) { return c->id() == *m_selectedID; })) {
        m_selectedID.reset();
        emit selectionChanged();
    }
    recount();
    if (!m_isFilterSettled) {
        m_isFilterSettled = true;
        // An empty Overdue list ("Nothing overdue") would greet a user whose commitments are
        // all pending without a due date, or not yet due.
        if (m_tally.byFilter.value(CommitmentFilter::overdue) == 0 && m_filter == CommitmentFilter::overdue) {
            m_filter = CommitmentFilter::all;
            emit filterChanged();
        }
    }
    emit recordsChanged();
    emit chipsChanged();
    refreshList(true);
}

void MacCommitmentsViewModel::recount()
{
    m_tally = CommitmentRules::tally(m_all, userName(), m_speakerNames);
}

QString MacCommitmentsViewModel::userName() const
{
    return m_defaults.optionalString(userNameKey).value_or(QString());
}

void MacCommitmentsViewModel::refreshList(bool inPlace, const QSet<const Commitment*>* remade)
{
    // The rows shown now, by their commitment, for those that are not made again.
    QHash<const Commitment*, qsizetype> shownRows;
    if (remade) {
        const QList<CommitmentRowEntry>& shown = m_rows.entries();
        shownRows.reserve(shown.size());
        for (qsizetype i = 0; i < shown.size(); ++i)
            shownRows.insert(shown[i].commitment.get(), i);
    }
    const QString name = userName();
    const QString query = Text::trimmed(m_searchText);
    m_filtered.clear();
    for (const auto& commitment : m_all) {
        if (!CommitmentRules::matchesFilter(*commitment, m_filter, name, m_speakerNames))
            continue;
        if (m_personFilter && !CommitmentRules::matchesPerson(*commitment, *m_personFilter, m_speakerNames))
            continue;
        if (!query.isEmpty() && !CommitmentRules::matchesSearch(*commitment, query, m_speakerNames))
            continue;
        m_filtered.append(commitment);
    }
    const QDateTime now = Dates::now();
    QList<CommitmentRowEntry> entries;
    entries.reserve(m_filtered.size());
    for (const auto& commitment : m_filtered) {
        const bool isSelected = m_selectedID == commitment->id();
        if (remade && !remade->contains(commitment.get())) {
            if (const auto shown = shownRows.constFind(commitment.get()); shown != shownRows.cend()) {
                entries.append(m_rows.entries()[*shown]);
                entries.back().isSelected = isSelected;
                continue;
            }
        }
        entries.append(CommitmentRowEntry::make(commitment, isSelected, now, m_speakerNames));
    }
    m_rows.setEntries(std::move(entries), inPlace);
    emit listChanged();
}

void MacCommitmentsViewModel::setFilter(CommitmentFilter filter)
{
    m_isFilterSettled = true;
    if (filter == m_filter)
        return;
    m_filter = filter;
    emit filterChanged();
    emit chipsChanged();
    refreshList(false);
}

void MacCommitmentsViewModel::setFilterRaw(const QString& raw)
{
    if (const auto filter = CommitmentFilters::fromRawValue(raw))
        setFilter(*filter);
}

QVariantList MacCommitmentsViewModel::filterChips() const
{
    QVariantList chips;
    for (const CommitmentFilter filter : CommitmentFilters::allCases())
        chips.append(QVariantMap{{QStringLiteral("raw"), CommitmentFilters::rawValue(filter)},
                                 {QStringLiteral("label"), CommitmentFilters::label(filter)},
                                 {QStringLiteral("symbol"), CommitmentFilters::symbolName(filter)},
                                 {QStringLiteral("color"), u'#' + CommitmentFilters::colorHex(filter)},
                                 {QStringLiteral("count"), int(m_tally.byFilter.value(filter))},
                                 {QStringLiteral("isSelected"), filter == m_filter}});
    return chips;
}

void MacCommitmentsViewModel::setSearchText(const QString& text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit searchTextChanged();
    refreshList(false);
}

void MacCommitmentsViewModel::clearPersonFilter()
{
    if (!m_personFilter)
        return;
    m_personFilter.reset();
    emit personFilterChanged();
    refreshList(false);
}

QString MacCommitmentsViewModel::selectedCommitmentID() const
{
    return m_selectedID ? uuidText(*m_selectedID) : QString();
}

void MacCommitmentsViewModel::select(const QString& commitmentID)
{
    const auto id = uuidFromText(commitmentID);
    if (!id || id == m_selectedID)
        return;
    m_selectedID = id;
    emit selectionChanged();
    // Only the selection changes: the rows keep what they show.
    const QSet<const Commitment*> none;
    refreshList(true, &none);
}

void MacCommitmentsViewModel::setShowingNewCommitment(bool show)
{
    if (show == m_showingNewCommitment)
        return;
    m_showingNewCommitment = show;
    emit showingNewCommitmentChanged();
}

void MacCommitmentsViewModel::showFromPerson(const QString& name)
{
    if (name.isEmpty())
        return;
    if (m_personFilter != name) {
        m_personFilter = name;
        emit personFilterChanged();
    }
    if (m_filter != CommitmentFilter::all)
        setFilter(CommitmentFilter::all);
    else
        refreshList(false);
}

void MacCommitmentsViewModel::commitmentCreated(const QString& commitmentID)
{
    // The sheet saved before this, so the record is already listed by the live query.
    if (const auto id = uuidFromText(commitmentID); id && id != m_selectedID) {
        m_selectedID = id;
        emit selectionChanged();
    }
    if (m_filter != CommitmentFilter::all)
        setFilter(CommitmentFilter::all);
    else
        refreshList(true);
    setShowingNewCommitment(false);
}

}  // namespace tanvo
