#pragma once
// libauditoria.so loaded with dlopen, and its entry points found by name.
#include <auditoria/host_interface.h>
#include <string>

namespace host_program {

class ModuleLibrary {
public:
    // Loads the library (its start-up runs now). Throws std::runtime_error with the
    // loader's message; DBSync and LibExit must be exported.
    explicit ModuleLibrary(const std::string &path);
    // Unloads the library if close() has not.
    ~ModuleLibrary();
    ModuleLibrary(const ModuleLibrary &) = delete;
    ModuleLibrary &operator=(const ModuleLibrary &) = delete;

    // The entry points; failures arrive as exceptions derived from std::exception.
    void dbSync(const AuditoriaHostHandle &handle);
    bool exportsStockAudit() const { return m_exFRAuditoriaEstoque != nullptr; }
    void exFRAuditoriaEstoque(bool modal);
    void libExit();

    // Unloads the library; throws std::runtime_error with the loader's message.
    void close();

private:
    void *m_library = nullptr;
    AuditoriaDBSyncFn m_dbSync = nullptr;
    AuditoriaExFRAuditoriaEstoqueFn m_exFRAuditoriaEstoque = nullptr;
    AuditoriaLibExitFn m_libExit = nullptr;
};

// The library a host loads by default: libauditoria.so in the folder of this program,
// or, when there is none, the one of the build tree.
std::string defaultLibraryPath();

} // namespace host_program
