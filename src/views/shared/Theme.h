#pragma once

#include <QColor>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QDBusVariant>
#include <QQmlEngine>

namespace tanvo {

class UserDefaults;

// The look of every window: the adaptive light and dark colours, the named accent colours and
// the type and spacing scale. Views take every colour and size from here.
//
// Dark when "useDarkMode" is true; otherwise it follows the desktop's preference, read from the
// portal's `org.freedesktop.appearance` `color-scheme` (1 = prefer dark) over the session bus
// and followed while the application runs. Without a portal the light look is used.
//
// The application's palette follows too, so the controls' own parts (menu bar, menus, tooltips,
// a text field's placeholder) are dark with the rest. Secondary, tertiary and placeholder texts
// keep a contrast of at least 4.5:1 on every background of the theme.
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(bool isDark READ isDark NOTIFY isDarkChanged)
    Q_PROPERTY(bool systemPrefersDark READ systemPrefersDark NOTIFY systemPrefersDarkChanged)

    // Adaptive colours.
    Q_PROPERTY(QColor windowBackground READ windowBackground NOTIFY isDarkChanged)
    Q_PROPERTY(QColor cardBackground READ cardBackground NOTIFY isDarkChanged)
    Q_PROPERTY(QColor primaryText READ primaryText NOTIFY isDarkChanged)
    Q_PROPERTY(QColor secondaryText READ secondaryText NOTIFY isDarkChanged)
    Q_PROPERTY(QColor userBubble READ userBubble NOTIFY isDarkChanged)
    Q_PROPERTY(QColor assistantBubble READ assistantBubble NOTIFY isDarkChanged)
    Q_PROPERTY(QColor border READ border NOTIFY isDarkChanged)
    Q_PROPERTY(QColor hoverFill READ hoverFill NOTIFY isDarkChanged)
    // The toolkit's label colours (primary, secondary, tertiary text of controls).
    Q_PROPERTY(QColor label READ label NOTIFY isDarkChanged)
    Q_PROPERTY(QColor secondaryLabel READ secondaryLabel NOTIFY isDarkChanged)
    Q_PROPERTY(QColor tertiaryLabel READ tertiaryLabel NOTIFY isDarkChanged)
    // A text field's placeholder.
    Q_PROPERTY(QColor placeholderText READ placeholderText NOTIFY isDarkChanged)
    // The controls' palette by role name ("window", "button", "placeholderText", …), which the
    // themed windows bind their palette to.
    Q_PROPERTY(QVariantMap paletteColors READ paletteColors NOTIFY isDarkChanged)
    Q_PROPERTY(QColor sidebarBackground READ sidebarBackground NOTIFY isDarkChanged)
    Q_PROPERTY(QColor selectionFill READ selectionFill NOTIFY isDarkChanged)
    Q_PROPERTY(QColor divider READ divider NOTIFY isDarkChanged)
    // The ring around the control that keyboard focus is on (FocusRing): 3:1 or more against
    // every surface of its look, pages, cards, the sidebar and selected rows.
    Q_PROPERTY(QColor focusRing READ focusRing NOTIFY isDarkChanged)
    // The red of a destructive button's label ("Erase All Tanvo Data…", "Remove Key"): the
    // platform's red deepened (light look) or lightened (dark look) just enough to read at 4.5:1
    // on pages and cards, also under a bordered button's hovered fill.
    Q_PROPERTY(QColor destructiveLabel READ destructiveLabel NOTIFY isDarkChanged)
    // The orange of a warning's text (a calendar or address-card file missing or unreadable):
    // the platform's orange deepened (light look) just enough to read at 4.5:1 on pages, cards
    // and the sidebar's grey; the dark look's orange reads there as it is.
    Q_PROPERTY(QColor warningLabel READ warningLabel NOTIFY isDarkChanged)
    // A scroll bar's handle (ThemedScrollBar): a grey that stands out at 3:1 from pages and
    // cards, as a control's outline does.
    Q_PROPERTY(QColor scrollBarHandle READ scrollBarHandle NOTIFY isDarkChanged)

    // Fixed accents (hex colours of the design) and the system colours.
    Q_PROPERTY(QColor indigo READ indigo CONSTANT)    // 5856D6
    Q_PROPERTY(QColor violet READ violet CONSTANT)    // 8B5CF6
    Q_PROPERTY(QColor amber READ amber CONSTANT)      // F59E0B
    Q_PROPERTY(QColor emerald READ emerald CONSTANT)  // 10B981
    Q_PROPERTY(QColor sky READ sky CONSTANT)          // 0EA5E9
    Q_PROPERTY(QColor rose READ rose CONSTANT)        // EF4444
    Q_PROPERTY(QColor pink READ pink CONSTANT)        // EC4899
    Q_PROPERTY(QColor cyan READ cyan CONSTANT)        // 06B6D4
    Q_PROPERTY(QColor orangeAccent READ orangeAccent CONSTANT)  // F97316
    Q_PROPERTY(QColor blue READ blue CONSTANT)        // 3B82F6
    Q_PROPERTY(QColor systemRed READ systemRed CONSTANT)
    Q_PROPERTY(QColor systemOrange READ systemOrange CONSTANT)
    Q_PROPERTY(QColor systemYellow READ systemYellow CONSTANT)
    Q_PROPERTY(QColor systemPurple READ systemPurple CONSTANT)
    Q_PROPERTY(QColor systemGreen READ systemGreen CONSTANT)
    Q_PROPERTY(QColor systemBlue READ systemBlue CONSTANT)
    Q_PROPERTY(QColor systemPink READ systemPink CONSTANT)
    Q_PROPERTY(QColor emeraldDeep READ emeraldDeep CONSTANT)  // 059669
    // The dark page under the animated backdrop of the first-run screens (0D0D1A).
    Q_PROPERTY(QColor backdrop READ backdrop CONSTANT)
    Q_PROPERTY(QColor teal READ teal CONSTANT)
    Q_PROPERTY(QColor white READ white CONSTANT)
    Q_PROPERTY(QColor black READ black CONSTANT)

    // Type scale in pixels, named after the design's text styles.
    Q_PROPERTY(int fontBody MEMBER m_fontBody CONSTANT)
    Q_PROPERTY(int fontCallout MEMBER m_fontCallout CONSTANT)
    Q_PROPERTY(int fontSubheadline MEMBER m_fontSubheadline CONSTANT)
    Q_PROPERTY(int fontCaption MEMBER m_fontCaption CONSTANT)
    Q_PROPERTY(int fontCaption2 MEMBER m_fontCaption2 CONSTANT)
    Q_PROPERTY(int fontTitle2 MEMBER m_fontTitle2 CONSTANT)
    Q_PROPERTY(int fontTitle3 MEMBER m_fontTitle3 CONSTANT)
    Q_PROPERTY(int fontLargeTitle MEMBER m_fontLargeTitle CONSTANT)
    Q_PROPERTY(QString fontFamily MEMBER m_fontFamily CONSTANT)
    Q_PROPERTY(QString iconFontFamily MEMBER m_iconFontFamily CONSTANT)

    // Spacing and shape scale.
    Q_PROPERTY(int spacingTiny MEMBER m_spacingTiny CONSTANT)      // 2
    Q_PROPERTY(int spacingSmall MEMBER m_spacingSmall CONSTANT)    // 4
    Q_PROPERTY(int spacingCompact MEMBER m_spacingCompact CONSTANT)  // 6
    Q_PROPERTY(int spacingMedium MEMBER m_spacingMedium CONSTANT)  // 8
    Q_PROPERTY(int spacingRegular MEMBER m_spacingRegular CONSTANT)  // 10
    Q_PROPERTY(int spacingLarge MEMBER m_spacingLarge CONSTANT)    // 12
    Q_PROPERTY(int spacingXLarge MEMBER m_spacingXLarge CONSTANT)  // 16
    Q_PROPERTY(int spacingHuge MEMBER m_spacingHuge CONSTANT)      // 24
    Q_PROPERTY(int radiusSmall MEMBER m_radiusSmall CONSTANT)      // 6
    Q_PROPERTY(int radiusMedium MEMBER m_radiusMedium CONSTANT)    // 8
    Q_PROPERTY(int radiusLarge MEMBER m_radiusLarge CONSTANT)      // 12
    Q_PROPERTY(int hairline MEMBER m_hairline CONSTANT)            // 1

public:
    explicit Theme(UserDefaults& defaults, QObject* parent = nullptr);

    static Theme& shared();
    static Theme* create(QQmlEngine*, QJSEngine*);

    bool isDark() const { return m_isDark; }
    bool systemPrefersDark() const { return m_systemPrefersDark; }
    // Follows "useDarkMode" of another settings store (a test's, in place of the standard one).
    void useDefaults(UserDefaults& defaults);
    // The portal's answer (or a test's): 0 no preference, 1 prefer dark, 2 prefer light.
    void setSystemColorScheme(uint scheme);

    QColor windowBackground() const;
    QColor cardBackground() const;
    QColor primaryText() const;
    QColor secondaryText() const;
    QColor userBubble() const;
    QColor assistantBubble() const;
    QColor border() const;
    QColor hoverFill() const;
    QColor label() const;
    QColor secondaryLabel() const;
    QColor tertiaryLabel() const;
    QColor placeholderText() const { return tertiaryLabel(); }
    QColor sidebarBackground() const;
    QColor selectionFill() const;
    QColor divider() const;
    QColor focusRing() const;
    QColor destructiveLabel() const;
    QColor warningLabel() const;
    QColor scrollBarHandle() const;

    static QColor indigo();
    static QColor violet();
    static QColor amber();
    static QColor emerald();
    static QColor sky();
    static QColor rose();
    static QColor pink();
    static QColor cyan();
    static QColor orangeAccent();
    static QColor blue();
    static QColor systemRed();
    static QColor systemOrange();
    static QColor systemYellow();
    static QColor systemPurple();
    static QColor systemGreen();
    static QColor systemBlue();
    static QColor systemPink();
    static QColor emeraldDeep();
    static QColor backdrop();
    static QColor teal();
    static QColor white();
    static QColor black();

    // The controls' palette of the current look.
    QPalette palette() const;
    QVariantMap paletteColors() const;

    // A colour of the given opacity (multiplied with the colour's own).
    Q_INVOKABLE static QColor alpha(const QColor& color, double opacity);
    // A colour from record hex text ("0EA5E9", "#0EA5E9", 3 or 8 digits), as colorFromHex reads it.
    Q_INVOKABLE static QColor fromHex(const QString& text);
    // The label colour on a filled colour (a prominent button, a badge, a chip): white where
    // white reads on it at `labelContrast` or better (indigo, red, blue), else a near-black that
    // does (yellow, orange, amber, green, sky), in both looks. A translucent fill is judged as
    // the opaque colour.
    Q_INVOKABLE static QColor textOn(const QColor& fill);
    // The least contrast of a label on its fill: 3:1, the level for the semibold labels of
    // controls and badges (body texts keep 4.5:1 on the theme's surfaces).
    static constexpr double labelContrast = 3.0;
    // The contrast of text below the large sizes on a fill, as WCAG 2 asks of body text.
    static constexpr double textContrast = 4.5;
    // A fill that a button's text of body size reads on at `textContrast` (the full-width
    // "Use Template" of a template's colour): the fill itself where the label textOn gives
    // reads on it so, else (a white label on grey, blue, red or purple) the fill darkened just
    // enough for white. Opaque; pair it with textOnFill.
    Q_INVOKABLE static QColor readableFill(const QColor& fill);
    // The label that reads on the opaque fill at `textContrast`, the fill kept as it is: white
    // where white does, else the near-black where it does, else black (purple, pink and blue
    // fills that white reads on at 4.2:1 and the near-black at 4.1:1).
    Q_INVOKABLE static QColor textOnFill(const QColor& fill);
    // The contrast ratio of two opaque colours, as WCAG 2 defines it (1 to 21).
    static double contrastRatio(const QColor& first, const QColor& second);
    // A label drawn in its tint on a fill of that tint (at most 15 % over the opaque `surface`,
    // as the tinted toolbar buttons and chips draw it): the tint itself where it reads at 4.5:1,
    // else the tint darkened (on a light surface) or lightened (on a dark one) just enough, so
    // yellow on pale yellow becomes ochre. Bind it with the surface (`Theme.windowBackground`)
    // so that it follows the look.
    Q_INVOKABLE static QColor readableTint(const QColor& tint, const QColor& surface);
    // A text in `colour` on the opaque `background` (a selected tab's grey): the colour itself
    // where it reads at `textContrast`, else darkened (on a light background) or lightened (on a
    // dark one) just enough.
    Q_INVOKABLE static QColor readableOn(const QColor& colour, const QColor& background);

signals:
    void isDarkChanged();
    void systemPrefersDarkChanged();

private slots:
    void portalSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    void readPortal();
    void recompute();
    void applyPalette();

    QPointer<UserDefaults> m_defaults;
    bool m_isDark = false;
    bool m_systemPrefersDark = false;
    bool m_appliesApplicationPalette = false;

    int m_fontBody = 13;
    int m_fontCallout = 12;
    int m_fontSubheadline = 11;
    int m_fontCaption = 10;
    int m_fontCaption2 = 10;
    int m_fontTitle2 = 17;
    int m_fontTitle3 = 15;
    int m_fontLargeTitle = 26;
    QString m_fontFamily = QStringLiteral("Inter");
    QString m_iconFontFamily = QStringLiteral("Material Icons");

    int m_spacingTiny = 2;
    int m_spacingSmall = 4;
    int m_spacingCompact = 6;
    int m_spacingMedium = 8;
    int m_spacingRegular = 10;
    int m_spacingLarge = 12;
    int m_spacingXLarge = 16;
    int m_spacingHuge = 24;
    int m_radiusSmall = 6;
    int m_radiusMedium = 8;
    int m_radiusLarge = 12;
    int m_hairline = 1;
};

}  // namespace tanvo
