/*
 * Filters built-in and custom meeting templates by search text and category, and turns a chosen
 * one into a saved meeting. Custom records are fetched into one full list, at construction and
 * whenever the data context reports a change of their type. A change of that list, the search or
 * the category ends in refilter, which updates the built-in list and the card model and signals
 * what differs. Creation takes two steps: a use call keeps a template as pending with a proposed
 * title, then createMeeting builds, inserts and saves the meeting, clears the pending template and
 * emits the new id.
 */
#include "views/meetings/MacMeetingTemplatePickerViewModel.h"

#include "models/HorizontalSpace.h"
#include "models/Meeting.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "platform/Text.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "store/StoreError.h"

#include <cmath>

namespace tanvo {

namespace {

constexpr int agendaPreviewLines = 4;

QString categorySymbol(MeetingTemplateCategory category)
{
    switch (category) {
    case MeetingTemplateCategory::team: return QStringLiteral("person.3.fill");
    case MeetingTemplateCategory::client: return QStringLiteral("building.2.fill");
    case MeetingTemplateCategory::agile: return QStringLiteral("chart.bar.fill");
    case MeetingTemplateCategory::hr: return QStringLiteral("person.badge.plus");
    case MeetingTemplateCategory::general: return QStringLiteral("doc");
    }
    // The switch has no default, so a category added without its own case ends here with the plain
    // document symbol.
    return QStringLiteral("doc");
}

// Custom cards offer the same fields through MeetingTemplateCards::data, where the id is called
// "templateID"; a field added here needs a role there to show on both kinds of card.
QVariantMap cardValues(const MeetingTemplate& value)
{
    return {{QStringLiteral("id"), value.id},
            {QStringLiteral("name"), value.name},
            {QStringLiteral("icon"), value.icon},
            {QStringLiteral("color"), value.color},
            {QStringLiteral("description"), value.description},
            {QStringLiteral("minutesText"), MacMeetingTemplatePickerViewModel::minutesText(value.suggestedDuration)},
            {QStringLiteral("agendaCountText"), MacMeetingTemplatePickerViewModel::agendaCountText(value.agendaItems.size())}};
}

}  // namespace

// --- The custom cards ----------------------------------------------------------------------

int MeetingTemplateCards::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a row of this flat list, and rows have no children.
    return parent.isValid() ? 0 : int(m_records.size());
}

QHash<int, QByteArray> MeetingTemplateCards::roleNames() const
{
    return {{TemplateIDRole, "templateID"}, {NameRole, "name"},           {IconRole, "icon"},
            {ColorRole, "color"},           {DescriptionRole, "description"}, {MinutesTextRole, "minutesText"},
            {AgendaCountTextRole, "agendaCountText"}};
}

QVariant MeetingTemplateCards::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_records.size())
        return {};
    // Converted afresh on each call, so an edited record shows its new values as soon as the view
    // asks again.
    const MeetingTemplate value = m_records[index.row()]->asMeetingTemplate();
    switch (role) {
    // This text comes back as the recordID of the picker's calls, where customRecord looks it up
    // among the record ids.
    case TemplateIDRole: return uuidText(m_records[index.row()]->id());
    case NameRole: return value.name;
    case IconRole: return value.icon;
    case ColorRole: return value.color;
    case DescriptionRole: return value.description;
    case MinutesTextRole: return MacMeetingTemplatePickerViewModel::minutesText(value.suggestedDuration);
    case AgendaCountTextRole: return MacMeetingTemplatePickerViewModel::agendaCountText(value.agendaItems.size());
    default: return {};
    }
}

void MeetingTemplateCards::setRecords(QList<std::shared_ptr<CustomMeetingTemplate>> records)
{
    // This compares shared pointers, not contents. The same records in the same order may still
    // have been edited in place, so their rows are announced as changed without a reset, which
    // would make the view rebuild them. Two empty lists have no row to announce.
    if (records == m_records) {
        if (!m_records.isEmpty())
            emit dataChanged(index(0), index(int(m_records.size()) - 1));
        return;
    }
    beginResetModel();
    m_records = std::move(records);
    endResetModel();
}

// --- The picker ----------------------------------------------------------------------------

MacMeetingTemplatePickerViewModel::MacMeetingTemplatePickerViewModel(QObject* parent)
    : QObject(parent), m_context(&DataController::shared().mainContext())
{
    connect(m_context.data(), &DataContext::recordsChanged, this, [this](const QString& typeName) {
        if (typeName == CustomMeetingTemplate::schema().name)
            reloadCustomTemplates();
    });
    reloadCustomTemplates();
}

QString MacMeetingTemplatePickerViewModel::minutesText(double suggestedDuration)
{
    // Converting NaN or infinity to an integer is undefined, so both count as 0. Fractions are
    // cut, not rounded: 45.9 gives "45 min".
    const double minutes = std::isfinite(suggestedDuration) ? std::trunc(suggestedDuration) : 0;
    return QString::number(qint64(minutes)) + QStringLiteral(" min");
}

QString MacMeetingTemplatePickerViewModel::agendaCountText(qsizetype count)
{
    return count > 0 ? Text::countedNoun(count, QStringLiteral("item")) : QString();
}

QString MacMeetingTemplatePickerViewModel::searchQuery(const QString& searchText)
{
    // matches lowercases only the template's side, so its query has to come through here first.
    return Text::lowercased(Text::trimmed(searchText));
}

bool MacMeetingTemplatePickerViewModel::matches(const MeetingTemplate& value, const QString& query)
{
    // A search of blanks alone is trimmed to an empty query and so keeps each template. Otherwise
    // the query must occur as one piece in a single field: "weekly team" does not find "Team
    // Weekly".
    if (query.isEmpty())
        return true;
    if (Text::lowercased(value.name).contains(query) || Text::lowercased(value.description).contains(query))
        return true;
    for (const QString& topic : value.suggestedTopics) {
        if (Text::lowercased(topic).contains(query))
            return true;
    }
    return false;
}

void MacMeetingTemplatePickerViewModel::setSearchText(const QString& text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit searchTextChanged();
    refilter();
}

QString MacMeetingTemplatePickerViewModel::selectedCategoryText() const
{
    return m_selectedCategory ? rawValue(*m_selectedCategory) : QString();
}

void MacMeetingTemplatePickerViewModel::setSelectedCategoryText(const QString& raw)
{
    setSelectedCategory(meetingTemplateCategoryFromRaw(raw));
}

void MacMeetingTemplatePickerViewModel::setSelectedCategory(std::optional<MeetingTemplateCategory> category)
{
    if (category == m_selectedCategory)
        return;
    m_selectedCategory = category;
    emit selectedCategoryChanged();
    refilter();
}

QVariantList MacMeetingTemplatePickerViewModel::categories() const
{
    QVariantList list;
    for (MeetingTemplateCategory category : allMeetingTemplateCategories())
        list.append(QVariantMap{{QStringLiteral("raw"), rawValue(category)}, {QStringLiteral("symbol"), categorySymbol(category)}});
    return list;
}

QVariantList MacMeetingTemplatePickerViewModel::builtInTemplates() const
{
    QVariantList list;
    for (const MeetingTemplate& value : m_filteredBuiltIn)
        list.append(cardValues(value));
    return list;
}

QString MacMeetingTemplatePickerViewModel::customRowTitle() const
{
    // Counts the stored records, not the filtered ones: with 7 records and a search that finds 2,
    // it still reads "Custom (7)".
    return QStringLiteral("Custom (") + QString::number(m_allCustom.size()) + u')';
}

void MacMeetingTemplatePickerViewModel::reloadCustomTemplates()
{
    // Stays empty when the context is gone or the fetch throws, and then replaces the former list
    // instead of keeping it.
    QList<std::shared_ptr<CustomMeetingTemplate>> records;
    if (m_context) {
        try {
            records = m_context->fetch<CustomMeetingTemplate>(FetchDescriptor().orderBy(QStringLiteral("updatedAt"), false));
        } catch (const StoreError&) {
            // A store without templates offers only the built-in ones.
        }
    }
    // Compared before the move, while the old list is still there; the signal follows the move, so
    // that listeners read the new count.
    const bool countChanged = records.size() != m_allCustom.size();
    m_allCustom = std::move(records);
    if (countChanged)
        emit customTemplateCountChanged();
    // Needed even with an unchanged count, because an edited name, description or topic can alter
    // which records match.
    refilter();
}

void MacMeetingTemplatePickerViewModel::refilter()
{
    const QString query = searchQuery(m_searchText);
    const QList<MeetingTemplate> base =
        m_selectedCategory ? MeetingTemplate::templatesInCategory(*m_selectedCategory) : MeetingTemplate::builtInTemplates();
    QList<MeetingTemplate> builtIn;
    for (const MeetingTemplate& value : base) {
        if (matches(value, query))
            builtIn.append(value);
    }
    // builtInTemplates builds a new list of maps on each read, so the signal is sent only when the
    // filtered templates really differ.
    if (builtIn != m_filteredBuiltIn) {
        m_filteredBuiltIn = std::move(builtIn);
        emit builtInTemplatesChanged();
    }
    // The category applies to the built-in templates only.
    QList<std::shared_ptr<CustomMeetingTemplate>> custom;
    for (const auto& record : m_allCustom) {
        if (matches(record->asMeetingTemplate(), query))
            custom.append(record);
    }
    // Taken before the cards are replaced, to compare with the state afterwards.
    const bool hadCustom = hasFilteredCustomTemplates();
    m_cards.setRecords(std::move(custom));
    if (hadCustom != hasFilteredCustomTemplates())
        emit filteredCustomTemplatesChanged();
    // Checked last, when both lists are up to date. The member holds the value last announced, so
    // two searches in a row without a match signal once.
    if (hasNoMatches() != m_hadNoMatches) {
        m_hadNoMatches = hasNoMatches();
        emit hasNoMatchesChanged();
    }
}

std::shared_ptr<CustomMeetingTemplate> MacMeetingTemplatePickerViewModel::customRecord(const QString& recordID) const
{
    const auto id = uuidFromText(recordID);
    if (!id)
        return nullptr;
    // Searches the full list, so a record hidden by the current search is still found.
    for (const auto& record : m_allCustom) {
        if (record->id() == *id)
            return record;
    }
    return nullptr;
}

// --- Confirmation and creation -------------------------------------------------------------

void MacMeetingTemplatePickerViewModel::setPending(const std::optional<MeetingTemplate>& value, const QString& title)
{
    // The template is held by value, so later editing or deleting the custom record does not
    // change what is waiting for confirmation.
    m_pendingTemplate = value;
    emit pendingTemplateChanged();
    if (value) {
        m_meetingTitle = title;
        emit meetingTitleChanged();
    }
}

QVariantMap MacMeetingTemplatePickerViewModel::pendingTemplateValues() const
{
    if (!m_pendingTemplate)
        return {};
    const MeetingTemplate& value = *m_pendingTemplate;
    QStringList preview;
    for (qsizetype i = 0; i < value.agendaItems.size() && i < agendaPreviewLines; ++i)
        preview.append(QString::number(i + 1) + QStringLiteral(". ") + value.agendaItems[i]);
    // Negative for a short agenda, which the test below turns into empty text. Six items give a
    // preview of 1 to 4 and "+ 2 more"; three items give -1 and no text.
    const qsizetype more = value.agendaItems.size() - agendaPreviewLines;
    return {{QStringLiteral("id"), value.id},
            {QStringLiteral("name"), value.name},
            {QStringLiteral("description"), value.description},
            {QStringLiteral("icon"), value.icon},
            {QStringLiteral("color"), value.color},
            {QStringLiteral("agendaPreview"), preview},
            {QStringLiteral("moreAgendaText"), more > 0 ? QStringLiteral("+ ") + QString::number(more) + QStringLiteral(" more") : QString()}};
}

void MacMeetingTemplatePickerViewModel::setMeetingTitle(const QString& title)
{
    if (title == m_meetingTitle)
        return;
    m_meetingTitle = title;
    emit meetingTitleChanged();
}

bool MacMeetingTemplatePickerViewModel::canCreateMeeting() const
{
    // The same trimming as in createMeeting, so a title accepted here is not refused there.
    return !trimmedOfHorizontalSpace(m_meetingTitle).isEmpty();
}

void MacMeetingTemplatePickerViewModel::useTemplate(const QString& templateID)
{
    for (const MeetingTemplate& value : MeetingTemplate::builtInTemplates()) {
        if (value.id == templateID) {
            // A blank meeting starts with an empty title, so canCreateMeeting stays false until
            // one is typed. The test is on the exact name, so renaming that template would make
            // its name the proposed title.
            setPending(value, value.name == QStringLiteral("Blank Meeting") ? QString() : value.name);
            return;
        }
    }
}

void MacMeetingTemplatePickerViewModel::useCustomTemplate(const QString& recordID)
{
    if (const auto record = customRecord(recordID))
        setPending(record->asMeetingTemplate(), record->name());
}

void MacMeetingTemplatePickerViewModel::cancelPendingTemplate()
{
    if (!m_pendingTemplate)
        return;
    // The typed title is left as it is; the next setPending overwrites it.
    m_pendingTemplate.reset();
    emit pendingTemplateChanged();
}

void MacMeetingTemplatePickerViewModel::saveIgnoringErrors()
{
    try {
        // Callers check m_context beforehand, as it is used here without a test.
        m_context->save();
    } catch (const StoreError&) {
        // Dropped: the change stays in the data context and the next save writes it.
    }
}

void MacMeetingTemplatePickerViewModel::createMeeting()
{
    if (!m_pendingTemplate || !m_context)
        return;
    const QString title = trimmedOfHorizontalSpace(m_meetingTitle);
    if (title.isEmpty())
        return;
    const MeetingTemplate value = *m_pendingTemplate;
    auto meeting = Meeting::create(QUuid::createUuid(), title, std::nullopt, std::nullopt, MeetingStatus::scheduled, {},
                                   QString(), {});
    meeting->setNotes(value.notesTemplate());
    meeting->setKeyTopics(value.keyTopics());
    if (!value.participants.isEmpty())
        meeting->setParticipantsString(value.participants.join(u','));
    const QDateTime start = Dates::now();
    meeting->setStartTime(start);
    // Both times come from one clock reading, so the length is exactly the template's. Fractions
    // of a minute count here, unlike in minutesText: 22.5 minutes add 1,350,000 ms.
    meeting->setEndTime(start.addMSecs(qint64(std::llround(value.suggestedDuration * 60.0 * 1000.0))));
    m_context->insert(meeting);
    saveIgnoringErrors();
    // Clearing this makes a repeated call return at the top, so one confirmation creates one
    // meeting. It happens after a failed save too, since the meeting is already in the context.
    m_pendingTemplate.reset();
    emit pendingTemplateChanged();
    emit created(uuidText(meeting->id()));
}

// --- The editor and deletion ---------------------------------------------------------------

void MacMeetingTemplatePickerViewModel::setShowCustomEditor(bool show)
{
    if (show == m_showCustomEditor)
        return;
    m_showCustomEditor = show;
    emit showCustomEditorChanged();
}

void MacMeetingTemplatePickerViewModel::newCustomTemplate()
{
    // The id is settled before the editor is shown, so the editor opens on an empty id and not on
    // the record edited last.
    if (!m_editingTemplateID.isEmpty()) {
        m_editingTemplateID.clear();
        emit editingTemplateIDChanged();
    }
    setShowCustomEditor(true);
}

void MacMeetingTemplatePickerViewModel::editCustomTemplate(const QString& recordID)
{
    const auto record = customRecord(recordID);
    if (!record)
        return;
    // Written from the record rather than taken from the argument, so the comparison meets one
    // spelling of the id.
    const QString id = uuidText(record->id());
    if (id != m_editingTemplateID) {
        m_editingTemplateID = id;
        emit editingTemplateIDChanged();
    }
    setShowCustomEditor(true);
}

void MacMeetingTemplatePickerViewModel::deleteCustomTemplate(const QString& recordID)
{
    const auto record = customRecord(recordID);
    if (!record || !m_context)
        return;
    m_context->remove(record);
    saveIgnoringErrors();
    // A failed save leaves the record deleted in the context, so it leaves the grid too.
    if (m_allCustom.removeAll(record) > 0) {
        // Runs only while the record is still listed. If a change notice has already led to
        // reloadCustomTemplates during the removal or save, the list was refreshed and signalled
        // there.
        emit customTemplateCountChanged();
        refilter();
    }
}

}  // namespace tanvo
