// A module whose DBSync fails before it reads anything (as a module that could not start
// would): what the host wrote for it is still in talvo.talvo_session when the call fails.
#include <auditoria/host_interface.h>
#include <stdexcept>

#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT void DBSync(uintptr_t, uintptr_t, uintptr_t)
{
    throw std::runtime_error("DBSync de teste falhou antes de ler as linhas");
}

EXPORT void LibExit() {}
