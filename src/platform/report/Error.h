#pragma once
#include <QString>
#include <stdexcept>

namespace report {

// A failure of the report engine (unknown field, unwritable file, no printer).
// The message is a Portuguese text meant for the user.
class Error : public std::runtime_error {
public:
    explicit Error(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

} // namespace report
