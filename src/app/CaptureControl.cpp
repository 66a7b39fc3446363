/*
 * Holds the process-wide recording state and local model state that the shell reads, and signals
 * when they change. Each shared() returns the registered instance, or an idle fallback while there
 * is none. The setters store the new value before they signal, so a slot that reads back sees the
 * new state.
 */
#include "app/CaptureControl.h"

#include <QCoreApplication>
#include <QPointer>

namespace tanvo {

namespace {
// A QPointer turns null when its object is destroyed, so shared() then falls back to the idle
// instance instead of returning a dangling reference.
QPointer<MacCaptureControl> registeredCapture;
QPointer<LocalModelStatus> registeredModelStatus;
}  // namespace

MacCaptureControl& MacCaptureControl::shared()
{
    static MacCaptureControl* idle = new MacCaptureControl(QCoreApplication::instance());
    return registeredCapture ? *registeredCapture : *idle;
}

void MacCaptureControl::setShared(MacCaptureControl* control)
{
    registeredCapture = control;
}

void MacCaptureControl::setState(const State& state)
{
    if (state == m_state)
        return;
    const bool durationDiffers = state.duration != m_state.duration;
    // With the old duration copied in, only the other fields can differ: a tick from 5 s to 6 s
    // emits durationChanged() alone, not stateChanged().
    State withoutDuration = state;
    withoutDuration.duration = m_state.duration;
    const bool othersDiffer = !(withoutDuration == m_state);
    m_state = state;
    if (othersDiffer)
        emit stateChanged();
    if (durationDiffers)
        emit durationChanged();
}

void MacCaptureControl::setRecordingNotice(const QString& text)
{
    if (text == m_recordingNotice)
        return;
    m_recordingNotice = text;
    emit recordingNoticeChanged();
}

LocalModelStatus& LocalModelStatus::shared()
{
    static LocalModelStatus* none = new LocalModelStatus(QCoreApplication::instance());
    return registeredModelStatus ? *registeredModelStatus : *none;
}

void LocalModelStatus::setShared(LocalModelStatus* status)
{
    registeredModelStatus = status;
}

void LocalModelStatus::setLoadedModelID(const QString& id)
{
    if (id == m_loadedModelID)
        return;
    m_loadedModelID = id;
    emit stateChanged();
}

void LocalModelStatus::setHasAvailableModel(bool available)
{
    if (available == m_hasAvailableModel)
        return;
    m_hasAvailableModel = available;
    emit stateChanged();
}

void LocalModelStatus::setCloudModelName(const QString& name)
{
    if (name == m_cloudModelName)
        return;
    m_cloudModelName = name;
    emit stateChanged();
}

void LocalModelStatus::setCatalogue(const QList<CatalogueEntry>& entries)
{
    // CatalogueEntry has no comparison, so this signals on each call, even for an equal list.
    m_catalogue = entries;
    emit stateChanged();
}

}  // namespace tanvo
