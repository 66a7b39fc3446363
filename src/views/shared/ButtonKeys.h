#pragma once

// The keys of a push button beyond Space, the only key Qt Quick's buttons answer.
//
// Return and Enter click the focused button at once, as Space does (the button goes down and
// comes up, so a checkable one toggles), whatever kind of button it is; a held key clicks once.
// `install` sets this up for the whole application.
//
// A dialog's default button also clicks on a Return or Enter pressed anywhere in its dialog that
// nothing there used: from a single-line field (which leaves Return to the items around it) or
// from the dialog's background. A multi-line field keeps Return for a new line, and a control
// that acts on Return itself (another focused button, a list that opens its row) keeps it too,
// since the key reaches the default button only when it went unused through every item from
// the focused one up. The dialog is the popup that holds the button, or the window when no
// popup does; the default button of a page does not act while the focus is in a popup over it,
// nor while it is hidden or disabled.
//
//   AbstractButton {
//       id: button
//       ButtonKeys { defaultButton: button }
//   }
//
// ThemedButton carries one (its `isDefault`). Main thread.

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace tanvo {

class ButtonKeys : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // The default button (an AbstractButton) of the dialog it lies in; none: no default here.
    Q_PROPERTY(QQuickItem* defaultButton READ defaultButton WRITE setDefaultButton NOTIFY defaultButtonChanged)

public:
    explicit ButtonKeys(QObject* parent = nullptr);

    // Return and Enter click the focused button, in every window of the application; once per
    // process.
    static void install();

    QQuickItem* defaultButton() const { return m_button; }
    void setDefaultButton(QQuickItem* button);

    // Clicks `button` as Space does; whether it was shown and enabled to be clicked.
    static bool click(QQuickItem* button);
    // The popup item of the innermost popup that holds `item`, or none.
    static QQuickItem* popupHolding(const QQuickItem* item);

signals:
    void defaultButtonChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Watches the root of the button's dialog (its popup's item, or its window's root), where a
    // key that nothing in the dialog used ends up.
    void watchDialog();

    QPointer<QQuickItem> m_button;
    QPointer<QQuickItem> m_dialogRoot;
    QMetaObject::Connection m_windowWatch;
    QMetaObject::Connection m_parentWatch;
};

}  // namespace tanvo
