#pragma once

// The notes views over real parts: a real SQLite store installed as the application's, a vector
// store and note service of the test's own, a notification centre of its own, the current time
// pinned to a clock time of today, and helpers to add notes, clients and projects.

#include "StoreFixture.h"

#include "models/Client.h"
#include "models/MosswickNote.h"
#include "models/Project.h"
#include "models/VectorDocument.h"
#include "platform/AppNotificationCenter.h"
#include "platform/Dates.h"
#include "store/NoteService.h"
#include "store/SentenceEmbedder.h"
#include "store/VectorDBService.h"

#include <QString>

#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace tanvo::test {

struct NotesFixture : StoreFixture {
    VectorDBService vectorDB{std::make_shared<SentenceEmbedder>()};
    NoteService noteService{vectorDB};
    AppNotificationCenter center;

    explicit NotesFixture(int hour = 15)
    {
        Dates::setNowForTesting(QDateTime(QDate::currentDate(), QTime(hour, 0), Qt::LocalTime).toUTC());
    }
    ~NotesFixture() { Dates::setNowForTesting(std::nullopt); }

    // A note changed `minutesAgo` before now, saved.
    std::shared_ptr<MosswickNote> note(const QString& title, const QString& content, int minutesAgo = 0,
                                       const QStringList& tags = {})
    {
        const QDateTime time = Dates::now().addSecs(-60 * minutesAgo);
        auto record = MosswickNote::make(QUuid::createUuid(), title, content, time, time, tags, false);
        context().insert(record);
        context().save();
        return record;
    }
    std::shared_ptr<Client> client(const QString& name, const QString& email = {})
    {
        auto record = Client::create(name, email, QString(), QString());
        context().insert(record);
        context().save();
        return record;
    }
    std::shared_ptr<Project> project(const QString& name, const std::shared_ptr<Client>& owner = nullptr)
    {
        auto record = Project::make(QUuid::createUuid(), name, owner ? std::optional(owner->id()) : std::nullopt,
                                    owner ? owner->displayName() : QString(), QStringLiteral("5856D6"), QStringLiteral("folder"));
        context().insert(record);
        context().save();
        return record;
    }
    // The stored notes, read from the store file itself.
    int storedNoteCount() { return int(context().fetchCount<MosswickNote>()); }
    QStringList documentsOf(const MosswickNote& note)
    {
        QStringList texts;
        for (const auto& document : context().fetch<VectorDocument>(
                 FetchDescriptor().whereEqual(QStringLiteral("category"), note.vectorCategory())))
            texts.append(document->text());
        return texts;
    }
};

}  // namespace tanvo::test
