/*
 * Guards an irreversible erase behind a typed word, runs it through the store and keeps the report
 * for display. The sheet moves from waiting to erasing to finished, held in m_isErasing and
 * m_didFinish, and the button label and result texts follow from these two flags. The progress
 * text is read live from the store, whose change signal is passed on.
 */
#include "views/settings/EraseEverythingSheetModel.h"

#include "platform/Text.h"
#include "store/DataController.h"

#include <QPointer>

namespace tanvo {

EraseEverythingSheetModel::EraseEverythingSheetModel(QObject* parent) : EraseEverythingSheetModel(DataController::shared(), parent) {}

EraseEverythingSheetModel::EraseEverythingSheetModel(DataController& store, QObject* parent) : QObject(parent), m_store(store)
{
    connect(&m_store, &DataController::syncStatusMessageChanged, this, &EraseEverythingSheetModel::progressTextChanged);
}

void EraseEverythingSheetModel::setTypedConfirmation(const QString& text)
{
    if (text == m_typed)
        return;
    m_typed = text;
    emit stateChanged();
}

void EraseEverythingSheetModel::setIncludingModelFiles(bool value)
{
    if (value == m_includingModelFiles)
        return;
    m_includingModelFiles = value;
    emit stateChanged();
}

bool EraseEverythingSheetModel::canErase() const
{
    // Blanks around the word and its case are ignored, so " ERASE " passes and "erase all" does
    // not. The typed text stays after an erase, so this can be true again once finished.
    return Text::trimmed(m_typed).toLower() == confirmationWord && !m_isErasing;
}

QStringList EraseEverythingSheetModel::deletedItems() const
{
    // The property is declared CONSTANT, so this list must not depend on the sheet's state; the
    // line that follows the model files toggle is in preservedItems().
    return {QStringLiteral("All meetings, transcripts, summaries, and recorded audio"),
            QStringLiteral("All notes"),
            QStringLiteral("All projects, clients, and contacts"),
            QStringLiteral("All custom personas and meeting templates"),
            QStringLiteral("All commitments, action items, and decisions"),
            QStringLiteral("All AI chat sessions and messages (global, meeting-scoped, and book chats)"),
            QStringLiteral("The on-device search / RAG vector index"),
            QStringLiteral("Indexed PDFs and per-model AI settings"),
            QStringLiteral("Onboarding and theme preferences")};
}

QStringList EraseEverythingSheetModel::preservedItems() const
{
    return {QStringLiteral("The Tanvo app itself"), QStringLiteral("Your calendar, contact and reminders files"),
            m_includingModelFiles ? QStringLiteral("Nothing else — downloaded model files will also be removed")
                                  : QStringLiteral("Downloaded AI model files (toggle below to also remove)")};
}

QString EraseEverythingSheetModel::primaryButtonText() const
{
    if (m_isErasing)
        return QStringLiteral("Erasing…");
    if (m_didFinish)
        return QStringLiteral("Done");
    return QStringLiteral("Erase Everything");
}

QString EraseEverythingSheetModel::progressText() const
{
    return m_store.syncStatusMessage();
}

QString EraseEverythingSheetModel::completionText() const
{
    if (!m_didFinish)
        return QString();
    // Failures "a" and "b" read "Erase incomplete: a, b could not be removed."
    if (!m_failures.isEmpty())
        return QStringLiteral("Erase incomplete: ") + m_failures.join(QStringLiteral(", ")) + QStringLiteral(" could not be removed.");
    return QStringLiteral("Erase complete. Quit and relaunch Tanvo for a clean state.");
}

QString EraseEverythingSheetModel::removedSummary() const
{
    if (!m_didFinish)
        return QString();
    if (m_removed.isEmpty())
        return QStringLiteral("Nothing was stored, so nothing had to be removed.");
    return QStringLiteral("Removed: ") + m_removed.join(QStringLiteral(", ")) + u'.';
}

QCoro::Task<void> EraseEverythingSheetModel::erase()
{
    if (!canErase())
        co_return;
    // Set before the first wait, so a second call made while the erase runs fails canErase() and
    // returns.
    m_isErasing = true;
    emit stateChanged();
    QPointer<EraseEverythingSheetModel> self(this);
    DataController& store = m_store;
    // The choice is read once, before the erase starts; flipping the toggle later does not alter
    // the running erase.
    const bool withModels = m_includingModelFiles;
    QCoro::Task<EraseReport> erasing = store.eraseAllData(withModels);
    const EraseReport report = co_await erasing;
    // The store's erase has ended by now; if the sheet is gone, only its report is dropped.
    if (!self)
        co_return;
    m_removed = report.removed;
    m_failures = report.failures;
    m_isErasing = false;
    m_didFinish = true;
    emit stateChanged();
}

void EraseEverythingSheetModel::primaryAction()
{
    // Tested before erasing because the word is still in the field after a finished erase, and
    // erase() itself looks only at canErase().
    if (m_didFinish && !m_isErasing) {
        emit closeRequested();
        return;
    }
    QCoro::Task<void> running = erase();
}

void EraseEverythingSheetModel::submitConfirmation()
{
    if (canErase() && !m_didFinish) {
        QCoro::Task<void> running = erase();
    }
}

void EraseEverythingSheetModel::cancel()
{
    // Closing by this route is refused while an erase runs.
    if (!m_isErasing)
        emit closeRequested();
}

}  // namespace tanvo
