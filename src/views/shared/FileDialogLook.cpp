#include "views/shared/FileDialogLook.h"

#include "views/shared/Theme.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

namespace tanvo::FileDialogLook {

namespace {

constexpr auto overlayClass = "QQuickOverlay";
constexpr auto breadcrumbClass = "QQuickFolderBreadcrumbBar";
// The flag on a watched item, so that it is watched once.
constexpr auto watchedFlag = "tanvoFileDialogLookWatched";

QQuickItem* descendant(QQuickItem* root, bool (*matches)(const QQuickItem*))
{
    if (!root)
        return nullptr;
    if (matches(root))
        return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = descendant(child, matches))
            return found;
    }
    return nullptr;
}

bool isFolderList(const QQuickItem* item)
{
    return item->objectName() == QLatin1String("fileDialogListView") || item->objectName() == QLatin1String("folderDialogListView");
}

bool isBreadcrumbBar(const QQuickItem* item)
{
    return item->inherits(breadcrumbClass);
}

void applyToChildren(QQuickItem* overlay)
{
    for (QQuickItem* child : overlay->childItems()) {
        if (!apply(child) || child->property(watchedFlag).toBool())
            continue;
        // A dialog keeps its item between openings: each opening takes the look of its moment.
        child->setProperty(watchedFlag, true);
        QObject::connect(child, &QQuickItem::visibleChanged, child, [child] {
            if (child->isVisible())
                apply(child);
        });
    }
}

void watchOverlay(QQuickItem* overlay)
{
    if (overlay->property(watchedFlag).toBool())
        return;
    overlay->setProperty(watchedFlag, true);
    // A popup's item joins the overlay each time the popup opens.
    QPointer<QQuickItem> guarded(overlay);
    QObject::connect(overlay, &QQuickItem::childrenChanged, overlay, [guarded] {
        if (guarded)
            applyToChildren(guarded);
    });
    applyToChildren(overlay);
}

void findOverlay(QQuickItem* contentItem)
{
    for (QQuickItem* child : contentItem->childItems()) {
        if (child->inherits(overlayClass))
            watchOverlay(child);
    }
}

}  // namespace

void watch(QQuickWindow* window)
{
    if (!window)
        return;
    QQuickItem* content = window->contentItem();
    if (content->property(watchedFlag).toBool())
        return;
    content->setProperty(watchedFlag, true);
    // The overlay is made with the window's first popup. It joins the content while it is still
    // being made (it does not yet know its own class), so it is looked for once that has ended.
    QObject::connect(content, &QQuickItem::childrenChanged, content,
                     [content] { QTimer::singleShot(0, content, [content] { findOverlay(content); }); });
    findOverlay(content);
}

bool apply(QQuickItem* popupItem)
{
    if (!descendant(popupItem, isFolderList))
        return false;
    const Theme& theme = Theme::shared();
    if (auto* palette = qvariant_cast<QObject*>(popupItem->property("palette")))
        palette->setProperty("highlightedText", theme.primaryText());
    if (QQuickItem* bar = descendant(popupItem, isBreadcrumbBar)) {
        if (auto* background = qvariant_cast<QQuickItem*>(bar->property("background")))
            background->setProperty("color", theme.cardBackground());
    }
    return true;
}

}  // namespace tanvo::FileDialogLook
