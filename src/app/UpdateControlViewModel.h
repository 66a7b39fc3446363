#pragma once

#include <QObject>
#include <QQmlEngine>

namespace tanvo {

class UpdateService;

// The tray panel's update row and its status line. A press checks for an update (or installs
// a ready one); the row shows "Checking for Updates" for at least 1.2 s and, when the check runs
// longer, until it has ended, and then reports the outcome for 2.5 s.
class UpdateControlViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString icon READ icon NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool isEnabled READ isEnabled NOTIFY changed)
    Q_PROPERTY(bool isRotating READ isRotating NOTIFY changed)
    // "percentage", "spinner" or "none".
    Q_PROPERTY(QString trailingIndicator READ trailingIndicator NOTIFY changed)
    Q_PROPERTY(QString percentageText READ percentageText NOTIFY changed)
    Q_PROPERTY(bool checkingForUpdates READ checkingForUpdates NOTIFY changed)
    Q_PROPERTY(bool hasStatusMessage READ hasStatusMessage NOTIFY statusMessageChanged)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY statusMessageChanged)
    // The status line's symbol: a check mark for an outcome, a warning for a failure.
    Q_PROPERTY(QString statusSymbol READ statusSymbol NOTIFY statusMessageChanged)

public:
    static constexpr int checkWindowMs = 1200;
    static constexpr int messageDurationMs = 2500;

    explicit UpdateControlViewModel(QObject* parent = nullptr);
    explicit UpdateControlViewModel(UpdateService& updates, QObject* parent = nullptr);

    QString icon() const;
    QString title() const;
    bool isEnabled() const;
    bool isRotating() const;
    QString trailingIndicator() const;
    QString percentageText() const;
    bool checkingForUpdates() const { return m_checkingForUpdates; }
    bool hasStatusMessage() const { return m_statusMessage.has_value(); }
    QString statusMessage() const { return m_statusMessage.value_or(QString()); }
    QString statusSymbol() const;

    Q_INVOKABLE void updateButtonAction();

signals:
    void changed();
    void statusMessageChanged();

private:
    void checkWindowEnded();
    void finishUpdateCheck();
    void setStatusMessage(const std::optional<QString>& message, bool isFailure = false);

    UpdateService& m_updates;
    bool m_checkingForUpdates = false;
    bool m_windowEnded = false;
    std::optional<QString> m_statusMessage;
    bool m_statusIsFailure = false;
};

}  // namespace tanvo
