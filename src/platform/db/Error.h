#pragma once
#include <QString>
#include <stdexcept>

namespace db {

// A database failure. what()/message() carry the database's own text, which the
// error window hands to the database's message translator unchanged.
class Error : public std::runtime_error {
public:
    explicit Error(const QString &message, const QString &sqlState = {})
        : std::runtime_error(message.toStdString()), m_message(message), m_sqlState(sqlState) {}
    const QString &message() const { return m_message; }
    // Five-character SQLSTATE where the engine gives one (PostgreSQL); empty otherwise.
    const QString &sqlState() const { return m_sqlState; }

private:
    QString m_message;
    QString m_sqlState;
};

} // namespace db
