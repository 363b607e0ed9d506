// The entry points of libauditoria.so and its load and unload hooks. Only the entry
// points are exported. The module's code is in libauditoria_core.so, whose initializers
// have all run by the time the load hook starts the module.
#include "Library.h"

#include <auditoria/host_interface.h>
#include <cstdlib>
#include <type_traits>

#define AUDITORIA_EXPORT extern "C" __attribute__((visibility("default")))

AUDITORIA_EXPORT void DBSync(uintptr_t, uintptr_t handle, uintptr_t)
{
    host::DBSync(handle);
}

AUDITORIA_EXPORT void Ex_F_RAuditoriaEstoque(uintptr_t, uintptr_t modal)
{
    host::Ex_F_RAuditoriaEstoque((modal & 0xFFu) != 0);
}

AUDITORIA_EXPORT void LibExit()
{
    host::LibExit();
}

static_assert(std::is_same_v<decltype(&DBSync), AuditoriaDBSyncFn>);
static_assert(std::is_same_v<decltype(&Ex_F_RAuditoriaEstoque), AuditoriaExFRAuditoriaEstoqueFn>);
static_assert(std::is_same_v<decltype(&LibExit), AuditoriaLibExitFn>);

namespace {

// Set by an exit handler: the process is ending (exit() or a return from main) rather than
// the host unloading the library. Registered while the library loads, so that it runs
// before the unload hook at exit (exit handlers come before the libraries' own
// finalizers) and after it on dlclose (the library's exit handlers run after its
// destructors then).
bool g_processExiting = false;

void processExiting()
{
    g_processExiting = true;
}

__attribute__((constructor)) void libraryLoaded()
{
    host::load();
    std::atexit(processExiting);
}

// On dlclose the module is released while Qt and every library it uses still work. At
// process exit Qt's own globals are gone by now (and a Qt host's application object with
// them): nothing is destroyed then, the process ends as the host ended it.
__attribute__((destructor)) void libraryUnloaded()
{
    if (!g_processExiting)
        host::unload();
}

} // namespace
