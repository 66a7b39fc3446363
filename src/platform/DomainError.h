#pragma once

#include <QString>

#include <exception>
#include <string>

namespace tanvo {

// The error of a lower layer: a component domain ("CaptureEngine"), a code and a user-facing
// description ("No microphone input available"). Services map these to their own error texts.
class DomainError : public std::exception {
public:
    DomainError(QString domain, int code, QString description)
        : m_domain(std::move(domain)), m_code(code), m_description(std::move(description)),
          m_what(m_description.toStdString())
    {
    }

    const QString& domain() const { return m_domain; }
    int code() const { return m_code; }
    const QString& description() const { return m_description; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    QString m_domain;
    int m_code;
    QString m_description;
    std::string m_what;
};

// The user-facing text of any error: a DomainError's description, else what() as UTF-8.
inline QString errorDescription(const std::exception& error)
{
    if (const auto* domain = dynamic_cast<const DomainError*>(&error))
        return domain->description();
    return QString::fromUtf8(error.what());
}

}  // namespace tanvo
