#pragma once

// The detail pane of one commitment: its status with the overdue badge, the promise, the card of
// facts, the transcript receipt, the notes and the status buttons. A status change is written
// and saved at once. Showing a commitment writes nothing: the notes are written only when the
// draft really differs from the stored notes, a moment after the last keystroke (and at once
// when the pane closes or shows another commitment). A failed save is rolled back and shown.
// The promiser, the recipient and the receipt show the names the user gave the speakers of the
// commitment's meeting, and follow a rename. Main thread.

#include "models/SpeakerNames.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QTimer>
#include <QUuid>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

namespace tanvo {

class Commitment;
class DataContext;

class CommitmentDetailViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString commitmentID READ commitmentID WRITE setCommitmentID NOTIFY commitmentIDChanged)
    Q_PROPERTY(bool exists READ exists NOTIFY commitmentChanged)
    Q_PROPERTY(QString statusLabel READ statusLabel NOTIFY commitmentChanged)
    Q_PROPERTY(QString statusSymbol READ statusSymbol NOTIFY commitmentChanged)
    // "#RRGGBB": red while overdue, else the status colour.
    Q_PROPERTY(QString statusColor READ statusColor NOTIFY commitmentChanged)
    Q_PROPERTY(bool isOverdue READ isOverdue NOTIFY commitmentChanged)
    Q_PROPERTY(QString promise READ promise NOTIFY commitmentChanged)
    // Each: "label", "symbol", "value", "action" ("person", "meeting" or "").
    Q_PROPERTY(QVariantList facts READ facts NOTIFY commitmentChanged)
    Q_PROPERTY(bool hasReceipt READ hasReceipt NOTIFY commitmentChanged)
    Q_PROPERTY(QString receiptText READ receiptText NOTIFY commitmentChanged)
    Q_PROPERTY(QString notesDraft READ notesDraft WRITE setNotesDraft NOTIFY notesDraftChanged)
    // Each: "raw", "label", "symbol", "color", "isCurrent".
    Q_PROPERTY(QVariantList statusButtons READ statusButtons NOTIFY commitmentChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)

public:
    // How long after the last keystroke the notes are written.
    static constexpr int notesDelayMs = 600;

    explicit CommitmentDetailViewModel(QObject* parent = nullptr);
    // Writes notes that are still waiting.
    ~CommitmentDetailViewModel() override;

    QString commitmentID() const;
    void setCommitmentID(const QString& id);
    const std::shared_ptr<Commitment>& commitment() const { return m_commitment; }
    bool exists() const { return m_commitment != nullptr; }

    QString statusLabel() const;
    QString statusSymbol() const;
    QString statusColor() const;
    bool isOverdue() const;
    QString promise() const;
    QVariantList facts() const;
    bool hasReceipt() const;
    QString receiptText() const;
    QVariantList statusButtons() const;

    QString notesDraft() const { return m_notesDraft; }
    // Typing: the notes are written `notesDelayMs` after the last change, when they differ.
    void setNotesDraft(const QString& text);
    // Writes the draft now when it differs from the stored notes.
    Q_INVOKABLE void flushNotes();

    // A status button: stores the status, stamps `resolvedAt` (cleared for pending) and
    // `updatedAt`, saves.
    Q_INVOKABLE void setStatus(const QString& raw);
    // The promiser link: `showFromPerson` with the promiser as shown, when there is one.
    Q_INVOKABLE void showFromPerson();
    // The meeting link: asks the main window to open the meeting, when the record names one.
    Q_INVOKABLE void openMeeting();

    QString errorMessage() const { return m_errorMessage; }
    Q_INVOKABLE void dismissError();

signals:
    void commitmentIDChanged();
    void commitmentChanged();
    void notesDraftChanged();
    void errorMessageChanged();
    void fromPersonClicked(const QString& name);

private:
    void load();
    // The names of the speakers of the commitment's meeting; whether they changed.
    bool readSpeakerNames();
    // Makes an edit of the commitment and saves it; a failed save undoes this edit alone.
    void save(const std::function<void(Commitment&)>& edit);
    void setErrorMessage(const QString& message);

    QPointer<DataContext> m_context;
    std::shared_ptr<Commitment> m_commitment;
    std::optional<QUuid> m_id;
    SpeakerNames m_speakerNames;
    QString m_notesDraft;
    QTimer m_notesTimer;
    QString m_errorMessage;
};

}  // namespace tanvo
