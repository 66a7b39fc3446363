#include "views/shared/Theme.h"

#include "platform/ColorHex.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace tanvo {

namespace {

constexpr auto darkModeKey = "useDarkMode";
constexpr auto portalService = "org.freedesktop.portal.Desktop";
constexpr auto portalPath = "/org/freedesktop/portal/desktop";
constexpr auto portalInterface = "org.freedesktop.portal.Settings";
constexpr auto appearanceNamespace = "org.freedesktop.appearance";
constexpr auto colorSchemeKey = "color-scheme";

QColor rgb(double red, double green, double blue, double opacity = 1.0)
{
    return QColor::fromRgbF(float(red), float(green), float(blue), float(opacity));
}

QColor grey(double white, double opacity = 1.0)
{
    return rgb(white, white, white, opacity);
}

// The portal wraps the value in one or two variants depending on its version.
uint unwrapScheme(QVariant value)
{
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value.toUInt();
}

}  // namespace

Theme::Theme(UserDefaults& defaults, QObject* parent) : QObject(parent), m_defaults(defaults)
{
    connect(&m_defaults, &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == QLatin1String(darkModeKey))
            recompute();
    });
    readPortal();
    recompute();
}

Theme& Theme::shared()
{
    static Theme* theme = new Theme(UserDefaults::standard(), QCoreApplication::instance());
    return *theme;
}

Theme* Theme::create(QQmlEngine*, QJSEngine*)
{
    Theme* theme = &shared();
    QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}

void Theme::readPortal()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    bus.connect(QString::fromLatin1(portalService), QString::fromLatin1(portalPath),
                QString::fromLatin1(portalInterface), QStringLiteral("SettingChanged"), this,
                SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
    QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(portalService), QString::fromLatin1(portalPath),
                                                          QString::fromLatin1(portalInterface), QStringLiteral("Read"));
    message << QString::fromLatin1(appearanceNamespace) << QString::fromLatin1(colorSchemeKey);
    // Asynchronous: a missing portal must not hold up the first window.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        QDBusPendingReply<QVariant> reply = *call;
        if (!reply.isError())
            setSystemColorScheme(unwrapScheme(reply.value()));
        call->deleteLater();
    });
}

void Theme::portalSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value)
{
    if (nameSpace == QLatin1String(appearanceNamespace) && key == QLatin1String(colorSchemeKey))
        setSystemColorScheme(unwrapScheme(value.variant()));
}

void Theme::setSystemColorScheme(uint scheme)
{
    const bool prefersDark = scheme == 1;
    if (prefersDark != m_systemPrefersDark) {
        m_systemPrefersDark = prefersDark;
        emit systemPrefersDarkChanged();
    }
    recompute();
}

void Theme::recompute()
{
    // true forces dark; false (or absent) follows the system, never forces light.
    const bool dark = m_defaults.boolValue(QString::fromLatin1(darkModeKey)) || m_systemPrefersDark;
    if (dark == m_isDark)
        return;
    m_isDark = dark;
    emit isDarkChanged();
}

QColor Theme::windowBackground() const { return m_isDark ? rgb(0.11, 0.11, 0.12) : rgb(0.965, 0.965, 0.97); }
QColor Theme::cardBackground() const { return m_isDark ? rgb(0.16, 0.16, 0.17) : QColor(Qt::white); }
QColor Theme::primaryText() const { return m_isDark ? grey(0.95) : rgb(0.15, 0.15, 0.16); }
QColor Theme::secondaryText() const { return m_isDark ? grey(0.6) : rgb(0.44, 0.44, 0.46); }
QColor Theme::userBubble() const { return rgb(0.34, 0.34, 0.84, m_isDark ? 0.3 : 0.12); }
QColor Theme::assistantBubble() const { return m_isDark ? grey(1, 0.06) : grey(0, 0.03); }
QColor Theme::border() const { return m_isDark ? grey(1, 0.08) : rgb(0.91, 0.91, 0.92); }
QColor Theme::hoverFill() const { return m_isDark ? grey(1, 0.05) : grey(0, 0.03); }
QColor Theme::label() const { return m_isDark ? grey(1, 0.85) : grey(0, 0.85); }
QColor Theme::secondaryLabel() const { return m_isDark ? grey(1, 0.55) : grey(0, 0.5); }
QColor Theme::tertiaryLabel() const { return m_isDark ? grey(1, 0.25) : grey(0, 0.26); }
QColor Theme::sidebarBackground() const { return m_isDark ? rgb(0.14, 0.14, 0.15) : rgb(0.93, 0.93, 0.94); }
QColor Theme::selectionFill() const { return m_isDark ? grey(1, 0.1) : grey(0, 0.08); }
QColor Theme::divider() const { return m_isDark ? grey(1, 0.1) : grey(0, 0.1); }

QColor Theme::indigo() { return colorFromHex(u"5856D6"); }
QColor Theme::violet() { return colorFromHex(u"8B5CF6"); }
QColor Theme::amber() { return colorFromHex(u"F59E0B"); }
QColor Theme::emerald() { return colorFromHex(u"10B981"); }
QColor Theme::sky() { return colorFromHex(u"0EA5E9"); }
QColor Theme::rose() { return colorFromHex(u"EF4444"); }
QColor Theme::pink() { return colorFromHex(u"EC4899"); }
QColor Theme::cyan() { return colorFromHex(u"06B6D4"); }
QColor Theme::orangeAccent() { return colorFromHex(u"F97316"); }
QColor Theme::systemRed() { return colorFromHex(u"FF3B30"); }
QColor Theme::systemOrange() { return colorFromHex(u"FF9500"); }
QColor Theme::systemYellow() { return colorFromHex(u"FFCC00"); }
QColor Theme::systemPurple() { return colorFromHex(u"AF52DE"); }
QColor Theme::systemGreen() { return colorFromHex(u"34C759"); }
QColor Theme::systemBlue() { return colorFromHex(u"007AFF"); }
QColor Theme::systemPink() { return colorFromHex(u"FF2D55"); }
QColor Theme::emeraldDeep() { return colorFromHex(u"059669"); }
QColor Theme::backdrop() { return colorFromHex(u"0D0D1A"); }
QColor Theme::teal() { return colorFromHex(u"30B0C7"); }
QColor Theme::white() { return QColor(Qt::white); }
QColor Theme::black() { return QColor(Qt::black); }

QColor Theme::alpha(const QColor& color, double opacity)
{
    QColor result = color;
    result.setAlphaF(float(color.alphaF() * opacity));
    return result;
}

}  // namespace tanvo
