#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QUrl>

namespace tanvo {

class UpdateService;

// The About tab: the application's name and version, the privacy and terms pages, and the
// updater's state as one card (ready to install, downloading, available, checking, check failed,
// up to date) with its error line. "Up to date" is said only when no check is running and the
// last one got an answer: a failed check shows its reason, as the tray's update row does.
class AboutSettingsTabModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString versionText READ versionText CONSTANT)
    Q_PROPERTY(QString card READ card NOTIFY updateStateChanged)
    Q_PROPERTY(QString readyText READ readyText NOTIFY updateStateChanged)
    Q_PROPERTY(QString availableText READ availableText NOTIFY updateStateChanged)
    Q_PROPERTY(QString releaseNotes READ releaseNotes NOTIFY updateStateChanged)
    Q_PROPERTY(double downloadProgress READ downloadProgress NOTIFY updateStateChanged)
    Q_PROPERTY(QString percentText READ percentText NOTIFY updateStateChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY updateStateChanged)
    // Why the last check failed ("Update check failed: " and the reason), shown by the
    // "checkFailed" card.
    Q_PROPERTY(QString checkErrorMessage READ checkErrorMessage NOTIFY updateStateChanged)
    Q_PROPERTY(QUrl privacyAddress READ privacyAddress CONSTANT)
    Q_PROPERTY(QUrl termsAddress READ termsAddress CONSTANT)

public:
    static inline const QString websiteAddress = QStringLiteral("https://tanvo.app");

    explicit AboutSettingsTabModel(QObject* parent = nullptr);
    explicit AboutSettingsTabModel(UpdateService& updates, QObject* parent = nullptr);

    // "Version 2.3.1 (57)"; "1.0" and "0" stand in for a missing version or build number.
    QString versionText() const;
    static QString versionText(const QString& shortVersion, const QString& build);
    // "ready", "downloading", "available", "checking", "checkFailed" or "upToDate", tested in
    // that order.
    QString card() const;
    QString readyText() const;
    QString availableText() const;
    QString releaseNotes() const;
    double downloadProgress() const;
    // The fraction as a whole percentage, the rest dropped ("99%" for 0.999).
    QString percentText() const;
    QString errorMessage() const;
    QString checkErrorMessage() const;
    QUrl privacyAddress() const { return QUrl(websiteAddress + QStringLiteral("/privacy")); }
    QUrl termsAddress() const { return QUrl(websiteAddress + QStringLiteral("/terms")); }

    Q_INVOKABLE void installUpdate();
    Q_INVOKABLE void checkNow();
    Q_INVOKABLE void openAddress(const QUrl& address);

signals:
    void updateStateChanged();

private:
    UpdateService& m_updates;
};

}  // namespace tanvo
