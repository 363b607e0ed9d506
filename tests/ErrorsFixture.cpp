/*
 * Runs the module inside the test process through its host entry points, raises failures from a
 * real button click and answers the modal windows that follow. A Module must exist before attach
 * is called. withModals depends on the trigger's nested event loop: its timer fires there while
 * the trigger is still blocked.
 */
#include "ErrorsFixture.h"

#include "host/Library.h"
#include "platform/ui/SpeedButton.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QTimer>
#include <platform/db/CancellableWork.h>
#include <QtTest>
#include <cstdint>

namespace errtest {

Module::Module()
{
    host::startUp();
}

Module::~Module()
{
    host::LibExit();
    host::unload();
}

void Module::attach(const erptest::HostConnection &host)
{
    const AuditoriaHostHandle handle = host.handle();
    host::DBSync(reinterpret_cast<std::uintptr_t>(&handle));
}

void becomeErpUser(erptest::HostConnection &host)
{
    if (host.driver() != kPostgres)
        return;
    // CREATE ROLE has no IF NOT EXISTS, and roles belong to the whole server, so a session on
    // another database can create it between the check and the CREATE; the inner handler absorbs
    // that.
    host.exec(QStringLiteral("DO $$ BEGIN"
                             "  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'auditor') THEN"
                             "    BEGIN CREATE ROLE auditor NOLOGIN;"
                             "    EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; END;"
                             "  END IF;"
                             " END $$"));
    host.exec(QStringLiteral("GRANT talvo_user TO auditor"));
    // The grant has to come first, while the session still has its original rights. SET ROLE comes
    // last because changing the session authorization resets the role.
    host.exec(QStringLiteral("set session authorization auditor"));
    host.exec(QStringLiteral("set role talvo_user"));
}

void clickRaising(const std::function<void()> &work)
{
    QWidget window;
    auto *button = new ui::SpeedButton(&window, QStringLiteral("B_Executa"));
    button->setText(QStringLiteral("&Executa"));
    button->resize(80, 26);
    button->OnClick = [&](QObject *) { work(); };
    window.show();
    QTest::mouseClick(button, Qt::LeftButton);
}

int withModals(const std::function<void()> &trigger, const std::function<void(QWidget *)> &onModal)
{
    int showings = 0;
    QList<QPointer<QWidget>> onScreen;   // handled and not yet closed (modals may nest)
    QTimer poll;
    db::CancellableWork::markOwn(&poll);   // stands in for the user at the module's windows
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        onScreen.removeIf([](const QPointer<QWidget> &w) { return !w || !w->isVisible(); });
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || onScreen.contains(modal))
            return;
        // Recorded before the handler is queued, so that later ticks skip it: a window up for 50
        // ms meets about ten ticks and counts once.
        onScreen.append(modal);
        ++showings;
        // Handled outside this slot: a timer does not fire again while its slot runs,
        // and the handler may open a modal window of its own.
        const QPointer<QWidget> shown = modal;
        QTimer::singleShot(0, &poll, [&, shown] {
            if (!shown)
                return;
            onModal(shown);
            if (shown && !shown->isVisible())
                onScreen.removeAll(shown);   // closed: showing it again counts again
        });
    });
    // Returning destroys poll, which also drops handlers still queued with it as context, so none
    // runs after these locals are gone.
    poll.start();
    trigger();
    return showings;
}

QString contabilizaDocumentoSql(const QString &driver)
{
    // SQLite has no stored procedures, so there the routine is a function reached through a
    // select.
    return driver == kSqlite
               ? QStringLiteral("select talvo_fis_pkg_contabilizacao_contabiliza_documento(:empresa, :chave, :especie,"
                                " :documento, :descricao) from dual")
               : QStringLiteral("call talvo_fis.pkg_contabilizacao_contabiliza_documento(:empresa, :chave, :especie,"
                                " :documento, :descricao)");
}

} // namespace errtest
