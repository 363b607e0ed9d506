// The entry points of libauditoria.so and its load and unload hooks. Only the entry
// points are exported. The module's code is in libauditoria_core.so, whose initializers
// have all run by the time the load hook starts the module.
#include "Library.h"

#include <auditoria/host_interface.h>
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

__attribute__((constructor)) void libraryLoaded()
{
    host::load();
}

__attribute__((destructor)) void libraryUnloaded()
{
    host::unload();
}

} // namespace
