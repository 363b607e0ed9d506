#pragma once
#include <QObject>
#include <exception>
#include <type_traits>
#include <utility>

namespace ui {

// The silent abort: ends the current user action without any message. The guard
// drops it; the application's error handler never sees it.
class Abort : public std::exception {
public:
    const char *what() const noexcept override;
};

[[noreturn]] void silentAbort();

// Hands an exception that a guard caught to the application's error handling (the
// installed handler, or a plain message box when none is installed). Silent aborts
// are dropped. Never throws.
void handleException(QObject *sender, std::exception_ptr error) noexcept;

// How many exceptions the guards have caught so far (silent aborts included). Code
// that triggers other handlers synchronously (taking the focus away runs the exit
// handler of the control that had it) compares it before and after to learn whether
// one of them failed.
quint64 failureCount();

// Runs `fn`; an exception never leaves: it goes to handleException. Every handler
// the module connects to a signal or calls from an event runs through here, so that
// no exception crosses Qt's event loop. Returns true when `fn` completed.
template <class Fn>
bool guard(QObject *sender, Fn &&fn) noexcept
{
    try {
        std::forward<Fn>(fn)();
        return true;
    } catch (...) {
        handleException(sender, std::current_exception());
        return false;
    }
}

// QObject::connect with the slot run through guard(). `fn` may take the signal's
// arguments or none.
template <class Sender, class Signal, class Fn>
QMetaObject::Connection connect(Sender *sender, Signal signal, const QObject *context, Fn fn)
{
    return QObject::connect(sender, signal, context, [sender, fn = std::move(fn)](auto &&...args) mutable {
        guard(sender, [&] {
            if constexpr (std::is_invocable_v<Fn &, decltype(args)...>)
                fn(std::forward<decltype(args)>(args)...);
            else
                fn();
        });
    });
}

} // namespace ui
