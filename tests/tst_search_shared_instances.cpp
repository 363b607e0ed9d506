// The module's shared search dialogs and error window: created hidden by start-up, before
// the data module; destroyed by LibExit in the documented order, each reference emptied
// before its window goes; emptied also when the library is unloaded without LibExit.
#include "data/U_Datamodule_Library.h"
#include "host/Library.h"
#include "platform/ui/Application.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>
#include <search/C_PesquisaGlobal.h>
#include <search/C_PesquisaGlobal2.h>
#include <search/C_PesquisaGlobal5.h>
#include <errors/U_Erro.h>
#include <search/C_PesquisaGlobal5Report.h>

#include "ErpFixture.h"

class TstSearchSharedInstances : public QObject {
    Q_OBJECT

private slots:
    // The settings directory is a member, so it lasts as long as the tests that start the library.
    void initTestCase() { erptest::isolateDeploymentSettings(m_config.path()); }
    void init() { host::startUp(); }
    // Runs after the tests that have already ended the library as well, so LibExit() must bear
    // being called twice in a row.
    void cleanup()
    {
        host::LibExit();
        host::unload();
    }

    void startUpCreatesHiddenDialogs();
    void libExitDestroysInOrder();
    void unloadWithoutLibExitEmptiesReferences();

private:
    QTemporaryDir m_config;
};

void TstSearchSharedInstances::startUpCreatesHiddenDialogs()
{
    const QList<QWidget *> dialogs{F_PesquisaGlobal, F_PesquisaGlobal2, F_PesquisaGlobal5, F_PesquisaGlobal5Report};
    for (QWidget *dialog : dialogs) {
        QVERIFY(dialog);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Pesquisa "));
    }
    // The four dialogs and the error window.
    QCOMPARE(ui::Application::instance()->windowCount(), 5);
    QVERIFY(DataModule_Library);
    // Start-up creates the data module but does not open its connection.
    QVERIFY(!DataModule_Library->Database1.connected());
}

void TstSearchSharedInstances::libExitDestroysInOrder()
{
    // The addresses are copied now because LibExit() empties the references. Afterwards they are
    // only compared, never followed.
    const QList<QObject *> expected{F_PesquisaGlobal, F_PesquisaGlobal2, F_PesquisaGlobal5, F_PesquisaGlobal5Report,
                                    F_Erro, DataModule_Library};
    QList<QObject *> destroyed;
    QList<bool> referenceEmpty;
    // Reads the references anew at each call, so it shows their state at the moment an object is
    // destroyed.
    const auto references = [] {
        return QList<QObject *>{F_PesquisaGlobal, F_PesquisaGlobal2, F_PesquisaGlobal5, F_PesquisaGlobal5Report,
                                F_Erro, DataModule_Library};
    };
    for (QObject *o : expected)
        connect(o, &QObject::destroyed, this, [&, o] {
            destroyed << o;
            referenceEmpty << !references().contains(o);
        });

    host::LibExit();
    QCOMPARE(destroyed, expected);
    QCOMPARE(referenceEmpty, QList<bool>(6, true));
    QCOMPARE(ui::Application::instance()->windowCount(), 0);
}

void TstSearchSharedInstances::unloadWithoutLibExitEmptiesReferences()
{
    // A QPointer turns null when its object is deleted, so it proves that the window is gone and
    // not just that the reference was emptied.
    QPointer<TF_PesquisaGlobal5Report> report = F_PesquisaGlobal5Report;
    host::unload();
    QVERIFY(report.isNull());
    QCOMPARE(F_PesquisaGlobal, nullptr);
    QCOMPARE(F_PesquisaGlobal2, nullptr);
    QCOMPARE(F_PesquisaGlobal5, nullptr);
    QCOMPARE(F_PesquisaGlobal5Report, nullptr);
    QCOMPARE(F_Erro, nullptr);
    // Starts the library again so that cleanup() finds it running.
    host::startUp();
}

QTEST_MAIN(TstSearchSharedInstances)
#include "tst_search_shared_instances.moc"
