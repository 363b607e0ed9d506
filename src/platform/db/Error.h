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
    // what to do (check the server and run again; for a connection of the host's, that the
    // host must connect again), then the server's text.
    static Error lostConnection(const QString &serverText, bool hostsConnection,
                                const QString &sqlState = QStringLiteral("08006"));
    // Of a lost connection: the server's (or the client library's) own text.
    const QString &serverText() const { return m_serverText; }

private:
    QString m_message;
    QString m_sqlState;
    bool m_connectionLost = false;
    QString m_serverText;
};

inline Error Error::lostConnection(const QString &serverText, bool hostsConnection, const QString &sqlState)
{
    QString message = QStringLiteral("A conexão com o banco de dados foi perdida.\n");
    message += hostsConnection
                   ? QStringLiteral("A conexão é do sistema que abriu este relatório: conecte o sistema de novo ao "
                                    "banco de dados (ou feche-o e abra-o outra vez) e execute o relatório de novo.")
                   : QStringLiteral("O servidor parou ou a rede caiu: verifique o servidor e execute de novo.");
    if (!serverText.trimmed().isEmpty())
        message += QStringLiteral("\n\nMensagem do servidor: ") + serverText.trimmed();
    Error e(message, sqlState);
    e.m_connectionLost = true;
    e.m_serverText = serverText.trimmed();
    return e;
}

} // namespace db
