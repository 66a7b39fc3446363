#pragma once

// What the user answered in a save dialog of QtQuick.Dialogs. Qt 6.4's own (QML) file dialog,
// used where the desktop offers none, loses that answer: a name typed and confirmed with the
// button never reaches `selectedFile` (the button then opens the folder still marked in the list
// instead of saving), Return in the name field saves nothing and leaves a path without its "file:"
// scheme, and changing the folder empties `selectedFile`. This follows the dialog while it is
// open, hands each typed name to it as it is typed, saves on Return, and keeps the text of its
// file-name field as the user left it, so the view can hand the folder and that name to its view
// model (ExportSupport::savedFilePath puts them together). Main thread only.

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

class QQuickItem;

namespace tanvo {

class SaveDialogAnswer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The FileDialog to follow.
    Q_PROPERTY(QObject* dialog READ dialog WRITE setDialog NOTIFY dialogChanged)
    // The text of the dialog's file-name field while it is open, and as it was when it closed.
    Q_PROPERTY(QString typedName READ typedName NOTIFY typedNameChanged)

public:
    explicit SaveDialogAnswer(QObject* parent = nullptr);

    QObject* dialog() const { return m_dialog; }
    void setDialog(QObject* dialog);
    QString typedName() const { return m_typedName; }

signals:
    void dialogChanged();
    void typedNameChanged();

private slots:
    // The dialog's visibleChanged() and its field's textChanged() (both are reached by name:
    // the types are QtQuick.Dialogs' own).
    void dialogVisibilityChanged();
    void readField();
    // The field's accepted(): Return saves.
    void saveOnReturn();

private:
    void setTypedName(const QString& name);

    QPointer<QObject> m_dialog;
    QPointer<QQuickItem> m_field;
    QMetaObject::Connection m_fieldConnection;
    QMetaObject::Connection m_returnConnection;
    QString m_typedName;
};

}  // namespace tanvo
