/*
 * Puts a widgets tray icon and its context menu behind properties for QML. Each setter ignores an
 * unchanged value and otherwise stores it and emits its signal. Whether the icon shows depends on
 * both the image and the visible flag, so the setters of those two end in update(), which combines
 * them.
 */
#include "app/TrayIcon.h"

#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace tanvo {

TrayIcon::TrayIcon(QObject* parent) : QObject(parent), m_tray(std::make_unique<QSystemTrayIcon>()), m_menu(std::make_unique<QMenu>())
{
    // The tray icon does not take ownership of the menu, so m_menu keeps it alive.
    m_tray->setContextMenu(m_menu.get());
    connect(m_tray.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { emit activated(int(reason)); });
}

TrayIcon::~TrayIcon()
{
    m_tray->hide();
}

void TrayIcon::setIconSource(const QUrl& source)
{
    if (source == m_iconSource)
        return;
    m_iconSource = source;
    // A source that is not a local file gives an empty path, hence a null image, and update() then
    // hides the icon.
    const QPixmap image(source.isLocalFile() ? source.toLocalFile() : QString());
    m_tray->setIcon(image.isNull() ? QIcon() : QIcon(image));
    emit iconSourceChanged();
    update();
}

void TrayIcon::setTooltip(const QString& tooltip)
{
    if (tooltip == m_tooltip)
        return;
    m_tooltip = tooltip;
    m_tray->setToolTip(tooltip);
    emit tooltipChanged();
}

void TrayIcon::setVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    emit visibleChanged();
    update();
}

void TrayIcon::setMenuItems(const QStringList& items)
{
    if (items == m_menuItems)
        return;
    m_menuItems = items;
    m_menu->clear();
    // clear() has deleted the old actions with their connections. The index is captured by value,
    // so two items with the same text stay distinct.
    for (int index = 0; index < items.size(); ++index)
        connect(m_menu->addAction(items.at(index)), &QAction::triggered, this, [this, index] { emit menuItemTriggered(index); });
    emit menuItemsChanged();
}

QRect TrayIcon::geometry() const
{
    return m_tray->geometry();
}

bool TrayIcon::isShown() const
{
    return m_tray->isVisible();
}

void TrayIcon::update()
{
    // Never shown without its image: the desktop would get an empty icon.
    const bool show = m_visible && !m_tray->icon().isNull();
    if (show != m_tray->isVisible())
        m_tray->setVisible(show);
}

}  // namespace tanvo
