#pragma once
#include <QString>
#include <stdexcept>

namespace io {

// An output that could not be written. The message is a Portuguese text for the user,
// naming the file and, where there is one, the system's reason.
class Error : public std::runtime_error {
public:
    explicit Error(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

} // namespace io
