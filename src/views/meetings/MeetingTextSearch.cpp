/*
 * Tests texts against an already folded query and collects the ids of the meetings that match,
 * read either from the store file or through a DataContext. Both scans request the same field
 * list, read its columns by position and end in the one byte-level `holds`, so they apply the same
 * rule. A scan passes one `folded` buffer through all its rows.
 */
#include "views/meetings/MeetingTextSearch.h"

#include "models/Meeting.h"
#include "platform/Text.h"
#include "store/DataContext.h"
#include "store/StoreFileReader.h"

#include <QStringList>

#include <cstring>

namespace tanvo::MeetingTextSearch {

namespace {

// The order matters to both scans: column 0 is read as the id, columns 1 and 2 as the texts.
const QStringList& searchedFields()
{
    static const QStringList fields{QStringLiteral("id"), QStringLiteral("transcript"), QStringLiteral("summary")};
    return fields;
}

bool holds(const QString& text, const QByteArray& foldedQuery, std::string& folded)
{
    const QByteArray utf8 = text.toUtf8();
    return MeetingTextSearch::holds(std::string_view(utf8.constData(), size_t(utf8.size())), foldedQuery, folded);
}

}  // namespace

bool holds(std::string_view utf8, const QByteArray& foldedQuery, std::string& folded)
{
    // An empty query matches, so a scan with one returns the meetings it reads, whatever their
    // texts.
    if (foldedQuery.isEmpty())
        return true;
    Text::caseFoldUtf8(utf8, folded);
    // Sizes are compared after folding, because folding can change a text's byte length.
    return folded.size() >= size_t(foldedQuery.size())
        && memmem(folded.data(), folded.size(), foldedQuery.constData(), size_t(foldedQuery.size())) != nullptr;
}

bool holds(const Meeting& meeting, const QByteArray& foldedQuery)
{
    std::string folded;
    return holds(meeting.transcript(), foldedQuery, folded) || holds(meeting.summary(), foldedQuery, folded);
}

QSet<QUuid> scanStoreFile(const QString& storePath, const QByteArray& foldedQuery, const std::atomic<bool>& cancelled)
{
    QSet<QUuid> found;
    std::string folded;
    StoreFileReader reader(storePath);
    reader.forEachRow(Meeting::schema(), searchedFields(), [&](const StoreFileReader::Row& row) {
        // Relaxed order is enough: the flag only asks the scan to stop and publishes no other
        // data. It is read once per row, so a row already being tested is finished.
        if (cancelled.load(std::memory_order_relaxed))
            return false;
        if (holds(row.utf8(1), foldedQuery, folded) || holds(row.utf8(2), foldedQuery, folded))
            found.insert(row.value(0).toUuid());
        return true;
    });
    return found;
}

QSet<QUuid> scanContext(DataContext& context, const QByteArray& foldedQuery)
{
    QSet<QUuid> found;
    std::string folded;
    for (const QVariantList& values : context.fetchValues(Meeting::schema(), searchedFields())) {
        if (holds(values.value(1).toString(), foldedQuery, folded) || holds(values.value(2).toString(), foldedQuery, folded))
            found.insert(values.value(0).toUuid());
    }
    return found;
}

}  // namespace tanvo::MeetingTextSearch
