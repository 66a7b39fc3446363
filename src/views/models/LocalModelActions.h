#pragma once

#include "views/models/ModelServices.h"

#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <qcoro/qcorotask.h>

namespace tanvo {

struct LMModel;

// What the rows of on-device models do: download a catalogue model (with the runtime's progress,
// and a cancel), load it, delete its files, and record the model in use. The model manager, the
// AI settings tab and the onboarding's model step each hold one; they differ only in when the
// choice is recorded (`selection`).
//
// A download or load runs on as a task of its own: closing the view that started it neither
// stops it nor skips its last steps. Failures are written to standard output only; the rows show
// the runtime's state.
class LocalModelActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Selection selection READ selection WRITE setSelection NOTIFY selectionChanged)

public:
    enum class Selection {
        // The model manager: a finished download records nothing; a load records the model
        // ("selectedModelID") once it has loaded, then empties the cloud default model.
        afterLoad,
        // The AI settings tab: a finished download records the model and empties the cloud
        // default; a load records the model before it starts and empties the cloud default once
        // it has loaded.
        afterDownloadOrLoad,
    };
    Q_ENUM(Selection)

    static inline const QString selectedModelKey = QStringLiteral("selectedModelID");

    explicit LocalModelActions(QObject* parent = nullptr);
    explicit LocalModelActions(ModelServices services, QObject* parent = nullptr);

    Selection selection() const { return m_selection; }
    void setSelection(Selection selection);

    // Downloads (when needed) and loads the catalogue model; true when it loaded.
    QCoro::Task<bool> download(QString modelID);
    // Loads a downloaded catalogue model; true when it loaded.
    QCoro::Task<bool> load(QString modelID);

    // The same, started without waiting (the buttons of the rows).
    Q_INVOKABLE void startDownload(const QString& modelID);
    Q_INVOKABLE void startLoad(const QString& modelID);
    // Stops the running download or load.
    Q_INVOKABLE void cancel();
    // Deletes the model's downloaded files (not the model in memory, not the choice); true when
    // a folder was removed. The rows are read again either way.
    Q_INVOKABLE bool deleteModel(const QString& modelID);

signals:
    void selectionChanged();
    void modelDeleted(const QString& modelID);
    // A started download or load ended (only while this object lives).
    void finished(const QString& modelID, bool loaded);

private:
    ModelServices m_services;
    Selection m_selection = Selection::afterLoad;
};

}  // namespace tanvo
