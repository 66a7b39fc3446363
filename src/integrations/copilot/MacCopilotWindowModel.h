#pragma once

// The co-pilot window's shell: the copy of the recording state refreshed every 0.5 s, the
// header's status line and Mark button, the persona picker and the selected tab with the Ask
// tab's draft question. The window never starts or stops the co-pilot or the recording.

#include "integrations/copilot/CopilotListModel.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <qqmlintegration.h>

#include <memory>

class QTimer;

namespace tanvo {

class CustomPersona;
class DataContext;
class LiveCaptureSource;
class MacCopilotService;

// A copy of the capture service's `isCapturing` and `duration`, assigned on every tick.
class CaptureBridge : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isCapturing READ isCapturing NOTIFY isCapturingChanged)
    Q_PROPERTY(double duration READ duration NOTIFY durationChanged)

public:
    static constexpr int intervalMs = 500;
    explicit CaptureBridge(QObject* parent = nullptr);
    CaptureBridge(LiveCaptureSource& capture, QObject* parent);

    bool isCapturing() const { return m_isCapturing; }
    double duration() const { return m_duration; }
    void syncFromCapture();

signals:
    void isCapturingChanged();
    void durationChanged();

private:
    LiveCaptureSource& m_capture;
    bool m_isCapturing = false;
    double m_duration = 0;
    QTimer* m_timer = nullptr;
};

class MacCopilotWindowModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(CaptureBridge* capture READ capture CONSTANT)
    Q_PROPERTY(bool isCapturing READ isCapturing NOTIFY captureChanged)
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY statusLineChanged)
    Q_PROPERTY(QString indicatorSymbol READ indicatorSymbol NOTIFY captureChanged)
    Q_PROPERTY(bool markEnabled READ isCapturing NOTIFY captureChanged)
    // The Mark shortcut (portable text, for the view's Shortcut) and the Mark button's help.
    Q_PROPERTY(QString markShortcut READ markShortcut CONSTANT)
    Q_PROPERTY(QString markHelp READ markHelp CONSTANT)
    Q_PROPERTY(QString selectedTab READ selectedTab WRITE setSelectedTab NOTIFY selectedTabChanged)
    Q_PROPERTY(QVariantList tabs READ tabs CONSTANT)
    Q_PROPERTY(QString askText READ askText WRITE setAskText NOTIFY askTextChanged)
    Q_PROPERTY(bool showsPersonaPicker READ showsPersonaPicker NOTIFY personasChanged)
    Q_PROPERTY(bool hasActivePersona READ hasActivePersona NOTIFY personaChanged)
    Q_PROPERTY(QString personaEmoji READ personaEmoji NOTIFY personaChanged)
    Q_PROPERTY(QString personaLabel READ personaLabel NOTIFY personaChanged)
    Q_PROPERTY(QString personaColor READ personaColor NOTIFY personaChanged)
    Q_PROPERTY(bool isPersonaAutoSelected READ isPersonaAutoSelected NOTIFY personaChanged)
    Q_PROPERTY(QString personaHelpText READ personaHelpText NOTIFY personaChanged)
    Q_PROPERTY(CopilotListModel* personaEntries READ personaEntries CONSTANT)

public:
    explicit MacCopilotWindowModel(QObject* parent = nullptr);
    MacCopilotWindowModel(MacCopilotService& service, QObject* parent);
    ~MacCopilotWindowModel() override;

    CaptureBridge* capture() const { return m_capture; }
    bool isCapturing() const;
    QString statusLine() const;
    static QString markShortcut() { return QStringLiteral("Ctrl+Shift+M"); }
    // "Bookmark this moment (Ctrl+Shift+M)": the shortcut in this desktop's own words.
    static QString markHelp();
    QString indicatorSymbol() const;
    QString selectedTab() const { return m_selectedTab; }
    void setSelectedTab(const QString& tab);
    static QVariantList tabs();
    QString askText() const { return m_askText; }
    void setAskText(const QString& text);

    bool showsPersonaPicker() const { return !m_enabledPersonas.isEmpty(); }
    bool hasActivePersona() const;
    QString personaEmoji() const;
    QString personaLabel() const;
    QString personaColor() const;
    bool isPersonaAutoSelected() const;
    QString personaHelpText() const;
    CopilotListModel* personaEntries() const { return m_personaEntries; }

    // The header's Mark button and Ctrl+Shift+M: a mark with an empty note.
    Q_INVOKABLE void addMark();
    // "" chooses "Default Co-pilot"; otherwise a persona's id.
    Q_INVOKABLE void choosePersona(const QString& id);
    // Re-reads the persona records; the shell calls it when the store's personas change.
    void reloadPersonas();

signals:
    void captureChanged();
    void statusLineChanged();
    void selectedTabChanged();
    void askTextChanged();
    void personasChanged();
    void personaChanged();

private:
    void updatePersonaEntries();

    MacCopilotService& m_service;
    CaptureBridge* m_capture = nullptr;
    QString m_selectedTab = QStringLiteral("ask");
    QString m_askText;
    QList<std::shared_ptr<CustomPersona>> m_personas;
    QList<std::shared_ptr<CustomPersona>> m_enabledPersonas;
    CopilotListModel* m_personaEntries = nullptr;
    QPointer<DataContext> m_watchedContext;
};

}  // namespace tanvo
