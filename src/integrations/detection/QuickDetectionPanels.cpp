#include "integrations/detection/DetectionPanels.h"

#include "integrations/detection/MacCalendarMeetingChoiceViewModel.h"
#include "integrations/detection/MacConferencingDetectionService.h"
#include "integrations/detection/MacFloatingConferencingPromptViewModel.h"
#include "platform/Log.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>

void qml_register_types_Tanvo_Detection();

namespace tanvo {

void registerDetectionQmlTypes()
{
    static const bool registered = [] {
        qml_register_types_Tanvo_Detection();
        return true;
    }();
    Q_UNUSED(registered);
}

namespace {

constexpr int promptPanelWidth = 448;
constexpr int promptPanelHeight = 108;

// The screen the user is looking at: the one under the pointer, else the primary one.
QRect activeScreenArea()
{
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen) {
        const auto screens = QGuiApplication::screens();
        if (screens.isEmpty())
            return {};
        screen = screens.front();
    }
    return screen->availableGeometry();
}

class QuickDetectionPanels final : public DetectionPanels {
public:
    ~QuickDetectionPanels() override
    {
        delete m_prompt.data();
        delete m_choice.data();
    }

    void showPrompt(const DetectedMeetingPrompt& prompt, std::function<void()> onTakeNotes,
                    std::function<void()> onDismiss) override
    {
        closePrompt();
        QQuickWindow* window = create(QStringLiteral("MacConferencingPromptPanel.qml"));
        if (!window)
            return;
        auto* model = window->findChild<MacFloatingConferencingPromptViewModel*>();
        if (model) {
            model->setAppName(prompt.appName);
            model->setDetectedAt(prompt.detectedAt);
            model->setExpiresAt(prompt.expiresAt);
            // The answers run after the view's own signal handler has returned, since they may
            // close this window.
            QObject::connect(model, &MacFloatingConferencingPromptViewModel::takeNotesRequested, window,
                             [onTakeNotes] { QMetaObject::invokeMethod(qApp, onTakeNotes, Qt::QueuedConnection); });
            QObject::connect(model, &MacFloatingConferencingPromptViewModel::dismissRequested, window,
                             [onDismiss] { QMetaObject::invokeMethod(qApp, onDismiss, Qt::QueuedConnection); });
        }
        const QRect area = activeScreenArea();
        window->setPosition(area.right() + 1 - promptPanelWidth - 16, area.top() + 14);
        window->show();
        m_prompt = window;
    }

    void closePrompt() override { dispose(m_prompt); }
    bool isPromptShown() const override { return m_prompt && m_prompt->isVisible(); }

    void showCalendarChoice(const QString& appName, const QList<std::shared_ptr<Meeting>>& meetings,
                            std::function<void(const QUuid&)> onChoose, std::function<void()> onCreateNew,
                            std::function<void()> onCancel) override
    {
        closeCalendarChoice();
        QQuickWindow* window = create(QStringLiteral("MacCalendarMeetingChoicePanel.qml"));
        if (!window)
            return;
        if (auto* model = window->findChild<MacCalendarMeetingChoiceViewModel*>()) {
            model->setAppName(appName);
            model->setMeetings(meetings);
            QObject::connect(model, &MacCalendarMeetingChoiceViewModel::chooseRequested, window, [onChoose](const QUuid& id) {
                QMetaObject::invokeMethod(qApp, [onChoose, id] { onChoose(id); }, Qt::QueuedConnection);
            });
            QObject::connect(model, &MacCalendarMeetingChoiceViewModel::createNewRequested, window,
                             [onCreateNew] { QMetaObject::invokeMethod(qApp, onCreateNew, Qt::QueuedConnection); });
            QObject::connect(model, &MacCalendarMeetingChoiceViewModel::cancelRequested, window,
                             [onCancel] { QMetaObject::invokeMethod(qApp, onCancel, Qt::QueuedConnection); });
        }
        // Closing the window with its title bar counts as cancelling.
        QObject::connect(window, &QWindow::visibleChanged, window, [window, onCancel](bool visible) {
            if (!visible && !window->property("closedByOwner").toBool())
                QMetaObject::invokeMethod(qApp, onCancel, Qt::QueuedConnection);
        });
        const int height = MacConferencingDetectionService::calendarChoiceHeight(int(meetings.size()));
        window->resize(460, height);
        const QRect area = activeScreenArea();
        window->setPosition(area.center().x() - 230, area.center().y() - height / 2);
        window->show();
        window->requestActivate();
        m_choice = window;
    }

    void closeCalendarChoice() override { dispose(m_choice); }
    bool isCalendarChoiceShown() const override { return m_choice && m_choice->isVisible(); }

private:
    QQmlEngine& engine()
    {
        if (!m_engine) {
            registerDetectionQmlTypes();
            m_engine = std::make_unique<QQmlEngine>();
            m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        }
        return *m_engine;
    }

    QQuickWindow* create(const QString& file)
    {
        QQmlComponent component(&engine(), QUrl(QStringLiteral("qrc:/qt/qml/Tanvo/Detection/") + file));
        QObject* object = component.create();
        auto* window = qobject_cast<QQuickWindow*>(object);
        if (!window) {
            for (const QQmlError& error : component.errors())
                Log::write(u"📞", u"ConferencingDetection", QStringLiteral("cannot show panel: ") + error.toString());
            delete object;
            return nullptr;
        }
        return window;
    }

    static void dispose(QPointer<QQuickWindow>& window)
    {
        if (!window)
            return;
        window->setProperty("closedByOwner", true);
        window->hide();
        window->deleteLater();
        window.clear();
    }

    std::unique_ptr<QQmlEngine> m_engine;
    QPointer<QQuickWindow> m_prompt;
    QPointer<QQuickWindow> m_choice;
};

}  // namespace

std::unique_ptr<DetectionPanels> makeQuickDetectionPanels()
{
    return std::make_unique<QuickDetectionPanels>();
}

}  // namespace tanvo
