#pragma once
// The database handle that DBSync receives from the host (an AuditoriaHostHandle, see
// include/auditoria/host_interface.h), read and checked.
#include <QString>
#include <cstdint>

namespace host {

struct HostConnection {
    QString driver;            // "SQLITE" or "POSTGRES", as the module's database names it
    void *connection = nullptr;
};

// Reads the handle at address `handle`. Throws db::Error when it is no handle of this
// interface (null, wrong mark or version, unknown engine, no connection) or when a
// PostgreSQL connection does not speak UTF-8 (the module's texts would be garbled).
// Whether the connection itself is usable is checked when the database attaches it.
HostConnection readHostHandle(std::uintptr_t handle);

} // namespace host
