#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace tanvo {

class DataController;

// The erase-everything sheet: what goes and what stays, the option to remove the downloaded model
// files too, the typed confirmation ("erase", any case, blanks around it allowed), the erase, and
// afterwards exactly what it removed. "Done" closes the sheet; it never erases a second time.
class EraseEverythingSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString typedConfirmation READ typedConfirmation WRITE setTypedConfirmation NOTIFY stateChanged)
    Q_PROPERTY(bool includingModelFiles READ includingModelFiles WRITE setIncludingModelFiles NOTIFY stateChanged)
    Q_PROPERTY(bool isErasing READ isErasing NOTIFY stateChanged)
    Q_PROPERTY(bool didFinish READ didFinish NOTIFY stateChanged)
    Q_PROPERTY(bool canErase READ canErase NOTIFY stateChanged)
    Q_PROPERTY(QStringList deletedItems READ deletedItems CONSTANT)
    Q_PROPERTY(QStringList preservedItems READ preservedItems NOTIFY stateChanged)
    Q_PROPERTY(QString primaryButtonText READ primaryButtonText NOTIFY stateChanged)
    Q_PROPERTY(bool isPrimaryEnabled READ isPrimaryEnabled NOTIFY stateChanged)
    Q_PROPERTY(QString progressText READ progressText NOTIFY progressTextChanged)
    Q_PROPERTY(QString completionText READ completionText NOTIFY stateChanged)
    Q_PROPERTY(QStringList removedItems READ removedItems NOTIFY stateChanged)
    Q_PROPERTY(QString removedSummary READ removedSummary NOTIFY stateChanged)
    Q_PROPERTY(bool isComplete READ isComplete NOTIFY stateChanged)

public:
    static inline const QString confirmationWord = QStringLiteral("erase");

    explicit EraseEverythingSheetModel(QObject* parent = nullptr);
    explicit EraseEverythingSheetModel(DataController& store, QObject* parent = nullptr);

    const QString& typedConfirmation() const { return m_typed; }
    void setTypedConfirmation(const QString& text);
    bool includingModelFiles() const { return m_includingModelFiles; }
    void setIncludingModelFiles(bool value);
    bool isErasing() const { return m_isErasing; }
    bool didFinish() const { return m_didFinish; }
    bool canErase() const;
    QStringList deletedItems() const;
    QStringList preservedItems() const;
    QString primaryButtonText() const;
    bool isPrimaryEnabled() const { return canErase() || m_didFinish; }
    QString progressText() const;
    QString completionText() const;
    // What the erase removed, one line each ("12 meetings", "the voice profile").
    QStringList removedItems() const { return m_removed; }
    bool isComplete() const { return m_failures.isEmpty(); }
    // "Removed: 12 meetings, 3 notes, the voice profile." once the erase has finished.
    QString removedSummary() const;

    QCoro::Task<void> erase();
    // The field's Return and the main button: erases when the word was typed; once done, closes.
    Q_INVOKABLE void primaryAction();
    Q_INVOKABLE void submitConfirmation();
    Q_INVOKABLE void cancel();

signals:
    void stateChanged();
    void progressTextChanged();
    void closeRequested();

private:
    DataController& m_store;
    QString m_typed;
    bool m_includingModelFiles = false;
    bool m_isErasing = false;
    bool m_didFinish = false;
    QStringList m_removed;
    QStringList m_failures;
};

}  // namespace tanvo
