/*
 * Loads the audit library at run time, looks its entry points up by name and forwards calls
 * through the stored pointers. Construction throws unless DBSync and LibExit are found, but the
 * report's pointer may stay null, so exportsStockAudit() must be asked first. After close() the
 * pointers are null and no entry point may be called.
 */
#include "ModuleLibrary.h"

#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>

namespace host_program {

namespace {

std::string loaderError()
{
    const char *message = dlerror();
    return message ? message : "erro desconhecido do carregador";
}

template <class Fn>
Fn entryPoint(void *library, const char *name)
{
    return reinterpret_cast<Fn>(dlsym(library, name));
}

} // namespace

ModuleLibrary::ModuleLibrary(const std::string &path)
{
    m_library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_library) throw std::runtime_error("não foi possível carregar a biblioteca: " + loaderError());
    m_dbSync = entryPoint<AuditoriaDBSyncFn>(m_library, AUDITORIA_DBSYNC);
    m_exFRAuditoriaEstoque = entryPoint<AuditoriaExFRAuditoriaEstoqueFn>(m_library, AUDITORIA_EX_F_RAUDITORIAESTOQUE);
    m_libExit = entryPoint<AuditoriaLibExitFn>(m_library, AUDITORIA_LIBEXIT);
    if (!m_dbSync || !m_libExit) {
        // A constructor that throws gets no destructor call, so the library must be unloaded here.
        dlclose(m_library);
        m_library = nullptr;
        throw std::runtime_error("a biblioteca " + path + " não exporta DBSync e LibExit");
    }
}

ModuleLibrary::~ModuleLibrary()
{
    if (m_library) dlclose(m_library);
}

void ModuleLibrary::dbSync(const AuditoriaHostHandle &handle)
{
    // The module receives the address as an integer; the caller's handle must outlive the call.
    m_dbSync(0, reinterpret_cast<uintptr_t>(&handle), 0);
}

void ModuleLibrary::exFRAuditoriaEstoque(bool modal)
{
    m_exFRAuditoriaEstoque(0, modal ? 1 : 0);
}

void ModuleLibrary::libExit()
{
    m_libExit();
}

void ModuleLibrary::close()
{
    // The members are cleared before dlclose, so the destructor does not unload a second time even
    // when this throws.
    void *library = m_library;
    m_library = nullptr;
    m_dbSync = nullptr;
    m_exFRAuditoriaEstoque = nullptr;
    m_libExit = nullptr;
    if (library && dlclose(library) != 0) throw std::runtime_error("não foi possível descarregar a biblioteca: " + loaderError());
}

std::string defaultLibraryPath()
{
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const auto beside = self.parent_path() / "libauditoria.so";
        if (std::filesystem::exists(beside, ec)) return beside.string();
    }
    return AUDITORIA_BUILD_LIBRARY;
}

} // namespace host_program
