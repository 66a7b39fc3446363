#pragma once

// The logic of the application's save panel (SavePanel.qml), the window in which an export asks
// where to write its file: the folder shown and its contents (read off the main thread), the
// name field, typed names and paths ("typed.txt", "Reports/typed", "/some/folder/typed.txt",
// "~/notes"), moving between folders without losing the name, making a new folder, and the
// messages that say why nothing was saved. Main thread only.

#include "views/shared/KeyedRowsModel.h"

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QUrl>
#include <QVariantList>

namespace tanvo {

class SavePanelModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The folder shown, as a path and as a local file address.
    Q_PROPERTY(QString folder READ folder NOTIFY folderChanged)
    Q_PROPERTY(QUrl folderUrl READ folderUrl WRITE setFolderUrl NOTIFY folderChanged)
    // {"name", "path"} from the root down to the folder shown.
    Q_PROPERTY(QVariantList crumbs READ crumbs NOTIFY folderChanged)
    Q_PROPERTY(bool canGoUp READ canGoUp NOTIFY folderChanged)
    // The text of the name field: a file name, or a path relative to the folder or absolute.
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    // The extension every saved file gets ("md"); empty for any.
    Q_PROPERTY(QString extension READ extension WRITE setExtension NOTIFY extensionChanged)
    // Rows: "path" (the key), "name", "isFolder", "isEnabled" (a folder, or a file of the
    // extension), "symbol". Folders first, then files, each in the desktop's order of names.
    Q_PROPERTY(tanvo::KeyedRowsModel* entries READ entries CONSTANT)
    Q_PROPERTY(bool isListing READ isListing NOTIFY entriesChanged)
    // Why the last Save, New Folder or listing did nothing; empty otherwise.
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    // Asked before a file that is there is replaced ("“a.md” already exists. …"); empty otherwise.
    Q_PROPERTY(QString replaceQuestion READ replaceQuestion NOTIFY replaceQuestionChanged)
    // What the panel asks by default: "Save " and the proposed file name.
    Q_PROPERTY(QString proposedMessage READ proposedMessage NOTIFY proposedMessageChanged)
    // The file to write, set when Save succeeded.
    Q_PROPERTY(QUrl chosenFile READ chosenFile NOTIFY chosenFileChanged)

public:
    // Where a typed name leads, from the folder shown.
    struct Target {
        enum class Kind {
            file,     // `path` is the file to write
            folder,   // `path` is a folder to open instead (a typed folder name or path)
            refused,  // nothing is saved; `message` says why
        };
        Kind kind = Kind::refused;
        QString path;
        QString message;
        // A file whose folder is not there yet: Save makes it first.
        bool needsFolder = false;
        // A file that is there already (or a symbolic link, also one to nothing): Save asks
        // before replacing it.
        bool exists = false;
        // Where a symbolic link at `path` points; empty when no link is there. The export then
        // replaces the link itself, and the question says so.
        QString linkTarget;
    };
    // `typed` trimmed of white space; "~" stands for the home folder; a relative name or path is
    // taken in `folder`; `extension` (when given) is added to a file name not already ending in
    // it. Touches no file.
    static Target resolve(const QString& folder, const QString& typed, const QString& extension);

    explicit SavePanelModel(QObject* parent = nullptr);

    QString folder() const { return m_folder; }
    QUrl folderUrl() const { return QUrl::fromLocalFile(m_folder); }
    void setFolderUrl(const QUrl& url);
    QVariantList crumbs() const;
    bool canGoUp() const;
    QString name() const { return m_name; }
    void setName(const QString& name);
    QString extension() const { return m_extension; }
    void setExtension(const QString& extension);
    KeyedRowsModel* entries() { return &m_entries; }
    bool isListing() const { return m_listing > 0; }
    QString message() const { return m_message; }
    QString replaceQuestion() const { return m_replaceQuestion; }
    QUrl chosenFile() const { return m_chosenFile; }
    QString proposedMessage() const { return m_proposedMessage; }

    // A new question: the proposed file's folder (the home folder when it is not there) and
    // its name in the field; no message, no chosen file.
    Q_INVOKABLE void start(const QUrl& proposedFile);
    // Shows another folder; the name field keeps its text.
    Q_INVOKABLE void goTo(const QString& path);
    Q_INVOKABLE void goUp();
    Q_INVOKABLE void goHome();
    // A click on a row: a file of the extension gives its name to the field; a folder only
    // shows as chosen (the field keeps the name).
    Q_INVOKABLE void choose(int row);
    // A double click: a folder opens; a file of the extension is saved over (after asking).
    // True when that chose the file.
    Q_INVOKABLE bool open(int row);
    // Makes a folder of that name in the folder shown and shows it. False, with the reason in
    // `message`, when it cannot be made.
    Q_INVOKABLE bool createFolder(const QString& name);
    // The Save button and Return: true, with `chosenFile` set (its folder made when missing),
    // when the panel can close; false when it opened a folder, asks before replacing, or
    // refused with the reason in `message`.
    Q_INVOKABLE bool save();
    Q_INVOKABLE bool confirmReplace();
    Q_INVOKABLE void cancelReplace();

signals:
    void folderChanged();
    void nameChanged();
    void extensionChanged();
    void entriesChanged();
    void messageChanged();
    void replaceQuestionChanged();
    void chosenFileChanged();
    void proposedMessageChanged();

private:
    bool saveTo(const Target& target, bool replaceConfirmed);
    void list();
    void setMessage(const QString& message);
    void setReplaceQuestion(const QString& question);

    QString m_folder;
    QString m_name;
    // The file name the field goes back to after a typed folder opened: the proposed one, or
    // the last file chosen in the list.
    QString m_fileName;
    QString m_extension;
    QString m_message;
    QString m_replaceQuestion;
    QUrl m_chosenFile;
    QString m_proposedMessage;
    KeyedRowsModel m_entries;
    // Listings still running, and which one is the latest (an older one's rows are dropped).
    int m_listing = 0;
    quint64 m_listGeneration = 0;
};

}  // namespace tanvo
