#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QRect>
#include <QStringList>
#include <QUrl>

#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace tanvo {

// The application's icon in the desktop's system tray, on the widgets tray icon. (Qt's own QML
// tray icon shows itself before it loads its image, so every start warned "No Icon set".) The
// icon appears only once it has an image; its context menu lists `menuItems` and reports the one
// chosen. Needs a QApplication; main thread only.
class TrayIcon : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // A local image file; the icon stays hidden while it cannot be read.
    Q_PROPERTY(QUrl iconSource READ iconSource WRITE setIconSource NOTIFY iconSourceChanged)
    Q_PROPERTY(QString tooltip READ tooltip WRITE setTooltip NOTIFY tooltipChanged)
    Q_PROPERTY(bool visible READ isVisible WRITE setVisible NOTIFY visibleChanged)
    Q_PROPERTY(QStringList menuItems READ menuItems WRITE setMenuItems NOTIFY menuItemsChanged)
    // Where the icon is on screen, as the tray reports it (empty when it does not).
    Q_PROPERTY(QRect geometry READ geometry)

public:
    // The same values as QSystemTrayIcon's.
    enum ActivationReason { Unknown = 0, Context = 1, DoubleClick = 2, Trigger = 3, MiddleClick = 4 };
    Q_ENUM(ActivationReason)

    explicit TrayIcon(QObject* parent = nullptr);
    ~TrayIcon() override;

    QUrl iconSource() const { return m_iconSource; }
    void setIconSource(const QUrl& source);
    QString tooltip() const { return m_tooltip; }
    void setTooltip(const QString& tooltip);
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible);
    QStringList menuItems() const { return m_menuItems; }
    void setMenuItems(const QStringList& items);
    QRect geometry() const;
    // Whether the desktop shows the icon now (visible and with an image).
    bool isShown() const;

signals:
    void iconSourceChanged();
    void tooltipChanged();
    void visibleChanged();
    void menuItemsChanged();
    void activated(int reason);
    void menuItemTriggered(int index);

private:
    void update();

    std::unique_ptr<QSystemTrayIcon> m_tray;
    std::unique_ptr<QMenu> m_menu;
    QUrl m_iconSource;
    QString m_tooltip;
    bool m_visible = false;
    QStringList m_menuItems;
};

}  // namespace tanvo
