#include "views/shared/SaveDialogAnswer.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

namespace tanvo {

namespace {

// The visible item named `name` in the window (the dialog's popup lives in its overlay).
QQuickItem* visibleItemNamed(QQuickItem* root, const QString& name)
{
    if (!root || !root->isVisible())
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = visibleItemNamed(child, name))
            return found;
    }
    return nullptr;
}

}  // namespace

SaveDialogAnswer::SaveDialogAnswer(QObject* parent) : QObject(parent) {}

void SaveDialogAnswer::setDialog(QObject* dialog)
{
    if (dialog == m_dialog)
        return;
    if (m_dialog)
        disconnect(m_dialog, nullptr, this, nullptr);
    m_dialog = dialog;
    if (m_dialog && m_dialog->metaObject()->indexOfSignal("visibleChanged()") >= 0)
        connect(m_dialog, SIGNAL(visibleChanged()), this, SLOT(dialogVisibilityChanged()));
    emit dialogChanged();
}

void SaveDialogAnswer::dialogVisibilityChanged()
{
    if (!m_dialog || !m_dialog->property("visible").toBool())
        return;  // closed: the name stays as the user left it
    setTypedName(QString());
    // The dialog's own items are made when it opens, after this signal.
    QTimer::singleShot(0, this, &SaveDialogAnswer::readField);
}

void SaveDialogAnswer::readField()
{
    if (!m_dialog)
        return;
    auto* window = qobject_cast<QQuickWindow*>(m_dialog->property("parentWindow").value<QObject*>());
    QQuickItem* field = window ? visibleItemNamed(window->contentItem(), QStringLiteral("fileNameTextField")) : nullptr;
    if (field != m_field) {
        QObject::disconnect(m_fieldConnection);
        QObject::disconnect(m_returnConnection);
        m_field = field;
        if (m_field) {
            m_fieldConnection = connect(m_field, SIGNAL(textChanged()), this, SLOT(readField()));
            m_returnConnection = connect(m_field, SIGNAL(accepted()), this, SLOT(saveOnReturn()));
        }
    }
    if (!m_field)
        return;
    setTypedName(m_field->property("text").toString());
    // The dialog takes a typed name only when its field finishes editing, which a click on its
    // button does not do here (buttons take no focus from a click): so its button would open
    // the folder still marked in its list instead of saving. Each keystroke finishes the edit.
    if (m_field->hasActiveFocus())
        QMetaObject::invokeMethod(m_field, "editingFinished");
}

void SaveDialogAnswer::saveOnReturn()
{
    // Return in the name field saves, as in any save dialog (the dialog itself only takes the
    // name then).
    if (m_dialog && !m_typedName.trimmed().isEmpty())
        QMetaObject::invokeMethod(m_dialog, "accept", Qt::QueuedConnection);
}

void SaveDialogAnswer::setTypedName(const QString& name)
{
    if (name == m_typedName)
        return;
    m_typedName = name;
    emit typedNameChanged();
}

}  // namespace tanvo
