/*
 * Keeps a template's fields as form values, moves them from a stored record into the form, and
 * writes them back on save. The setters signal real changes only, and loading and the pickers go
 * through them, so bound controls follow either path. The template id decides between editing and
 * creating: it is looked up afresh on both load and save, and save inserts a new record when the
 * lookup gives none. Agenda and topics are edited as text with one item per line and become lists
 * only on save.
 */
#include "views/meetings/MacCustomTemplateEditorViewModel.h"

#include "models/HorizontalSpace.h"
#include "models/MeetingTemplate.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "store/StoreError.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace tanvo {

namespace {

// One picker entry: the name shown and the value kept in the form. Both point to string literals,
// so they stay valid for the whole run; they are read as Latin-1, so keep them to that character
// set.
struct Choice {
    const char* name;
    const char* value;
};

// The order here is the order of iconOptions, and chooseIcon and iconIndex use the same positions.
// Entries can be moved without touching saved templates, since the value is stored and not the
// position.
constexpr std::array iconChoices{
    Choice{"Document", "doc.text"},
    Choice{"People", "person.2.fill"},
    Choice{"Team", "person.3.fill"},
    Choice{"Lightbulb", "lightbulb.fill"},
    Choice{"Building", "building.2.fill"},
    Choice{"Chart", "chart.bar.fill"},
    Choice{"Flag", "flag.fill"},
    Choice{"Star", "star.fill"},
    Choice{"Heart", "heart.fill"},
    Choice{"Briefcase", "briefcase.fill"},
    Choice{"Calendar", "calendar"},
    Choice{"Clock", "clock.fill"},
    Choice{"Video", "video.fill"},
    Choice{"Phone", "phone.fill"},
    Choice{"Message", "message.fill"},
    Choice{"Gear", "gearshape.fill"},
    Choice{"Code", "chevron.left.forwardslash.chevron.right"},
    Choice{"Design", "paintbrush.fill"},
    Choice{"Music", "music.note"},
    Choice{"Education", "graduationcap.fill"},
    Choice{"Medical", "cross.case.fill"},
    Choice{"Legal", "building.columns.fill"},
    Choice{"Finance", "dollarsign.circle.fill"},
    Choice{"Rocket", "paperplane.fill"},
};

// Values are written without "#" and in upper case, the form in which colorIndex compares them.
constexpr std::array colorChoices{
    Choice{"Blue", "007AFF"},   Choice{"Purple", "AF52DE"}, Choice{"Pink", "FF2D55"},  Choice{"Red", "FF3B30"},
    Choice{"Orange", "FF9500"}, Choice{"Yellow", "FFCC00"}, Choice{"Green", "34C759"}, Choice{"Teal", "5AC8FA"},
    Choice{"Indigo", "5856D6"}, Choice{"Brown", "A2845E"},  Choice{"Gray", "8E8E93"},
};

// The comparison is exact, including case: "007AFF" is found at 0 among the colors, while "007aff"
// gives -1.
template <size_t N>
int indexOf(const std::array<Choice, N>& choices, const QString& value)
{
    for (size_t i = 0; i < N; ++i) {
        if (value == QLatin1String(choices[i].value))
            return int(i);
    }
    return -1;
}

}  // namespace

// The context is held through a QPointer, which turns null if the context is destroyed first;
// record and save test for that before they use it.
MacCustomTemplateEditorViewModel::MacCustomTemplateEditorViewModel(QObject* parent)
    : QObject(parent), m_context(&DataController::shared().mainContext())
{
}

// "Intro\r\n Goals \n" splits into "Intro", "", " Goals " and "", which leaves the items "Intro"
// and "Goals". Order and repeated items are kept.
QStringList MacCustomTemplateEditorViewModel::itemsFromLines(const QString& text)
{
    // Every line break ends a piece: "\r\n" leaves an empty piece between its two characters.
    static const QRegularExpression lineBreak(QStringLiteral("[\\n\\r\\x{000B}\\x{000C}\\x{0085}\\x{2028}\\x{2029}]"));
    QStringList items;
    for (const QString& piece : text.split(lineBreak)) {
        const QString item = trimmedOfHorizontalSpace(piece);
        if (!item.isEmpty())
            items.append(item);
    }
    return items;
}

// Changing the id reads nothing from the store; the form keeps its values until loadTemplate is
// called.
void MacCustomTemplateEditorViewModel::setTemplateID(const QString& id)
{
    if (id == m_templateID)
        return;
    m_templateID = id;
    emit templateIDChanged();
}

// Follows the id text alone, without looking the record up.
QString MacCustomTemplateEditorViewModel::title() const
{
    return m_templateID.isEmpty() ? QStringLiteral("New Custom Template") : QStringLiteral("Edit Template");
}

void MacCustomTemplateEditorViewModel::setName(const QString& value)
{
    if (value == m_name)
        return;
    m_name = value;
    emit nameChanged();
}

void MacCustomTemplateEditorViewModel::setTemplateDescription(const QString& value)
{
    if (value == m_description)
        return;
    m_description = value;
    emit templateDescriptionChanged();
}

void MacCustomTemplateEditorViewModel::setIconName(const QString& value)
{
    if (value == m_iconName)
        return;
    m_iconName = value;
    emit iconNameChanged();
}

void MacCustomTemplateEditorViewModel::setColorHex(const QString& value)
{
    if (value == m_colorHex)
        return;
    m_colorHex = value;
    emit colorHexChanged();
}

// Takes the number as it is, so a stored duration outside the stepper's range is shown unchanged.
// Only the two step methods clamp.
void MacCustomTemplateEditorViewModel::setDuration(int minutes)
{
    if (minutes == m_duration)
        return;
    m_duration = minutes;
    emit durationChanged();
}

QString MacCustomTemplateEditorViewModel::durationLabel() const
{
    return QStringLiteral("Suggested duration: ") + QString::number(m_duration) + QStringLiteral(" min");
}

void MacCustomTemplateEditorViewModel::incrementDuration()
{
    // The step is added to the current value, not rounded to a multiple of 5: 478 goes to 483 and
    // is clamped to 480, while 32 goes to 37.
    if (canIncrementDuration())
        setDuration(std::clamp(m_duration + durationStep, minimumDuration, maximumDuration));
}

void MacCustomTemplateEditorViewModel::decrementDuration()
{
    // A value above the range is brought back in by one step: 500 goes to 495 and is clamped to
    // 480.
    if (canDecrementDuration())
        setDuration(std::clamp(m_duration - durationStep, minimumDuration, maximumDuration));
}

void MacCustomTemplateEditorViewModel::setAgendaText(const QString& value)
{
    if (value == m_agendaText)
        return;
    m_agendaText = value;
    emit agendaTextChanged();
}

void MacCustomTemplateEditorViewModel::setTopicsText(const QString& value)
{
    if (value == m_topicsText)
        return;
    m_topicsText = value;
    emit topicsTextChanged();
}

bool MacCustomTemplateEditorViewModel::canSave() const
{
    // Trims the name as save does, so the two agree on which names count as empty. It depends on
    // the name alone, which is why nameChanged is its notify signal.
    return !trimmedOfHorizontalSpace(m_name).isEmpty();
}

QVariantList MacCustomTemplateEditorViewModel::iconOptions() const
{
    QVariantList list;
    for (const Choice& choice : iconChoices)
        list.append(QVariantMap{{QStringLiteral("name"), QString::fromLatin1(choice.name)},
                                {QStringLiteral("icon"), QString::fromLatin1(choice.value)}});
    return list;
}

QVariantList MacCustomTemplateEditorViewModel::colorOptions() const
{
    QVariantList list;
    for (const Choice& choice : colorChoices)
        list.append(QVariantMap{{QStringLiteral("name"), QString::fromLatin1(choice.name)},
                                {QStringLiteral("hex"), QString::fromLatin1(choice.value)}});
    return list;
}

int MacCustomTemplateEditorViewModel::iconIndex() const
{
    return indexOf(iconChoices, m_iconName);
}

int MacCustomTemplateEditorViewModel::colorIndex() const
{
    return indexOf(colorChoices, m_colorHex);
}

void MacCustomTemplateEditorViewModel::chooseIcon(int index)
{
    // An index outside the list, such as the -1 of a picker without a selection, leaves the
    // current icon as it is.
    if (index >= 0 && size_t(index) < iconChoices.size())
        setIconName(QString::fromLatin1(iconChoices[size_t(index)].value));
}

void MacCustomTemplateEditorViewModel::chooseColor(int index)
{
    if (index >= 0 && size_t(index) < colorChoices.size())
        setColorHex(QString::fromLatin1(colorChoices[size_t(index)].value));
}

// Null stands for several cases the callers cannot tell apart: no usable id, a context that is
// gone, no match, or a failed fetch.
std::shared_ptr<CustomMeetingTemplate> MacCustomTemplateEditorViewModel::record() const
{
    const auto id = uuidFromText(m_templateID);
    if (!id || !m_context)
        return nullptr;
    try {
        const auto found = m_context->fetch<CustomMeetingTemplate>(FetchDescriptor().whereEqual(QStringLiteral("id"), *id).limitTo(1));
        return found.isEmpty() ? nullptr : found.front();
    } catch (const StoreError&) {
        return nullptr;
    }
}

void MacCustomTemplateEditorViewModel::loadTemplate()
{
    const auto stored = record();
    // Without a record the form is left as it stands, which for a new template means the member
    // defaults.
    if (!stored)
        return;
    setName(stored->name());
    setTemplateDescription(stored->templateDescription());
    setIconName(stored->iconName());
    setColorHex(stored->colorHex());
    setDuration(int(stored->suggestedDuration()));
    // Joining by line feeds is the reverse of itemsFromLines: items without line breaks or outer
    // spaces come back from save as they were loaded.
    setAgendaText(stored->agendaItems().join(u'\n'));
    setTopicsText(stored->suggestedTopics().join(u'\n'));
}

void MacCustomTemplateEditorViewModel::save()
{
    const QString name = trimmedOfHorizontalSpace(m_name);
    // This return emits nothing, so the editor is not asked to close.
    if (name.isEmpty() || !m_context)
        return;
    const QStringList agenda = itemsFromLines(m_agendaText);
    const QStringList topics = itemsFromLines(m_topicsText);
    if (const auto stored = record()) {
        // The trimmed name is stored, whereas the description goes in as typed.
        stored->setName(name);
        stored->setTemplateDescription(m_description);
        stored->setIconName(m_iconName);
        stored->setColorHex(m_colorHex);
        stored->setSuggestedDuration(m_duration);
        stored->setAgendaItems(agenda);
        stored->setSuggestedTopics(topics);
        // Set by hand on this path only; a new record is built by make, which is given no time.
        stored->setUpdatedAt(Dates::now());
    } else {
        m_context->insert(CustomMeetingTemplate::make(name, m_description, m_iconName, m_colorHex, m_duration, agenda, topics));
    }
    try {
        m_context->save();
    } catch (const StoreError&) {
        // Dropped: the edits stay in the data context and the next save writes them.
    }
    // Reached after a failed save too, so dismissal does not tell the receiver that the data was
    // written.
    emit dismissed();
}

void MacCustomTemplateEditorViewModel::cancel()
{
    // Nothing has to be undone, because the form's edits reach a record only in save.
    emit dismissed();
}

}  // namespace tanvo
