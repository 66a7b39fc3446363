/*
 * Presents a meeting's stored follow-up drafts and starts their generation through the shared
 * drafts service. The base class handles the generator row and the run's errors, and calls run for
 * the actual work. Refreshing rebuilds the rows from the stored bundle and then compares the
 * values behind the properties. Sending and copying take the subject and body passed in, not a
 * stored row.
 */
#include "views/meetingdetail/DraftsTabModel.h"

#include "analysis/MeetingDraftsService.h"
#include "integrations/MailComposer.h"
#include "models/Meeting.h"
#include "platform/Dates.h"
#include "views/meetingdetail/AnalysisPresentation.h"
#include "views/meetingdetail/MacMeetingDetailViewModel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

namespace tanvo {

namespace {
// The constructor hands this object to the base class to observe and run generates with it, so the
// progress shown belongs to the service doing the work.
MeetingDraftsService& service()
{
    return MeetingDraftsService::shared();
}
}  // namespace

DraftsTabModel::DraftsTabModel(MacMeetingDetailViewModel& detail)
    : GeneratorTabModel(detail, service(),
                        {QStringLiteral("Generate Drafts"), QStringLiteral("AI follow-up email + chat message + doc update from this meeting.")},
                        {QStringLiteral("Refresh Drafts"), QStringLiteral("Re-generate using the latest summary, actions, and decisions.")})
    , m_drafts(new DetailRowsModel({QStringLiteral("rowID"), QStringLiteral("subject"), QStringLiteral("body"),
                                    QStringLiteral("recipientsHint"), QStringLiteral("kindTitle"), QStringLiteral("kindSymbol"),
                                    QStringLiteral("kindColor"), QStringLiteral("isEmail"), QStringLiteral("hasBody")},
                                   this))
{
}

bool DraftsTabModel::hasDrafts() const
{
    // True as soon as a bundle is stored, even one without usable text. The generator row then
    // offers a refresh while the body still shows an empty state.
    return meeting() && meeting()->drafts();
}

bool DraftsTabModel::hasUsableDrafts() const
{
    if (!meeting())
        return false;
    const auto bundle = meeting()->drafts();
    return bundle && !bundle->isEmpty();
}

bool DraftsTabModel::isStale() const
{
    return meeting() && draftsAreStale(*meeting());
}

bool DraftsTabModel::hasDraftContext() const
{
    // One non-empty source is enough: a meeting with only a decision counts as having context.
    const auto& record = meeting();
    return record
        && (!record->summary().isEmpty() || !record->transcript().isEmpty() || !record->actionItems().isEmpty()
            || !record->decisions().isEmpty());
}

QString DraftsTabModel::body() const
{
    // Usable drafts win over the context check, so they stay visible even if the meeting has
    // nothing left to draft from.
    if (hasUsableDrafts())
        return QStringLiteral("drafts");
    return hasDraftContext() ? QStringLiteral("emptyWithContext") : QStringLiteral("emptyWithoutContext");
}

QCoro::Task<void> DraftsTabModel::run(std::shared_ptr<Meeting> meeting, DataContext* context)
{
    co_await service().generateDrafts(std::move(meeting), context);
}

void DraftsTabModel::sendDraftEmail(const QString& subject, const QString& body)
{
    if (!meeting())
        return;
    ExportInteraction interaction = ExportInteraction::desktop();
    // The alert callback holds a guarded pointer, so a failure reported after the screen is
    // destroyed is dropped instead of reaching a deleted object.
    QPointer<MacMeetingDetailViewModel> screen(&detail());
    interaction.showAlert = [screen](AlertStyle, const QString& message, const QString& informative) {
        if (screen)
            screen->showNotice(message, informative);
    };
    MacEmailComposerService(interaction).composeDraft(*meeting(), subject, body);
}

void DraftsTabModel::copyDraft(const QString& subject, const QString& body)
{
    // The third field is left empty because only the subject and body are to be copied.
    const QString text = AnalysisPresentation::draftCopyText({subject, body, QString()});
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(text);
    }
    emit detail().copied(text);
}

QVariantList DraftsTabModel::values() const
{
    // The body property is not listed because it follows entirely from hasUsableDrafts and
    // hasDraftContext. The generated text is relative to now, so a later refresh can signal a
    // change although the drafts are the same.
    return generatorValues() + QVariantList{hasDrafts(), hasUsableDrafts(), isStale(), hasDraftContext(), generatedText()};
}

QString DraftsTabModel::generatedText() const
{
    const auto bundle = meeting() ? meeting()->drafts() : std::nullopt;
    return bundle ? AnalysisPresentation::namedGeneratedText(bundle->generatedAt, Dates::now()) : QString();
}

void DraftsTabModel::refreshLists()
{
    const auto look = [](const char* kind) { return AnalysisPresentation::draftKindLook(QString::fromLatin1(kind)); };
    QList<QVariantMap> rows;
    if (meeting()) {
        if (const auto bundle = meeting()->drafts()) {
            // The entries point into the local bundle and are valid only inside this block. The
            // array also fixes the row order: e-mail, chat message, document update.
            const std::pair<const char*, const std::optional<MeetingDraft>*> kinds[] = {
                {"followUpEmail", &bundle->followUpEmail}, {"teamChatMessage", &bundle->teamChatMessage}, {"docUpdate", &bundle->docUpdate}};
            for (const auto& [kind, draft] : kinds) {
                if (!*draft)
                    continue;
                // There is at most one draft per kind, so the kind serves as a row ID that stays
                // the same when drafts are generated again. A missing kind is skipped: with only
                // an e-mail and a document update, the list has two rows.
                rows.append({{QStringLiteral("rowID"), QString::fromLatin1(kind)},
                             {QStringLiteral("subject"), (*draft)->subject},
                             {QStringLiteral("body"), (*draft)->body},
                             {QStringLiteral("recipientsHint"), (*draft)->recipientsHint},
                             {QStringLiteral("kindTitle"), look(kind).label},
                             {QStringLiteral("kindSymbol"), look(kind).symbol},
                             {QStringLiteral("kindColor"), look(kind).colorHex},
                             {QStringLiteral("isEmail"), qstrcmp(kind, "followUpEmail") == 0},
                             // A draft without a body gets no card (blanks are a body).
                             {QStringLiteral("hasBody"), !(*draft)->body.isEmpty()}});
            }
        }
    }
    // Reached without a meeting or bundle as well, with an empty list that clears the old rows.
    m_drafts->setRows(rows);
}

}  // namespace tanvo
