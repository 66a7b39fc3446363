#pragma once

// The terms acceptance screen's state: the agreement checkbox, what the accept button shows,
// the acceptance record written on "I Agree & Continue", and the terms document as the reading
// pane draws it. The screen never looks at how far the pane was scrolled.

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QUrl>
#include <QVariantList>

#include <functional>

namespace tanvo {

class UserDefaults;

class MacTermsAcceptanceViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasAgreed READ hasAgreed NOTIFY hasAgreedChanged)
    Q_PROPERTY(QString acceptHelpText READ acceptHelpText NOTIFY hasAgreedChanged)
    Q_PROPERTY(QString checkboxSymbol READ checkboxSymbol NOTIFY hasAgreedChanged)
    Q_PROPERTY(QString revisionLine READ revisionLine CONSTANT)
    Q_PROPERTY(QString linkText READ linkText CONSTANT)
    Q_PROPERTY(QUrl termsPageURL READ termsPageURL CONSTANT)
    // Each section: "id", "number", "title" and "blocks"; each block: "id", "kind" (paragraph,
    // bullets, allCaps, callout), "text" (allCaps blocks already in capitals) and "items".
    Q_PROPERTY(QVariantList sections READ sections CONSTANT)

public:
    static constexpr auto versionKey = "acceptedTermsVersion";
    static constexpr auto acceptedAtKey = "acceptedTermsAt";
    static constexpr auto revisionKey = "acceptedTermsRevision";

    explicit MacTermsAcceptanceViewModel(QObject* parent = nullptr);
    MacTermsAcceptanceViewModel(UserDefaults& defaults, QObject* parent = nullptr);

    bool hasAgreed() const { return m_hasAgreed; }
    QString acceptHelpText() const;
    QString checkboxSymbol() const;
    QString revisionLine() const;
    QString linkText() const;
    QUrl termsPageURL() const;
    QVariantList sections() const;

    // The agreement card was clicked.
    Q_INVOKABLE void toggleAgreement();
    // "I Agree & Continue": unless the box is ticked nothing happens; otherwise writes
    // "acceptedTermsVersion" 1, "acceptedTermsAt" (seconds since 1970, fractional) and
    // "acceptedTermsRevision", then emits accepted().
    Q_INVOKABLE void acceptTerms();
    // "Decline & Quit": records nothing and emits declined(), on which the application quits.
    Q_INVOKABLE void decline();
    // The link to the latest terms on the web site; `opener` stands in for the desktop's browser
    // in tests.
    Q_INVOKABLE void openTermsPage();
    void setURLOpener(std::function<void(const QUrl&)> opener) { m_urlOpener = std::move(opener); }

signals:
    void hasAgreedChanged();
    void accepted();
    void declined();

private:
    UserDefaults& m_defaults;
    bool m_hasAgreed = false;
    std::function<void(const QUrl&)> m_urlOpener;
};

}  // namespace tanvo
