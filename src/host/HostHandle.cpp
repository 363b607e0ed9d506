/*
 * Turns the address a host passes in into a driver name and a native connection pointer, and
 * throws a db::Error at the first check that fails. The checks run from the outside in: address,
 * mark, version, connection, then engine. The connection is neither opened nor closed here; its
 * pointer is passed on as it came.
 */
#include "HostHandle.h"

#include <auditoria/host_interface.h>
#include <libpq-fe.h>
#include <platform/db/Error.h>

namespace host {

HostConnection readHostHandle(std::uintptr_t handle)
{
    if (handle == 0)
        throw db::Error(QStringLiteral("Nenhum handle de banco de dados foi informado a DBSync."));
    const auto *h = reinterpret_cast<const AuditoriaHostHandle *>(handle);
    // The mark is compared before any other field is used, because the cast above accepts every
    // nonzero address.
    if (h->magic != AUDITORIA_HOST_HANDLE_MAGIC)
        throw db::Error(QStringLiteral("O valor informado a DBSync não é um handle de banco de dados do hospedeiro."));
    if (h->version != AUDITORIA_HOST_HANDLE_VERSION)
        throw db::Error(QStringLiteral("Versão %1 do handle de banco de dados não suportada (esperada: %2).")
                            .arg(h->version)
                            .arg(AUDITORIA_HOST_HANDLE_VERSION));
    if (!h->connection)
        throw db::Error(QStringLiteral("O handle de banco de dados do hospedeiro não tem conexão."));

    switch (h->driver) {
    case AUDITORIA_DRIVER_SQLITE:
        return {QStringLiteral("SQLITE"), h->connection};
    case AUDITORIA_DRIVER_POSTGRES: {
        auto *conn = static_cast<PGconn *>(h->connection);
        // The encoding is only asked of a connection that is up. A broken one passes through here
        // and is left for the attach to judge.
        if (PQstatus(conn) == CONNECTION_OK && QByteArray(pg_encoding_to_char(PQclientEncoding(conn))) != "UTF8")
            throw db::Error(QStringLiteral("A conexão PostgreSQL do hospedeiro usa a codificação %1; o módulo precisa de UTF8.")
                                .arg(QString::fromLatin1(pg_encoding_to_char(PQclientEncoding(conn)))));
        return {QStringLiteral("POSTGRES"), h->connection};
    }
    default:
        throw db::Error(QStringLiteral("Tipo de banco de dados %1 desconhecido no handle do hospedeiro.").arg(h->driver));
    }
}

} // namespace host
