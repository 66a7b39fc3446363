/*
 * Searches an item tree for the first text field that can be typed in, and moves the active focus
 * there.
 */
#include "views/shared/FirstField.h"

#include <QQuickItem>

#include <QStack>

namespace tanvo {

namespace {

bool isEditableText(const QQuickItem& item)
{
    if (!item.inherits("QQuickTextInput") && !item.inherits("QQuickTextEdit"))
        return false;
    return !item.property("readOnly").toBool();
}

}  // namespace

QQuickItem* FirstField::find(QQuickItem* root)
{
    // An explicit stack: a deep sheet must not cost a frame per level.
    QStack<QQuickItem*> pending;
    if (root)
        pending.push(root);
    while (!pending.isEmpty()) {
        QQuickItem* item = pending.pop();
        // Drops the item's whole subtree too, since its children are never pushed.
        if (!item->isVisible() || !item->isEnabled())
            continue;
        if (isEditableText(*item))
            return item;
        const QList<QQuickItem*> children = item->childItems();
        // Pushed last to first, because the stack pops the newest: for children A and B, A and
        // everything below it are searched before B.
        for (auto child = children.crbegin(); child != children.crend(); ++child)
            pending.push(*child);
    }
    return nullptr;
}

bool FirstField::focus(QQuickItem* root)
{
    QQuickItem* field = find(root);
    if (!field)
        return false;
    field->forceActiveFocus(Qt::PopupFocusReason);
    return true;
}

}  // namespace tanvo
