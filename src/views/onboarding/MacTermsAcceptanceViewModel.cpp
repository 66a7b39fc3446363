/*
 * Backs the terms screen, where a tick box gates acceptance. toggleAgreement() flips the tick;
 * acceptTerms() works only while it is set and writes version, time and revision to the user
 * defaults before it emits accepted(). decline() stores nothing and only emits its signal. The
 * wording, revision and page address come from MacTermsAcceptanceView and are shaped here for
 * display.
 */
#include "views/onboarding/MacTermsAcceptanceViewModel.h"

#include "platform/UserDefaults.h"
#include "views/onboarding/TermsOfService.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QLocale>

namespace tanvo {

MacTermsAcceptanceViewModel::MacTermsAcceptanceViewModel(QObject* parent)
    : MacTermsAcceptanceViewModel(UserDefaults::standard(), parent)
{
}

// The default opener hands the address to the desktop, which picks the application for it.
MacTermsAcceptanceViewModel::MacTermsAcceptanceViewModel(UserDefaults& defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_urlOpener([](const QUrl& url) { QDesktopServices::openUrl(url); })
{
}

QString MacTermsAcceptanceViewModel::acceptHelpText() const
{
    return m_hasAgreed ? QStringLiteral("Record your acceptance and continue to Tanvo")
                       : QStringLiteral("Tick the box above to confirm you have read and agree to the Terms");
}

QString MacTermsAcceptanceViewModel::checkboxSymbol() const
{
    return m_hasAgreed ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square");
}

QString MacTermsAcceptanceViewModel::revisionLine() const
{
    return QStringLiteral("Last updated · ") + MacTermsAcceptanceView::revision;
}

QString MacTermsAcceptanceViewModel::linkText() const
{
    return QStringLiteral("View latest version on ") + MacTermsAcceptanceView::websiteDomain();
}

QUrl MacTermsAcceptanceViewModel::termsPageURL() const
{
    return MacTermsAcceptanceView::termsPageURL();
}

QVariantList MacTermsAcceptanceViewModel::sections() const
{
    using MacTermsAcceptanceView::Block;
    // The capitals are tied to US English and not to the user's locale: Turkish rules, for
    // example, would turn "i" into a dotted "İ" in the English text.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    QVariantList list;
    for (const auto& section : MacTermsAcceptanceView::sections()) {
        QVariantList blocks;
        for (const Block& block : section.blocks) {
            // Only the drawing is in capitals; the stored clause keeps its case.
            const QString text = block.kind == Block::Kind::allCaps ? english.toUpper(block.text) : block.text;
            // Each block gets the same four keys whatever its kind, so the view can read any of
            // them without testing for it first. The id loses the braces that toString() adds by
            // default.
            blocks.append(QVariantMap{{QStringLiteral("id"), block.id.toString(QUuid::WithoutBraces)},
                                      {QStringLiteral("kind"), MacTermsAcceptanceView::kindName(block.kind)},
                                      {QStringLiteral("text"), text},
                                      {QStringLiteral("items"), block.items}});
        }
        list.append(QVariantMap{{QStringLiteral("id"), section.id.toString(QUuid::WithoutBraces)},
                                {QStringLiteral("number"), section.number},
                                {QStringLiteral("title"), section.title},
                                {QStringLiteral("blocks"), blocks}});
    }
    return list;
}

void MacTermsAcceptanceViewModel::toggleAgreement()
{
    m_hasAgreed = !m_hasAgreed;
    // The tick itself is not stored; the defaults change only in acceptTerms().
    emit hasAgreedChanged();
}

void MacTermsAcceptanceViewModel::acceptTerms()
{
    // Keeps the rule here and not just in the button: without the tick nothing is written and
    // accepted() is not emitted.
    if (!m_hasAgreed)
        return;
    m_defaults.setValue(QString::fromLatin1(versionKey), qint64(MacTermsAcceptanceView::currentVersion));
    // Seconds since the Unix epoch. Dividing by 1000.0 keeps the milliseconds as a fraction: 1500
    // ms become 1.5.
    m_defaults.setValue(QString::fromLatin1(acceptedAtKey), double(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
    m_defaults.setValue(QString::fromLatin1(revisionKey), MacTermsAcceptanceView::revision);
    // Emitted last, so a receiver that reads the defaults finds all three values set.
    emit accepted();
}

void MacTermsAcceptanceViewModel::decline()
{
    emit declined();
}

void MacTermsAcceptanceViewModel::openTermsPage()
{
    // With an empty opener the call does nothing.
    if (m_urlOpener)
        m_urlOpener(termsPageURL());
}

}  // namespace tanvo
