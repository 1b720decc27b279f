#pragma once

#include <QString>
#include <stdexcept>

// A save refused for a business reason: shown as a message, nothing written.
class SaveRefusal : public std::runtime_error {
public:
    explicit SaveRefusal(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};
