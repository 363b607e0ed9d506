#pragma once
// The module's start and stop, and the work behind its exported entry points.
//
// States: loaded (start-up done: the application object, the shared windows and the
// data module exist; Database1 is closed), attached (after DBSync: Database1 works over
// the host's connection with the host's parameter list), released (after LibExit:
// nothing but unloading works). Unloading destroys the application object.
//
// An entry point called while another one is still running (from the host's code that a
// modal window's event loop ran) or while a statement of the module runs is refused with
// a std::runtime_error that says so: it would work over the busy connection and windows.
#include <QString>
#include <cstdint>

// What libauditoria_core.so exports to libauditoria.so.
#define AUDITORIA_CORE_API __attribute__((visibility("default")))

namespace host {

// Start-up, once per load: creates the module's application object (and a QApplication
// when the process has none), then, owned by it, the shared windows and the data
// module, and sets the module's date format. Throws when the module is already started.
void startUp();

// What the library runs when it is loaded: start-up, whose failure is kept (the entry
// points then report it) since nothing can be thrown to the loader.
AUDITORIA_CORE_API void load() noexcept;

// What the library runs when it is unloaded: destroys the application object with every
// window it still owns (and the QApplication it created).
AUDITORIA_CORE_API void unload() noexcept;

// Attaches the data module's database to the host's connection (`handle`: the address of
// an AuditoriaHostHandle), takes over the host's parameter rows and sets the language.
AUDITORIA_CORE_API void DBSync(std::uintptr_t handle);

// Creates a new stock audit window (owned by the application object, kept in
// F_RAuditoriaEstoque) and runs its Executa: modal, after the clock check, the window is
// destroyed before the call returns; not modal, it stays open on the event loop.
AUDITORIA_CORE_API void Ex_F_RAuditoriaEstoque(bool modal);

// Destroys the stock audit windows still open, the shared windows and the data module.
// A second call does nothing.
AUDITORIA_CORE_API void LibExit();

// The language of a parameter list's LANGUAGE value: 1 when missing, empty or not an integer.
int languageOf(const QString &value);

} // namespace host
