#pragma once

// The Meetings list's search through the long texts of its meetings: which meetings hold the
// searched text in their transcript or summary, by the list's rule (the case-folded query, as
// Text::caseFoldedUtf8 makes it, is a byte substring of the case-folded text: letter case does
// not count, accents do). The list keeps none of those texts, so a search reads them: from the
// store file over a connection of its own on a worker for a large store, from the data context
// for a small one.

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QUuid>

#include <atomic>
#include <string>
#include <string_view>

namespace tanvo {

class DataContext;
class Meeting;

namespace MeetingTextSearch {

// Whether the text holds the folded query; `folded` is the buffer the text is folded into
// (reused from call to call).
bool holds(std::string_view utf8, const QByteArray& foldedQuery, std::string& folded);
// Whether the meeting's transcript or summary holds the folded query.
bool holds(const Meeting& meeting, const QByteArray& foldedQuery);

// The saved meetings whose transcript or summary holds the folded query, read from the store
// file at `storePath`, on any thread. Stops early, with what it found so far, once `cancelled`
// is set. Throws StoreError when the file cannot be read.
QSet<QUuid> scanStoreFile(const QString& storePath, const QByteArray& foldedQuery, const std::atomic<bool>& cancelled);
// The same over the context's meetings as they are now (unsaved changes included); the
// context's thread. Throws StoreError.
QSet<QUuid> scanContext(DataContext& context, const QByteArray& foldedQuery);

}  // namespace MeetingTextSearch
}  // namespace tanvo
