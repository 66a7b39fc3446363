/*
 * Turns the state of the co-pilot service and its audio capture into the texts, flags and list
 * rows a window displays, and passes user input back to the service. Capture state arrives by
 * polling: a timer copies it into a bridge, whose signals make the window model announce its
 * status line again. Persona state arrives by signals from the service and from the data context,
 * and each path ends in rebuilding the persona rows. The service holds the active persona; the
 * model keeps the fetched personas and the enabled subset that can be chosen.
 */
#include "integrations/copilot/MacCopilotWindowModel.h"

#include "integrations/copilot/LiveCaptureSource.h"
#include "integrations/copilot/MacCopilotService.h"
#include "models/CustomPersona.h"
#include "models/Meeting.h"
#include "store/DataContext.h"
#include "views/shared/KeyHints.h"

#include <QTimer>


namespace tanvo {

namespace {


// The lower-cased title doubles as the tab's key, so "Ask" gets the name "ask" and renaming a tab
// also changes its key. Titles and symbols must be Latin-1.
QVariantMap tab(const char* title, const char* symbol)
{
    return {{QStringLiteral("name"), QString::fromLatin1(title).toLower()},
            {QStringLiteral("title"), QString::fromLatin1(title)},
            {QStringLiteral("symbol"), QString::fromLatin1(symbol)}};
}


}  // namespace

CaptureBridge::CaptureBridge(QObject* parent) : CaptureBridge(MacCopilotService::shared().capture(), parent) {}

// Flag and duration are read at construction, so the getters are right before the first tick.
CaptureBridge::CaptureBridge(LiveCaptureSource& capture, QObject* parent)
    : QObject(parent), m_capture(capture), m_isCapturing(capture.isCapturing()), m_duration(capture.duration())
{
    m_timer = new QTimer(this);
    m_timer->setInterval(intervalMs);
    connect(m_timer, &QTimer::timeout, this, &CaptureBridge::syncFromCapture);
    // Runs while idle too, since polling is how the bridge notices that a recording has begun.
    m_timer->start();
}

// Both signals go out on every tick, changed or not. A listener to the first one still sees the
// previous duration; the second follows once the new one is stored.
void CaptureBridge::syncFromCapture()
{
    m_isCapturing = m_capture.isCapturing();
    emit isCapturingChanged();
    m_duration = m_capture.duration();
    emit durationChanged();
}

MacCopilotWindowModel::MacCopilotWindowModel(QObject* parent) : MacCopilotWindowModel(MacCopilotService::shared(), parent) {}

// The service must outlive this model, which keeps a reference to it. The context is taken from
// the service once, here, so it has to be set beforehand for personas to be listed.
MacCopilotWindowModel::MacCopilotWindowModel(MacCopilotService& service, QObject* parent)
    : QObject(parent), m_service(service)
{
    m_capture = new CaptureBridge(service.capture(), this);
    m_personaEntries = new CopilotListModel({"rowId", "label", "isActive"}, this);
    connect(m_capture, &CaptureBridge::isCapturingChanged, this, [this] {
        emit captureChanged();
        emit statusLineChanged();
    });
    connect(m_capture, &CaptureBridge::durationChanged, this, &MacCopilotWindowModel::statusLineChanged);
    connect(&m_service, &MacCopilotService::activeMeetingChanged, this, &MacCopilotWindowModel::statusLineChanged);
    // Bound to two signals because the rows and help text depend on how the persona was chosen as
    // well as on which one it is.
    auto personaChangedHandler = [this] {
        emit personaChanged();
        updatePersonaEntries();
    };
    connect(&m_service, &MacCopilotService::activePersonaChanged, this, personaChangedHandler);
    connect(&m_service, &MacCopilotService::lastAutoSelectedPersonaIDChanged, this, personaChangedHandler);

    m_watchedContext = m_service.modelContext();
    if (m_watchedContext) {
        connect(m_watchedContext.data(), &DataContext::recordsChanged, this, [this](const QString& typeName) {
            // Changes to other record types are ignored, which spares a fetch.
            if (typeName == CustomPersona::schema().name)
                reloadPersonas();
        });
    }
    // First display: the list is read and the stored persona restored; this is not a change.
    if (m_watchedContext) {
        // A failed fetch leaves the list empty and the window usable without personas.
        try {
            m_personas = m_watchedContext->fetch<CustomPersona>(FetchDescriptor().orderBy(QStringLiteral("sortOrder")));
        } catch (...) {
        }
    }
    for (const auto& persona : std::as_const(m_personas)) {
        if (persona->isEnabled())
            m_enabledPersonas.append(persona);
    }
    m_service.restoreActivePersona(m_enabledPersonas);
    // Called explicitly because restoring may change nothing and so emit no signal, which would
    // leave the rows unfilled.
    updatePersonaEntries();
}

MacCopilotWindowModel::~MacCopilotWindowModel() = default;

bool MacCopilotWindowModel::isCapturing() const
{
    return m_capture->isCapturing();
}

QString MacCopilotWindowModel::markHelp()
{
    return QStringLiteral("Bookmark this moment (") + KeyHints::text(markShortcut()) + QLatin1Char(')');
}

// While recording, a meeting titled "Budget" gives "Budget · " and the elapsed time; with no
// meeting or an empty title, "Recording" takes its place.
QString MacCopilotWindowModel::statusLine() const
{
    if (!m_capture->isCapturing())
        return QStringLiteral("Idle — start a recording to wake the co-pilot");
    const QString time = minutesAndSeconds(m_capture->duration());
    const auto& meeting = m_service.activeMeeting();
    if (meeting && !meeting->title().isEmpty())
        return meeting->title() + QStringLiteral(" · ") + time;
    return QStringLiteral("Recording · ") + time;
}

QString MacCopilotWindowModel::indicatorSymbol() const
{
    return m_capture->isCapturing() ? QStringLiteral("waveform") : QStringLiteral("waveform.slash");
}

void MacCopilotWindowModel::setSelectedTab(const QString& tab)
{
    // Writing the same value back emits nothing, so a two-way binding settles. The name is not
    // checked against the tabs.
    if (m_selectedTab == tab)
        return;
    m_selectedTab = tab;
    emit selectedTabChanged();
}

QVariantList MacCopilotWindowModel::tabs()
{
    return {tab("Ask", "questionmark.bubble.fill"), tab("Marks", "bookmark.fill"), tab("Suggestions", "lightbulb.fill"),
            tab("Actions", "checklist"), tab("Watch", "checkmark.shield.fill")};
}

void MacCopilotWindowModel::setAskText(const QString& text)
{
    if (m_askText == text)
        return;
    m_askText = text;
    emit askTextChanged();
}

bool MacCopilotWindowModel::hasActivePersona() const
{
    return bool(m_service.activePersona());
}

QString MacCopilotWindowModel::personaEmoji() const
{
    const auto& persona = m_service.activePersona();
    return persona ? persona->emoji() : QString();
}

QString MacCopilotWindowModel::personaLabel() const
{
    const auto& persona = m_service.activePersona();
    return persona ? persona->displayName() : QStringLiteral("Persona");
}

QString MacCopilotWindowModel::personaColor() const
{
    const auto& persona = m_service.activePersona();
    return persona ? persona->colorHex() : QString();
}

bool MacCopilotWindowModel::isPersonaAutoSelected() const
{
    return m_service.isActivePersonaAutoSelected();
}

QString MacCopilotWindowModel::personaHelpText() const
{
    const auto& persona = m_service.activePersona();
    if (!persona)
        return QStringLiteral("Put the co-pilot into a persona (Settings → Personas to add more)");
    if (m_service.isActivePersonaAutoSelected())
        return QStringLiteral("Auto-selected '") + persona->displayName()
               + QStringLiteral("' from the meeting title/tags. Choose another to override.");
    return QStringLiteral("Co-pilot is acting as ") + persona->displayName();
}

void MacCopilotWindowModel::addMark()
{
    // The mark starts with an empty note, which the service can fill in later by the mark's id.
    m_service.addMark(QString());
}

// An empty id clears the persona; an id not among the enabled ones changes nothing.
void MacCopilotWindowModel::choosePersona(const QString& id)
{
    if (id.isEmpty()) {
        m_service.setActivePersona(nullptr);
        return;
    }
    for (const auto& persona : std::as_const(m_enabledPersonas)) {
        if (uuidText(persona->id()) == id) {
            m_service.setActivePersona(persona);
            return;
        }
    }
}

void MacCopilotWindowModel::reloadPersonas()
{
    if (!m_watchedContext)
        return;
    QList<std::shared_ptr<CustomPersona>> fresh;
    try {
        // Fetched into a local list so that a failure keeps the current personas and rows.
        fresh = m_watchedContext->fetch<CustomPersona>(FetchDescriptor().orderBy(QStringLiteral("sortOrder")));
    } catch (...) {
        return;
    }
    // Only records added, removed or moved count as a change; an edited field does not.
    bool changed = fresh.size() != m_personas.size();
    // Compares record pointers by position, stopping at the first difference: [A, B] against [B,
    // A] is a change. Differing sizes skip the loop, which keeps the index within both lists.
    for (qsizetype at = 0; !changed && at < fresh.size(); ++at)
        changed = fresh[at] != m_personas[at];
    m_personas = fresh;
    // Must be read before the enabled list is rebuilt, so that the test below compares the old
    // answer with the new one.
    const bool hadPicker = showsPersonaPicker();
    m_enabledPersonas.clear();
    for (const auto& persona : std::as_const(m_personas)) {
        if (persona->isEnabled())
            m_enabledPersonas.append(persona);
    }
    if (hadPicker != showsPersonaPicker())
        emit personasChanged();
    // Done before the early return, so a renamed persona gets a fresh label although the list
    // counts as unchanged.
    updatePersonaEntries();
    if (!changed)
        return;
    m_service.restoreActivePersona(m_enabledPersonas);
    const auto& active = m_service.activePersona();
    // Matches by id. If the active persona was deleted, for instance, no enabled entry carries its
    // id and the service is left without a persona.
    if (active && std::none_of(m_enabledPersonas.cbegin(), m_enabledPersonas.cend(),
                               [&](const auto& persona) { return persona->id() == active->id(); }))
        m_service.setActivePersona(nullptr);
}

void MacCopilotWindowModel::updatePersonaEntries()
{
    QList<QVariantMap> rows;
    const auto& active = m_service.activePersona();
    for (const auto& persona : std::as_const(m_enabledPersonas)) {
        const bool isActive = active && active->id() == persona->id();
        QString label = persona->labelWithEmoji();
        // For a base label "Coach", the active row reads "Coach auto ✓" when chosen automatically
        // and "Coach ✓" otherwise.
        if (isActive)
            label += QStringLiteral(" ") + (m_service.isActivePersonaAutoSelected() ? QStringLiteral("auto ") : QString())
                     + QStringLiteral("✓");
        rows.append({{QStringLiteral("rowId"), uuidText(persona->id())}, {QStringLiteral("label"), label},
                     {QStringLiteral("isActive"), isActive}});
    }
    m_personaEntries->setRows(rows);
}

}  // namespace tanvo
