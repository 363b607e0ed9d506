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
    // The connection is gone (the server closed it, stopped, or the network fell).
    bool connectionLost() const { return m_connectionLost; }

    // The failure of a statement whose connection is gone: said in Portuguese first, with
    // what to do (a connection of the program's own is opened again by the next run; a
    // connection of the host's must be opened again by the host), then the server's text.
    static Error lostConnection(const QString &serverText, bool hostsConnection);

private:
    QString m_message;
    QString m_sqlState;
    bool m_connectionLost = false;
};

inline Error Error::lostConnection(const QString &serverText, bool hostsConnection)
{
    QString message = QStringLiteral("A conexão com o banco de dados foi perdida.\n");
    message += hostsConnection
                   ? QStringLiteral("A conexão é do sistema que abriu este relatório: conecte o sistema de novo ao "
                                    "banco de dados (ou feche-o e abra-o outra vez) e execute o relatório de novo.")
                   : QStringLiteral("Execute o relatório de novo: a conexão é aberta outra vez.");
    if (!serverText.trimmed().isEmpty())
        message += QStringLiteral("\n\nMensagem do servidor: ") + serverText.trimmed();
    Error e(message, QStringLiteral("08006"));
    e.m_connectionLost = true;
    return e;
}

} // namespace db
