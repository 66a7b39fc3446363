#pragma once

// The question asked at quit when changes could not be saved (a full disk): its reason for
// `UnsavedChangesWindow`, and the user's answer, given once.

#include <QObject>
#include <QQmlEngine>
#include <QString>

namespace tanvo {

class UnsavedChangesQuestion : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application at quit.")
    Q_PROPERTY(QString reason READ reason CONSTANT)

public:
    explicit UnsavedChangesQuestion(QString reason, QObject* parent = nullptr)
        : QObject(parent), m_reason(std::move(reason))
    {
    }

    QString reason() const { return m_reason; }
    // True: quit without the changes; false: keep running. Only the first answer counts.
    Q_INVOKABLE void answer(bool quit)
    {
        if (m_isAnswered)
            return;
        m_isAnswered = true;
        emit answered(quit);
    }

signals:
    void answered(bool quit);

private:
    QString m_reason;
    bool m_isAnswered = false;
};

}  // namespace tanvo
