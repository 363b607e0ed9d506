#include "Application.h"
#include "DestroyedWindowWatch.h"
#include "Form.h"
#include "Guard.h"
#include "Messages.h"
#include "QtMessages.h"
#include "../i18n/StandardTexts.h"
#include <QApplication>
#include <platform/db/CancellableWork.h>
#include <stdexcept>

namespace ui {

namespace {

// QApplication keeps references to argc and argv for its whole life.
int s_argc = 1;
char s_argv0[] = "auditoria";
char *s_argv[] = {s_argv0, nullptr};

const char *kUnknownError = "Erro desconhecido.";

} // namespace

Application *Application::s_instance = nullptr;

Application::Application()
{
    if (s_instance)
        throw std::logic_error("the module's application object already exists");
    if (!QCoreApplication::instance()) {
        // Qt would end the process when no platform can be loaded.
        const auto unset = [](const char *name) { return qEnvironmentVariableIsEmpty(name); };
        if (unset("QT_QPA_PLATFORM") && unset("DISPLAY") && unset("WAYLAND_DISPLAY"))
            throw std::runtime_error("Sem tela gráfica: DISPLAY e WAYLAND_DISPLAY não estão definidos (sem tela, "
                                     "QT_QPA_PLATFORM=offscreen desenha as janelas fora da tela).");
        m_silence = std::make_unique<QtMessagesSilenced>();
        m_qapp = std::make_unique<QApplication>(s_argc, s_argv);
    } else if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        throw std::runtime_error(
            "O programa hospedeiro criou uma aplicação Qt sem janelas; o módulo precisa de QApplication.");
    }
    m_destroyedWindows = std::make_unique<DestroyedWindowWatch>();
    s_instance = this;
}

Application::~Application()
{
    if (!m_qapp && !QCoreApplication::instance()) {
        // The host destroyed its QApplication first: the windows went with it (Qt keeps
        // only their objects, which cannot be destroyed without it any more).
        m_windows.clear();
        (void)m_handle.release();
        (void)m_destroyedWindows.release();
    }
    releaseWindows();
    while (!m_components.isEmpty())
        delete m_components.takeLast().data();
    m_handle.reset();
    m_destroyedWindows.reset();
    s_instance = nullptr;
    m_qapp.reset();
    m_silence.reset();
}

QWidget *Application::handle()
{
    if (!m_handle) {
        m_handle = std::make_unique<QWidget>();
        m_handle->setObjectName(QStringLiteral("Application"));
        m_handle->setAttribute(Qt::WA_DontShowOnScreen);
        db::CancellableWork::markOwn(m_handle.get());
    }
    return m_handle.get();
}

bool Application::ownWindowActive()
{
    QWidget *w = QApplication::activePopupWidget();
    if (!w)
        w = QApplication::activeModalWidget();
    if (!w)
        w = QApplication::activeWindow();
    return w && db::CancellableWork::isOwn(w);
}

void Application::processMessages()
{
    QCoreApplication::processEvents();
}

void Application::adopt(QWidget *window)
{
    m_windows.removeAll(nullptr);
    if (window && !m_windows.contains(window))
        m_windows.append(window);
}

void Application::adoptComponent(QObject *component)
{
    m_components.removeAll(nullptr);
    if (component && !m_components.contains(component))
        m_components.append(component);
    db::CancellableWork::markOwn(component);
}

int Application::windowCount() const
{
    int n = 0;
    for (const auto &w : m_windows)
        n += w ? 1 : 0;
    return n;
}

void Application::releaseWindows()
{
    // Newest first, as their owners may hold the older ones.
    while (!m_windows.isEmpty()) {
        QPointer<QWidget> w = m_windows.takeLast();
        if (!w)
            continue;
        if (auto *form = qobject_cast<Form *>(w.data()))
            form->release();
        else
            delete w.data();
    }
}

void Application::runCreate(Form *form)
{
    form->create();
}

void Application::showDefaultError(const QString &message) noexcept
{
    try {
        error(QApplication::activeWindow(), i18n::standardText(i18n::StandardText::Error), message);
    } catch (...) {
        // Nothing is left to report a failure of the error box itself to.
    }
}

void Application::handleException(QObject *sender, std::exception_ptr error) noexcept
{
    try {
        std::rethrow_exception(error);
    } catch (const Abort &) {
        return;
    } catch (...) {
    }

    Application *app = s_instance;
    if (!app || !app->m_errorHandler) {
        showDefaultError(errorMessage(error));
        return;
    }
    // The handler gets a std::exception in any case.
    try {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception &e) {
            ErrorHandler handler = app->m_errorHandler;   // survives a handler replacing itself
            handler(sender, e);
        } catch (...) {
            ErrorHandler handler = app->m_errorHandler;
            handler(sender, std::runtime_error(kUnknownError));
        }
    } catch (...) {
        // The handler failed in turn (for instance it could not reach the database):
        // its own error goes to the plain box.
        showDefaultError(errorMessage(std::current_exception()));
    }
}

QString errorMessage(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QString::fromUtf8(kUnknownError);
    }
}

} // namespace ui
