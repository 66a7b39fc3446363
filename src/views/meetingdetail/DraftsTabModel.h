#pragma once

// The Drafts tab: the generator row of the follow-up drafts (an e-mail, a team chat message and a
// document update), whether the stored drafts predate the meeting's last edit, and the two
// actions on a draft: open it as an e-mail to the meeting's people, or copy it.

#include "views/meetingdetail/DetailRowsModel.h"
#include "views/meetingdetail/GeneratorTabModel.h"

#include <QQmlEngine>
#include <QString>


namespace tanvo {

class DraftsTabModel : public GeneratorTabModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The meeting detail's view model owns its tabs")

    // Drafts are stored (the generator row's forms follow this).
    Q_PROPERTY(bool hasDrafts READ hasDrafts NOTIFY changed)
    // At least one stored draft has a body (the body shows the drafts).
    Q_PROPERTY(bool hasUsableDrafts READ hasUsableDrafts NOTIFY changed)
    // The meeting changed more than 30 seconds after the drafts were made.
    Q_PROPERTY(bool isStale READ isStale NOTIFY changed)
    // A summary, an action item, a decision or a transcript to draft from (texts untrimmed).
    Q_PROPERTY(bool hasDraftContext READ hasDraftContext NOTIFY changed)
    // "drafts", "emptyWithContext" or "emptyWithoutContext".
    Q_PROPERTY(QString body READ body NOTIFY changed)
    // "Generated " and when, relative to the moment it is read (empty without drafts).
    Q_PROPERTY(QString generatedText READ generatedText NOTIFY changed)
    // The stored drafts: rowID ("followUpEmail", "teamChatMessage", "docUpdate"), subject, body,
    // recipientsHint, the kind's kindTitle, kindSymbol and kindColor (hex), isEmail, and hasBody
    // (only drafts with a body get a card).
    Q_PROPERTY(tanvo::DetailRowsModel* drafts READ drafts CONSTANT)

public:
    explicit DraftsTabModel(MacMeetingDetailViewModel& detail);

    bool hasDrafts() const;
    bool hasUsableDrafts() const;
    bool isStale() const;
    bool hasDraftContext() const;
    QString body() const;
    QString generatedText() const;
    DetailRowsModel* drafts() const { return m_drafts; }

    // Opens the draft as an e-mail to the meeting's people; the composer's failures show in the
    // screen's alert.
    Q_INVOKABLE void sendDraftEmail(const QString& subject, const QString& body);
    // The subject, an empty line and the body (the body alone without a subject) as plain text.
    Q_INVOKABLE void copyDraft(const QString& subject, const QString& body);

protected:
    // The row's forms follow whether drafts are stored; the body, whether one has a body.
    bool hasResults() const override { return hasDrafts(); }
    QCoro::Task<void> run(std::shared_ptr<Meeting> meeting, DataContext* context) override;
    QVariantList values() const override;
    void refreshLists() override;

private:
    DetailRowsModel* m_drafts;
};

}  // namespace tanvo
