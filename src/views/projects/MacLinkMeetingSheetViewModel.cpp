/*
 * Lists the meetings a project can take or already has, and links or unlinks one at a tap.
 * setProjectID() empties the rows and starts a read in reload(); from then on the rows follow the
 * context's saves through applySaved() and takeIn(). A save that arrives during a read is held
 * back by m_read and handed to takeIn() when the read ends. takeIn() uses m_project without a
 * check: applySaved() and toggle() test it first, and reload() starts a read only when there is a
 * project.
 */
#include "views/projects/MacLinkMeetingSheetViewModel.h"

#include "models/Meeting.h"
#include "models/Project.h"
#include "platform/Ids.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "store/ActionItemsInbox.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "store/ProjectService.h"
#include "store/StoreError.h"
#include "views/projects/ProjectStore.h"
#include "views/shared/StoreListRead.h"

#include <algorithm>

namespace tanvo {

namespace {

const QString component = QStringLiteral("MacLinkMeetingSheet");

// Past this many meetings in one save the list is read again: taking each in walks the list.
constexpr qsizetype maximumMeetingsTakenIn = 64;

}  // namespace

MacLinkMeetingSheetViewModel::MacLinkMeetingSheetViewModel(QObject* parent)
    : MacLinkMeetingSheetViewModel(DataController::shared().mainContext(), parent)
{
}

// Nothing is read here: without a project there is nothing to list, so the first read waits for
// setProjectID().
MacLinkMeetingSheetViewModel::MacLinkMeetingSheetViewModel(DataContext& context, QObject* parent)
    : QObject(parent), m_context(&context), m_read(std::make_unique<StoreListRead<LinkMeetingItem>>(this))
{
    connect(&context, &DataContext::recordsSaved, this, [this](const QString& typeName, const SavedRecords& records) {
        if (typeName == Meeting::schema().name)
            applySaved(records);
    });
}

// Defined here because the header only declares StoreListRead, and the unique_ptr needs the
// complete type to delete it.
MacLinkMeetingSheetViewModel::~MacLinkMeetingSheetViewModel() = default;

QString MacLinkMeetingSheetViewModel::projectID() const
{
    return m_project ? uuidText(m_project->id()) : QString();
}

void MacLinkMeetingSheetViewModel::setProjectID(const QString& id)
{
    // There is no early return for an unchanged identifier: setting the same project again reads
    // the list afresh. An identifier without a project leaves m_project null, and reload() then
    // stops at its first check.
    m_project = ProjectStore::project(m_context, id, component);
    m_rows.setProjectID(m_project ? m_project->id() : QUuid());
    // The meetings another project's sheet listed are not shown meanwhile: the read starts from
    // no rows.
    m_rows.setItems({});
    emit changed();
    reload();
}

QString MacLinkMeetingSheetViewModel::title() const
{
    return QStringLiteral("Link Meetings to ") + (m_project ? m_project->name() : QString());
}

QString MacLinkMeetingSheetViewModel::accentHex() const
{
    return m_project ? m_project->colorHex() : QString();
}

void MacLinkMeetingSheetViewModel::setSearchText(const QString& text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    // The items keep their search texts lower-cased and compare them as they are, so the text must
    // be lower-cased here; m_searchText keeps what was typed.
    m_rows.setSearchText(Text::lowercased(text));
    emit changed();
}

void MacLinkMeetingSheetViewModel::setLoading(bool loading)
{
    if (loading == m_isLoading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void MacLinkMeetingSheetViewModel::reload()
{
    if (!m_context || !m_project) {
        // A read begun for an earlier project must not come in now: its last step is takeIn(),
        // which needs m_project.
        m_read->drop();
        m_rows.setItems({});
        return;
    }
    const QUuid projectID = m_project->id();
    const auto inboxID = ActionItemsInbox::storedActionItemsInboxMeetingID();
    // This may run on a worker, so it holds its own copies of the two identifiers and does not
    // touch the view model. A null result leaves the meeting out.
    const auto listed = [projectID, inboxID](const QVariantList& values) -> ItemPointer {
        LinkMeetingItem item = LinkMeetingItem::fromValues(values);
        return item.isListedFor(projectID, inboxID) ? std::make_shared<const LinkMeetingItem>(std::move(item)) : nullptr;
    };
    // Taken before the read starts, as the read writes into m_rows. A repeated read over rows
    // already shown does not turn isLoading on.
    const bool first = m_rows.items().isEmpty();
    // Reading whole meetings here held the window for seconds and took hundreds of megabytes.
    const bool reading = m_read->startInto(
        m_rows, *m_context, Meeting::schema(), LinkMeetingItem::storedFields(), listed,
        [this](const SavedRecords& since) {
            takeIn(since);
            setLoading(false);
        },
        component);
    setLoading(reading && first);
}

void MacLinkMeetingSheetViewModel::applySaved(const SavedRecords& records)
{
    if (!m_project || m_read->holdBack(records))
        return;
    // Deleted records count as well: 40 inserted and 25 changed make 65 and read the list again,
    // while 64 in all are still taken in one by one.
    if (records.inserted.size() + records.changed.size() + records.deleted.size() > maximumMeetingsTakenIn)
        reload();
    else
        takeIn(records);
}

void MacLinkMeetingSheetViewModel::takeIn(const SavedRecords& records)
{
    const auto inboxID = ActionItemsInbox::storedActionItemsInboxMeetingID();
    QList<ItemPointer> changed;
    QList<QUuid> removed;
    for (const auto& record : records.deleted)
        removed.append(static_cast<const Meeting&>(*record).id());
    for (const auto* list : {&records.inserted, &records.changed}) {
        for (const auto& record : *list) {
            const auto& meeting = static_cast<const Meeting&>(*record);
            // A meeting of another project only leaves (when it was listed): its texts are not read.
            if (meeting.projectId() && *meeting.projectId() != m_project->id()) {
                // The identifier is passed on whether or not the meeting had a row, so a meeting
                // just moved to another project loses its row here.
                removed.append(meeting.id());
                continue;
            }
            auto item = std::make_shared<const LinkMeetingItem>(LinkMeetingItem::fromMeeting(meeting));
            if (item->isListedFor(m_project->id(), inboxID))
                changed.append(std::move(item));
            else
                removed.append(meeting.id());
        }
    }
    m_rows.takeIn(changed, removed);
}

void MacLinkMeetingSheetViewModel::toggle(const QString& meetingID)
{
    const auto id = uuidFromText(meetingID);
    if (!id || !m_project || !m_context)
        return;
    // Only a meeting that has an item in the rows can be toggled. The item holds just the shown
    // and searched fields, so the record itself is fetched below.
    const auto item = m_rows.item(*id);
    if (!item)
        return;
    QList<std::shared_ptr<Meeting>> found;
    try {
        found = m_context->fetch<Meeting>(FetchDescriptor().whereEqual(QStringLiteral("id"), *id).limitTo(1));
    } catch (const StoreError& error) {
        Log::write(QStringLiteral("⚠️"), component, QString::fromUtf8(error.what()));
    }
    if (found.isEmpty())
        return;
    const std::shared_ptr<Meeting>& meeting = found.front();
    ProjectService& service = ProjectService::shared();
    service.setModelContext(m_context);
    // Read before the service changes the link. A meeting without a project compares unequal and
    // is linked; an unlinked one keeps its row, since free meetings are listed too.
    const bool linked = meeting->projectId() == m_project->id();
    service.assignMeeting(linked ? nullptr : m_project, meeting, true);
    // The save told the rows already, unless it failed: the change then stays on the record and
    // shows all the same.
    SavedRecords tapped;
    tapped.changed.append(meeting);
    takeIn(tapped);
}

}  // namespace tanvo
