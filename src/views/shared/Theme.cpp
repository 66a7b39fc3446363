/*
 * Works out whether the application looks dark or light and supplies the colours for that look.
 * Two inputs feed the decision, the stored dark mode setting and the desktop's colour scheme from
 * the D-Bus portal. Both end in recompute(), which alone writes m_isDark, refreshes the
 * application palette and then signals. The adaptive colours and palettes are computed from
 * m_isDark on each call, so nothing cached can go stale. The lower half measures contrast and
 * shifts a colour toward black or white until text reads on its background.
 */
#include "views/shared/Theme.h"

#include "platform/ColorHex.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <algorithm>
#include <cmath>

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
    // The value is peeled until no QDBusVariant is left, so any depth of wrapping works. Content
    // that is no number becomes 0 in toUInt(), which setSystemColorScheme() treats as not
    // preferring dark.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value.toUInt();
}

}  // namespace

Theme::Theme(UserDefaults& defaults, QObject* parent) : QObject(parent)
{
    // This only subscribes and queues the question. The answer comes later through the event loop,
    // so useDefaults() settles the first look from the stored setting while m_systemPrefersDark is
    // still false.
    readPortal();
    useDefaults(defaults);
}

void Theme::useDefaults(UserDefaults& defaults)
{
    // Drops the link to the previous store, so its changes no longer trigger recompute(); passing
    // the same store twice also leaves a single connection. m_defaults is a QPointer and turns
    // null if that store was destroyed meanwhile.
    if (m_defaults)
        disconnect(m_defaults, nullptr, this, nullptr);
    m_defaults = &defaults;
    connect(m_defaults, &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == QLatin1String(darkModeKey))
            recompute();
    });
    // The new store may hold a different value, and replacing the store emits no valueChanged by
    // itself.
    recompute();
}

Theme& Theme::shared()
{
    // Created on the first call and reused afterwards. The application object becomes the parent,
    // so it should exist before that call.
    static Theme* theme = [] {
        auto* shared = new Theme(UserDefaults::standard(), QCoreApplication::instance());
        // Only the application's theme sets the application's palette.
        shared->m_appliesApplicationPalette = true;
        // Needed because the constructor ran while the flag was still false, and because a light
        // start makes recompute() return early, m_isDark being false already. Without this call
        // the palette would stay unset until the first switch of look.
        shared->applyPalette();
        return shared;
    }();
    return *theme;
}

Theme* Theme::create(QQmlEngine*, QJSEngine*)
{
    Theme* theme = &shared();
    // QML would otherwise take an object from a singleton factory as its own and could delete it
    // with the engine, while shared() keeps handing it out to C++.
    QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}

void Theme::readPortal()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus m_systemPrefersDark stays false, and the stored setting alone decides
    // the look.
    if (!bus.isConnected())
        return;
    // Subscribing comes before reading, so a change made while the read is under way is not
    // missed. The SLOT text is matched at run time and must follow the signature of
    // portalSettingChanged().
    bus.connect(QString::fromLatin1(portalService), QString::fromLatin1(portalPath),
                QString::fromLatin1(portalInterface), QStringLiteral("SettingChanged"), this,
                SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
    QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(portalService), QString::fromLatin1(portalPath),
                                                          QString::fromLatin1(portalInterface), QStringLiteral("Read"));
    message << QString::fromLatin1(appearanceNamespace) << QString::fromLatin1(colorSchemeKey);
    // Asynchronous: a missing portal must not hold up the first window.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, 2000), this);
    // The call gives up after 2000 ms. On a timeout or error the preference stays as it was. The
    // watcher is a child of the theme, so a reply can't reach a destroyed theme.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        QDBusPendingReply<QVariant> reply = *call;
        if (!reply.isError())
            setSystemColorScheme(unwrapScheme(reply.value()));
        // Reached on success and on error alike. The watcher is still emitting its signal here, so
        // it must not be deleted directly.
        call->deleteLater();
    });
}

void Theme::portalSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value)
{
    // SettingChanged reports every setting of the portal, so other namespaces and keys are
    // ignored.
    if (nameSpace == QLatin1String(appearanceNamespace) && key == QLatin1String(colorSchemeKey))
        setSystemColorScheme(unwrapScheme(value.variant()));
}

void Theme::setSystemColorScheme(uint scheme)
{
    // Only 1 counts as dark; 0, 2 and unknown values all give false. With scheme 2 the look is
    // still dark if the stored setting is true.
    const bool prefersDark = scheme == 1;
    if (prefersDark != m_systemPrefersDark) {
        m_systemPrefersDark = prefersDark;
        // Sent before recompute(), so a listener that reads isDark here still sees the old look;
        // isDarkChanged follows if the look changes.
        emit systemPrefersDarkChanged();
    }
    recompute();
}

void Theme::recompute()
{
    // true forces dark; false (or absent) follows the system, never forces light.
    const bool dark = (m_defaults && m_defaults->boolValue(QString::fromLatin1(darkModeKey))) || m_systemPrefersDark;
    // Stops signals that change nothing. With the stored setting true, a desktop going from light
    // to dark leaves the result true, and nothing is repainted.
    if (dark == m_isDark)
        return;
    // The order matters: palette() reads m_isDark, and listeners of isDarkChanged should find the
    // application palette already switched.
    m_isDark = dark;
    applyPalette();
    emit isDarkChanged();
}

void Theme::applyPalette()
{
    // Themes made directly through the constructor leave the flag false and never touch the global
    // palette. The cast skips programs that run with a plain QCoreApplication, which has no
    // palette.
    if (m_appliesApplicationPalette && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::setPalette(palette());
}

QVariantMap Theme::paletteColors() const
{
    const QPalette colors = palette();
    const std::pair<const char*, QPalette::ColorRole> roles[] = {
        {"window", QPalette::Window},         {"windowText", QPalette::WindowText},
        {"base", QPalette::Base},             {"alternateBase", QPalette::AlternateBase},
        {"text", QPalette::Text},             {"placeholderText", QPalette::PlaceholderText},
        {"button", QPalette::Button},         {"buttonText", QPalette::ButtonText},
        {"brightText", QPalette::BrightText}, {"toolTipBase", QPalette::ToolTipBase},
        {"toolTipText", QPalette::ToolTipText}, {"highlight", QPalette::Highlight},
        {"highlightedText", QPalette::HighlightedText}, {"link", QPalette::Link},
        {"light", QPalette::Light},           {"midlight", QPalette::Midlight},
        {"mid", QPalette::Mid},               {"dark", QPalette::Dark},
        {"shadow", QPalette::Shadow},
    };
    QVariantMap map;
    // Only the Active group is exported, so the paler disabled texts set in palette() are not in
    // this map.
    for (const auto& [name, role] : roles)
        map.insert(QString::fromLatin1(name), colors.color(QPalette::Active, role));
    return map;
}

QPalette Theme::palette() const
{
    QPalette palette;
    // Writes all colour groups at once. Roles not set here, such as LinkVisited, keep the value of
    // the default palette.
    const auto set = [&palette](QPalette::ColorRole role, const QColor& color) { palette.setColor(QPalette::All, role, color); };
    set(QPalette::Window, windowBackground());
    set(QPalette::WindowText, primaryText());
    set(QPalette::Base, cardBackground());
    set(QPalette::AlternateBase, m_isDark ? rgb(0.19, 0.19, 0.2) : rgb(0.95, 0.95, 0.96));
    set(QPalette::Text, primaryText());
    set(QPalette::PlaceholderText, placeholderText());
    set(QPalette::Button, m_isDark ? rgb(0.17, 0.17, 0.18) : rgb(0.92, 0.92, 0.93));
    set(QPalette::ButtonText, primaryText());
    set(QPalette::BrightText, QColor(Qt::white));
    set(QPalette::ToolTipBase, m_isDark ? rgb(0.22, 0.22, 0.23) : QColor(Qt::white));
    set(QPalette::ToolTipText, primaryText());
    set(QPalette::Highlight, indigo());
    set(QPalette::HighlightedText, QColor(Qt::white));
    set(QPalette::Link, indigo());
    // The shades the controls draw borders, pressed and hovered states with.
    set(QPalette::Light, m_isDark ? rgb(0.25, 0.25, 0.26) : QColor(Qt::white));
    set(QPalette::Midlight, m_isDark ? rgb(0.3, 0.3, 0.31) : rgb(0.86, 0.86, 0.87));
    set(QPalette::Mid, m_isDark ? rgb(0.33, 0.33, 0.34) : rgb(0.78, 0.78, 0.79));
    set(QPalette::Dark, m_isDark ? rgb(0.4, 0.4, 0.41) : rgb(0.62, 0.62, 0.63));
    set(QPalette::Shadow, m_isDark ? QColor(Qt::black) : rgb(0.3, 0.3, 0.3));
    // Must come after the calls above, since setting a role for All would overwrite the Disabled
    // group again.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, secondaryText());
    palette.setColor(QPalette::Disabled, QPalette::Text, secondaryText());
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, secondaryText());
    return palette;
}

QColor Theme::windowBackground() const { return m_isDark ? rgb(0.11, 0.11, 0.12) : rgb(0.965, 0.965, 0.97); }
QColor Theme::cardBackground() const { return m_isDark ? rgb(0.16, 0.16, 0.17) : QColor(Qt::white); }
QColor Theme::primaryText() const { return m_isDark ? grey(0.95) : rgb(0.15, 0.15, 0.16); }
QColor Theme::secondaryText() const { return m_isDark ? grey(0.66) : rgb(0.36, 0.36, 0.38); }
QColor Theme::userBubble() const { return rgb(0.34, 0.34, 0.84, m_isDark ? 0.3 : 0.12); }
// Several colours from here on are white or black at partial opacity, so they take on the surface
// beneath them. Flatten them with blended() before measuring contrast.
QColor Theme::assistantBubble() const { return m_isDark ? grey(1, 0.06) : grey(0, 0.03); }
QColor Theme::border() const { return m_isDark ? grey(1, 0.08) : rgb(0.91, 0.91, 0.92); }
QColor Theme::hoverFill() const { return m_isDark ? grey(1, 0.05) : grey(0, 0.03); }
QColor Theme::label() const { return m_isDark ? grey(1, 0.85) : grey(0, 0.85); }
QColor Theme::secondaryLabel() const { return m_isDark ? grey(1, 0.62) : grey(0, 0.64); }
// The opacity keeps small text readable: black at 0.58 over the light sidebar (0.93) gives a grey
// of about 0.39, roughly 5:1.
QColor Theme::tertiaryLabel() const { return m_isDark ? grey(1, 0.56) : grey(0, 0.58); }
QColor Theme::sidebarBackground() const { return m_isDark ? rgb(0.14, 0.14, 0.15) : rgb(0.93, 0.93, 0.94); }
QColor Theme::selectionFill() const { return m_isDark ? grey(1, 0.1) : grey(0, 0.08); }
QColor Theme::divider() const { return m_isDark ? grey(1, 0.1) : grey(0, 0.1); }
// Indigo reaches only about 2.6:1 on the dark card, hence a lighter tone in the dark look.
QColor Theme::focusRing() const { return m_isDark ? colorFromHex(u"8A88FF") : indigo(); }

namespace {

// Gives the opaque colour seen when `top` lies over `below`. The alpha of both colours is ignored,
// so the caller passes the wanted opacity. Black at 0.085 over white gives 0.915.
QColor blended(const QColor& top, double opacity, const QColor& below)
{
    return QColor::fromRgbF(float(top.redF() * opacity + below.redF() * (1 - opacity)),
                            float(top.greenF() * opacity + below.greenF() * (1 - opacity)),
                            float(top.blueF() * opacity + below.blueF() * (1 - opacity)));
}

// `colour` moved toward black (on light surfaces) or white (on dark ones) in small steps until
// it reaches `ratio` against every surface of the list.
QColor readableOnAll(const QColor& colour, const QList<QColor>& surfaces, double ratio, bool darkLook)
{
    const QColor toward = darkLook ? QColor(Qt::white) : QColor(Qt::black);
    // A single surface below the ratio rejects the candidate.
    const auto reads = [&](const QColor& candidate) {
        for (const QColor& surface : surfaces)
            if (Theme::contrastRatio(candidate, surface) < ratio)
                return false;
        return true;
    };
    QColor result = colour;
    // Each step mixes from the original colour, so step 4 is exactly 10 % of the way. Step 40 is
    // pure black or white, which ends the search even if the ratio is out of reach. A colour that
    // already reads is returned untouched.
    for (int step = 1; step <= 40 && !reads(result); ++step)
        result = blended(toward, step * 0.025, colour);
    return result;
}

}  // namespace

QColor Theme::destructiveLabel() const
{
    const QColor hovered = label();
    // The hovered fill is a tenth of the label's own opacity: 0.85 * 0.1 = 0.085. Each page colour
    // is tested plain and with that fill on it.
    const QList<QColor> surfaces{windowBackground(), cardBackground(), blended(hovered, hovered.alphaF() * 0.1, windowBackground()),
                                 blended(hovered, hovered.alphaF() * 0.1, cardBackground())};
    return readableOnAll(systemRed(), surfaces, textContrast, m_isDark);
}

QColor Theme::warningLabel() const
{
    return readableOnAll(systemOrange(), {windowBackground(), cardBackground(), sidebarBackground()}, textContrast, m_isDark);
}

QColor Theme::scrollBarHandle() const
{
    // Against the lightest and darkest surfaces a scrolled view stands on, down to a selected
    // sidebar row (a chat answer's table lies on a grey a little lighter than that).
    const QColor selected = blended(selectionFill(), selectionFill().alphaF(), sidebarBackground());
    // In the light look the selected row is about 0.86, where the starting grey of 0.62 has only
    // 1.9:1. Nine steps bring it to about 0.48, the first value past 3:1.
    return readableOnAll(m_isDark ? grey(0.4) : grey(0.62), {windowBackground(), cardBackground(), sidebarBackground(), selected}, 3.0,
                         m_isDark);
}

QColor Theme::indigo() { return colorFromHex(u"5856D6"); }
QColor Theme::violet() { return colorFromHex(u"8B5CF6"); }
QColor Theme::amber() { return colorFromHex(u"F59E0B"); }
QColor Theme::emerald() { return colorFromHex(u"10B981"); }
QColor Theme::sky() { return colorFromHex(u"0EA5E9"); }
QColor Theme::rose() { return colorFromHex(u"EF4444"); }
QColor Theme::pink() { return colorFromHex(u"EC4899"); }
QColor Theme::cyan() { return colorFromHex(u"06B6D4"); }
QColor Theme::orangeAccent() { return colorFromHex(u"F97316"); }
QColor Theme::blue() { return colorFromHex(u"3B82F6"); }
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

// The order of the arguments doesn't matter, and alpha is ignored. The added 0.05 keeps the
// divisor above zero: white on black is 1.05 / 0.05 = 21, equal colours give 1.
double Theme::contrastRatio(const QColor& first, const QColor& second)
{
    const auto luminance = [](const QColor& color) {
        const auto linear = [](double channel) {
            return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
    };
    const double a = luminance(first) + 0.05;
    const double b = luminance(second) + 0.05;
    return std::max(a, b) / std::min(a, b);
}

QColor Theme::textOn(const QColor& fill)
{
    QColor opaque = fill;
    opaque.setAlphaF(1);
    // White is kept up to a fill luminance of 0.30 (1.05 / 0.35 = 3). Above that the near-black
    // has at least 5.8:1.
    if (contrastRatio(QColor(Qt::white), opaque) >= labelContrast)
        return QColor(Qt::white);
    return rgb(0.1, 0.1, 0.1);
}

namespace {
const QColor nearBlack = QColor::fromRgbF(0.1f, 0.1f, 0.1f);
}  // namespace

QColor Theme::readableFill(const QColor& fill)
{
    QColor opaque = fill;
    opaque.setAlphaF(1);
    // The label textOn gives keeps its colour: a light fill's near-black always reads at 4.5:1;
    // a fill that white reads on at 3:1 but not 4.5:1 (grey, blue, red, purple) is darkened.
    if (contrastRatio(textOn(opaque), opaque) >= textContrast)
        return opaque;
    // Toward black in small steps: the tint stays recognisable, only as dark as it must be.
    QColor darker = opaque;
    // Scaling all channels by one factor keeps their proportions and so the hue. Mid grey 0.5 has
    // 4.0:1 with white; step 4 gives 0.46 and about 4.6:1, where the loop stops.
    for (int step = 1; step <= 40 && contrastRatio(QColor(Qt::white), darker) < textContrast; ++step) {
        const float keep = 1.0f - 0.02f * float(step);
        darker = QColor::fromRgbF(opaque.redF() * keep, opaque.greenF() * keep, opaque.blueF() * keep);
    }
    return darker;
}

// Stricter than textOn() about white. On mid grey 0.5 white has 4.0:1 and the near-black 4.4:1, so
// black with 5.3:1 is returned, while textOn() would give white.
QColor Theme::textOnFill(const QColor& fill)
{
    QColor opaque = fill;
    opaque.setAlphaF(1);
    if (contrastRatio(QColor(Qt::white), opaque) >= textContrast)
        return QColor(Qt::white);
    // Black reads at 4.5:1 on every fill white does not (the fill's luminance is then above
    // 0.18); the softer near-black does on most of them.
    return contrastRatio(nearBlack, opaque) >= textContrast ? nearBlack : QColor(Qt::black);
}

QColor Theme::readableOn(const QColor& colour, const QColor& background)
{
    QColor opaque = background;
    opaque.setAlphaF(1);
    // Toward white where white reads better on it than black does.
    const bool darkBackground = contrastRatio(QColor(Qt::white), opaque) > contrastRatio(QColor(Qt::black), opaque);
    // The direction tips at a background luminance of about 0.18, so mid grey 0.5 counts as light
    // and the text is darkened.
    return readableOnAll(colour, {opaque}, textContrast, darkBackground);
}

QColor Theme::readableTint(const QColor& tint, const QColor& surface)
{
    QColor opaqueTint = tint;
    opaqueTint.setAlphaF(1);
    // Contrast is measured against the strongest fill allowed, 15 % of the tint. `surface` must be
    // opaque, because its alpha is not looked at.
    const QColor fill = blended(opaqueTint, 0.15, surface);
    const bool lightSurface = surface.lightnessF() > 0.5;
    const QColor toward = lightSurface ? QColor(Qt::black) : QColor(Qt::white);
    QColor label = opaqueTint;
    // Twenty steps of 5 % reach pure black or white at the latest.
    for (int step = 1; step <= 20 && contrastRatio(label, fill) < 4.5; ++step)
        label = blended(toward, step * 0.05, opaqueTint);
    // blended() returns opaque colours, so the tint's own alpha is put back last. A faded tint
    // stays faded, and the 4.5:1 was measured for the opaque label.
    label.setAlphaF(tint.alphaF());
    return label;
}

QColor Theme::fromHex(const QString& text)
{
    return colorFromHex(text);
}

QColor Theme::alpha(const QColor& color, double opacity)
{
    QColor result = color;
    // Multiplying keeps existing transparency: 0.85 at opacity 0.5 becomes 0.425.
    result.setAlphaF(float(color.alphaF() * opacity));
    return result;
}

}  // namespace tanvo
