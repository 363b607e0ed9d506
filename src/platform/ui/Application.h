#pragma once
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

class QApplication;
class QObject;

namespace ui {

class Form;
class DestroyedWindowWatch;
class QtMessagesSilenced;

// Receives every error that a handler of the module let through (see Guard.h).
// `sender` is the object whose handler failed (may be null).
using ErrorHandler = std::function<void(QObject *sender, const std::exception &error)>;

// The module's application object. It lives from the load of the library to its
// unload. It creates the QApplication only when the process has none (a host
// without Qt) and then also destroys it; it owns the windows handed to it and
// destroys them with itself; it routes unhandled errors to the installed handler.
class Application {
public:
    Application();
    ~Application();
    Application(const Application &) = delete;
    Application &operator=(const Application &) = delete;

    // The living application object; nullptr before the module has created it.
    static Application *instance() { return s_instance; }

    bool createdQApplication() const { return bool(m_qapp); }

    // The hidden top-level window of the module, created on the first call.
    QWidget *handle();
    bool hasHandle() const { return bool(m_handle); }

    // The application-wide error handler; replacing or clearing it is immediate.
    void setErrorHandler(ErrorHandler handler) { m_errorHandler = std::move(handler); }
    void clearErrorHandler() { m_errorHandler = nullptr; }
    bool hasErrorHandler() const { return bool(m_errorHandler); }

    // Whether the window the user works in now (a popup, the active modal window, the
    // active window) is one of the module's (db::CancellableWork::markOwn).
    static bool ownWindowActive();

    // Lets the application process the window messages waiting in the queue.
    static void processMessages();

    // Takes ownership of a window: it is destroyed with the application object unless
    // released earlier (Form::release or delete).
    void adopt(QWidget *window);
    int windowCount() const;
    // Destroys every owned window still alive.
    void releaseWindows();

    // Takes ownership of a non-visual component (a data module): it is destroyed with the
    // application object, after the windows, unless deleted earlier.
    void adoptComponent(QObject *component);

    // The form factory: builds a window, hands it to the application object and runs
    // its creation handler (after the most derived layout is complete).
    template <class T, class... Args>
    T *createForm(Args &&...args)
    {
        T *form = new T(std::forward<Args>(args)...);
        adopt(form);
        if constexpr (std::is_base_of_v<Form, T>)
            runCreate(form);
        return form;
    }

    // The error handling behind every guard: drops silent aborts, calls the installed
    // handler, or shows a plain error box when none is installed (or when the handler
    // itself fails). Works also before the application object exists.
    static void handleException(QObject *sender, std::exception_ptr error) noexcept;
    // The plain error box.
    static void showDefaultError(const QString &message) noexcept;

private:
    static void runCreate(Form *form);

    static Application *s_instance;
    // Only when the module created the QApplication (a host without Qt): every Qt
    // message in the process is then the module's.
    std::unique_ptr<QtMessagesSilenced> m_silence;
    std::unique_ptr<QApplication> m_qapp;
    std::unique_ptr<DestroyedWindowWatch> m_destroyedWindows;
    std::unique_ptr<QWidget> m_handle;
    QList<QPointer<QWidget>> m_windows;
    QList<QPointer<QObject>> m_components;
    ErrorHandler m_errorHandler;
};

// The text of an exception for a user: its what() (UTF-8), or a fixed text for
// exceptions that are not std::exception.
QString errorMessage(std::exception_ptr error);

} // namespace ui
