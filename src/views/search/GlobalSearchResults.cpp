#include "views/search/GlobalSearchResults.h"

#include "models/Client.h"
#include "models/Commitment.h"
#include "models/Contact.h"
#include "models/Meeting.h"
#include "models/MosswickNote.h"
#include "models/Project.h"
#include "platform/DateFormat.h"
#include "platform/Text.h"

#include <algorithm>

namespace tanvo::GlobalSearchResults {

namespace {

const QString bullet = QStringLiteral(" • ");
const QString middleDot = QStringLiteral(" · ");
constexpr qsizetype excerptContext = 60;

QString folded(const QString& text)
{
    return Text::lowercased(text.normalized(QString::NormalizationForm_C));
}

// The needle is already folded.
bool matches(const QString& field, const QString& needle)
{
    return !field.isEmpty() && folded(field).contains(needle);
}

bool anyMatches(std::initializer_list<QString> fields, const QString& needle)
{
    for (const QString& field : fields)
        if (matches(field, needle))
            return true;
    return false;
}

bool anyMatches(std::initializer_list<std::optional<QString>> fields, const QString& needle)
{
    for (const auto& field : fields)
        if (field && matches(*field, needle))
            return true;
    return false;
}

QString joined(const QStringList& parts, const QString& separator)
{
    QStringList present;
    for (const QString& part : parts)
        if (!part.isEmpty())
            present.append(part);
    return present.join(separator);
}

QString meetingCountText(qint64 count)
{
    if (count <= 0)
        return {};
    return QString::number(count) + QStringLiteral(" meeting") + (count == 1 ? QString() : QStringLiteral("s"));
}

template <typename T, typename Time>
QList<std::shared_ptr<T>> newestFirst(QList<std::shared_ptr<T>> records, Time time)
{
    std::stable_sort(records.begin(), records.end(), [&](const auto& a, const auto& b) { return time(*a) > time(*b); });
    return records;
}

template <typename T>
QList<std::shared_ptr<T>> cut(QList<std::shared_ptr<T>> records, int limit)
{
    if (records.size() > limit)
        records.resize(limit);
    return records;
}

QString meetingTitle(const Meeting& meeting)
{
    return meeting.title().isEmpty() ? QStringLiteral("Untitled meeting") : meeting.title();
}

}  // namespace

QString dateTimeText(const QDateTime& time)
{
    return DateFormat::withSkeleton(time, QStringLiteral("yMMMdjmm"));
}

QString dateOnlyText(const QDateTime& time)
{
    return DateFormat::abbreviatedDate(time);
}

std::optional<QString> matchExcerpt(const QString& text, const QString& query)
{
    if (query.isEmpty())
        return std::nullopt;
    const qsizetype position = text.indexOf(query, 0, Qt::CaseInsensitive);
    if (position < 0)
        return std::nullopt;
    const qsizetype total = Text::graphemeCount(text);
    const qsizetype matchStart = Text::graphemeCount(QStringView(text).left(position));
    const qsizetype matchEnd = Text::graphemeCount(QStringView(text).left(position + query.size()));
    const qsizetype first = std::max<qsizetype>(0, matchStart - excerptContext);
    const qsizetype last = std::min(total, matchEnd + excerptContext);
    const qsizetype from = Text::graphemeOffset(text, first);
    const qsizetype to = Text::graphemeOffset(text, last);
    QString stretch = text.mid(from, to - from);
    stretch.replace(QLatin1Char('\n'), QLatin1Char(' '));
    stretch = Text::trimmed(stretch);
    if (first > 0)
        stretch.prepend(QChar(0x2026));
    if (last < total)
        stretch.append(QChar(0x2026));
    return stretch;
}

QString meetingSubtitle(const Meeting& meeting, const QString& query)
{
    QStringList parts;
    parts.append(dateTimeText(meeting.startTime().value_or(meeting.createdAt())));
    if (!meeting.projectName().isEmpty())
        parts.append(QStringLiteral("Project: ") + meeting.projectName());
    else if (!meeting.clientName().isEmpty())
        parts.append(QStringLiteral("Client: ") + meeting.clientName());
    std::optional<QString> excerpt = matchExcerpt(meeting.summary(), query);
    if (!excerpt)
        excerpt = matchExcerpt(meeting.notes(), query);
    if (!excerpt)
        excerpt = matchExcerpt(meeting.transcript(), query);
    parts.append(excerpt.value_or(QString()));
    return joined(parts, bullet);
}

GlobalSearchRow projectRow(const Project& project, const QString& query)
{
    GlobalSearchRow row;
    row.title = project.name().isEmpty() ? QStringLiteral("Untitled project") : project.name();
    std::optional<QString> excerpt = matchExcerpt(project.projectDescription(), query);
    if (!excerpt)
        excerpt = matchExcerpt(project.notes(), query);
    row.subtitle = joined({project.clientName().isEmpty() ? QString() : QStringLiteral("Client: ") + project.clientName(),
                           project.projectType(), excerpt.value_or(QString())},
                          bullet);
    row.icon = project.iconName().isEmpty() ? QStringLiteral("folder.fill") : project.iconName();
    row.tint = project.colorHex().isEmpty() ? QStringLiteral("8B5CF6") : project.colorHex();
    row.destination = MacGlobalSearchDestination::forRecord(MacGlobalSearchDestination::Kind::project, project.id());
    return row;
}

GlobalSearchRow noteRow(const MosswickNote& note, const QString& query)
{
    GlobalSearchRow row;
    row.title = note.title().isEmpty() ? QStringLiteral("Untitled note") : note.title();
    std::optional<QString> excerpt = matchExcerpt(note.content(), query);
    if (!excerpt)
        excerpt = Text::graphemePrefix(note.content(), 120);
    row.subtitle = joined({note.projectName().isEmpty() ? QString() : QStringLiteral("Project: ") + note.projectName(),
                           note.clientName().isEmpty() ? QString() : QStringLiteral("Client: ") + note.clientName(), *excerpt},
                          middleDot);
    row.icon = QStringLiteral("note.text");
    row.tint = QStringLiteral("5856D6");
    row.destination = MacGlobalSearchDestination::forRecord(MacGlobalSearchDestination::Kind::note, note.id());
    return row;
}

GlobalSearchRow contactRow(const Contact& contact)
{
    return {contact.displayName(), joined({contact.email(), contact.company(), meetingCountText(contact.meetingCount())}, bullet),
            QStringLiteral("person.crop.circle.fill"), QStringLiteral("EC4899"),
            MacGlobalSearchDestination::forRecord(MacGlobalSearchDestination::Kind::contact, contact.id())};
}

GlobalSearchRow clientRow(const Client& client)
{
    return {client.displayName(), joined({client.company(), client.email(), meetingCountText(client.meetingCount())}, bullet),
            QStringLiteral("briefcase.fill"), QStringLiteral("10B981"),
            MacGlobalSearchDestination::forRecord(MacGlobalSearchDestination::Kind::client, client.id())};
}

GlobalSearchRow commitmentRow(const Commitment& commitment)
{
    QString status = QStringLiteral("Pending");
    switch (commitmentStatusFromRaw(commitment.statusRaw()).value_or(CommitmentStatus::pending)) {
    case CommitmentStatus::pending: break;
    case CommitmentStatus::fulfilled: status = QStringLiteral("Fulfilled"); break;
    case CommitmentStatus::broken: status = QStringLiteral("Broken"); break;
    case CommitmentStatus::cancelled: status = QStringLiteral("Cancelled"); break;
    }
    return {commitment.text(),
            joined({commitment.fromPerson().isEmpty() ? QString() : QStringLiteral("by ") + commitment.fromPerson(),
                    commitment.meetingTitle().isEmpty() ? QString() : QStringLiteral("from ") + commitment.meetingTitle(),
                    commitment.dueDate() ? QStringLiteral("due ") + dateOnlyText(*commitment.dueDate()) : QString(), status},
                   bullet),
            QStringLiteral("hand.raised.fill"), QStringLiteral("EF4444"),
            MacGlobalSearchDestination::forRecord(MacGlobalSearchDestination::Kind::commitment, commitment.id())};
}

QString matchCountText(int count)
{
    return QString::number(count) + QStringLiteral(" match") + (count == 1 ? QString() : QStringLiteral("es"))
        + QStringLiteral(" across your workspace");
}

QList<GlobalSearchSection> search(const GlobalSearchRecords& records, const QString& query, int perSectionLimit)
{
    const QString needle = folded(query);
    QList<GlobalSearchSection> sections;
    if (needle.isEmpty() || perSectionLimit <= 0)
        return sections;
    auto addSection = [&sections](const char* title, const char* icon, const char* color, QList<GlobalSearchRow> rows) {
        if (!rows.isEmpty())
            sections.append({QString::fromUtf8(title), QString::fromLatin1(icon), QString::fromLatin1(color), std::move(rows)});
    };

    {
        QList<std::shared_ptr<Meeting>> found;
        for (const auto& meeting : records.meetings)
            if (anyMatches({meeting->title(), meeting->summary(), meeting->notes(), meeting->transcript(), meeting->tagsString(),
                            meeting->participantsString(), meeting->clientName(), meeting->projectName(), meeting->location()},
                           needle))
                found.append(meeting);
        QList<GlobalSearchRow> rows;
        for (const auto& meeting : cut(newestFirst(found, [](const Meeting& m) { return m.updatedAt(); }), perSectionLimit))
            rows.append({meetingTitle(*meeting), meetingSubtitle(*meeting, query), QStringLiteral("person.3.fill"),
                         QStringLiteral("0EA5E9"),
                         MacGlobalSearchDestination::forRecord(MacGlobalSearchDestination::Kind::meeting, meeting->id())});
        addSection("Meetings", "person.3.fill", "0EA5E9", rows);
    }
    {
        QList<std::shared_ptr<Project>> found;
        for (const auto& project : records.projects)
            if (anyMatches({project->name(), project->projectDescription(), project->tagsString(), project->clientName(), project->notes(),
                            project->aiSummary(), project->projectType()},
                           needle))
                found.append(project);
        QList<GlobalSearchRow> rows;
        for (const auto& project : cut(newestFirst(found, [](const Project& p) { return p.updatedAt(); }), perSectionLimit))
            rows.append(projectRow(*project, query));
        addSection("Projects", "folder.badge.gearshape", "8B5CF6", rows);
    }
    {
        QList<std::shared_ptr<MosswickNote>> found;
        for (const auto& note : records.notes)
            if (matches(note->searchText(), needle))
                found.append(note);
        QList<GlobalSearchRow> rows;
        for (const auto& note : cut(newestFirst(found, [](const MosswickNote& n) { return n.updatedAt(); }), perSectionLimit))
            rows.append(noteRow(*note, query));
        addSection("Notes", "note.text", "5856D6", rows);
    }
    {
        QList<GlobalSearchRow> rows;
        for (const auto& meeting : records.meetings) {
            if (rows.size() >= perSectionLimit)
                break;
            for (const ActionItem& item : meeting->actionItemsWithSpeakerNames()) {
                if (!anyMatches({std::optional<QString>(item.description), item.assignee, item.notes}, needle))
                    continue;
                rows.append({item.description,
                             joined({item.assignee.value_or(QString()),
                                     meeting->title().isEmpty() ? QString() : QStringLiteral("from ") + meeting->title(),
                                     item.dueDate ? QStringLiteral("due ") + dateOnlyText(*item.dueDate) : QString()},
                                    bullet),
                             item.isCompleted ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"), QStringLiteral("F59E0B"),
                             MacGlobalSearchDestination::forRecord(MacGlobalSearchDestination::Kind::actionItem, meeting->id())});
                if (rows.size() >= perSectionLimit)
                    break;
            }
        }
        addSection("Action Items", "checklist", "F59E0B", rows);
    }
    {
        QList<GlobalSearchRow> rows;
        for (const auto& meeting : newestFirst(records.meetings, [](const Meeting& m) { return m.updatedAt(); })) {
            if (rows.size() >= perSectionLimit)
                break;
            for (const Decision& decision : meeting->decisionsWithSpeakerNames()) {
                if (!anyMatches({std::optional<QString>(decision.description), decision.madeBy, decision.context}, needle))
                    continue;
                rows.append({decision.description,
                             joined({decision.madeBy.value_or(QString()).isEmpty() ? QString() : QStringLiteral("by ") + *decision.madeBy,
                                     meeting->title().isEmpty() ? QString() : QStringLiteral("from ") + meeting->title()},
                                    bullet),
                             QStringLiteral("scale.3d"), QStringLiteral("0EA5E9"),
                             MacGlobalSearchDestination::forRecord(MacGlobalSearchDestination::Kind::decision, meeting->id())});
                if (rows.size() >= perSectionLimit)
                    break;
            }
        }
        addSection("Decisions", "scale.3d", "0EA5E9", rows);
    }
    {
        QList<std::shared_ptr<Commitment>> found;
        for (const auto& commitment : records.commitments)
            if (anyMatches({commitment->text(), commitment->fromPerson(), commitment->toPerson(), commitment->meetingTitle(),
                            commitment->notes()},
                           needle))
                found.append(commitment);
        QList<GlobalSearchRow> rows;
        for (const auto& commitment : cut(newestFirst(found, [](const Commitment& c) { return c.utteredAt(); }), perSectionLimit))
            rows.append(commitmentRow(*commitment));
        addSection("Commitments", "hand.raised.fill", "EF4444", rows);
    }
    {
        QList<std::shared_ptr<Contact>> found;
        for (const auto& contact : records.contacts)
            if (anyMatches({contact->name(), contact->email(), contact->company(), contact->notes()}, needle))
                found.append(contact);
        QList<GlobalSearchRow> rows;
        for (const auto& contact : cut(newestFirst(found, [](const Contact& c) { return c.updatedAt(); }), perSectionLimit))
            rows.append(contactRow(*contact));
        addSection("Contacts", "person.crop.rectangle.stack.fill", "EC4899", rows);
    }
    {
        QList<std::shared_ptr<Client>> found;
        for (const auto& client : records.clients)
            if (anyMatches({client->name(), client->email(), client->company(), client->notes()}, needle))
                found.append(client);
        QList<GlobalSearchRow> rows;
        for (const auto& client : cut(newestFirst(found, [](const Client& c) { return c.updatedAt(); }), perSectionLimit))
            rows.append(clientRow(*client));
        addSection("Clients", "briefcase.fill", "10B981", rows);
    }
    return sections;
}

}  // namespace tanvo::GlobalSearchResults
