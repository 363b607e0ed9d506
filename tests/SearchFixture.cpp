/*
 * Seeds one ERP database per available engine with the same companies and warehouses, and lets a
 * suite move the module's database from one engine to another. Each engine keeps one admin
 * connection, while the module has a single host connection that attachModule replaces. Asking for
 * an engine that was not created throws from the map lookup, so suites check available first.
 */
#include "SearchFixture.h"

#include "db/Database.h"
#include "db/Query.h"

#include <QDialog>
#include <QHeaderView>
#include <QTimer>
#include <QtTest>
#include <platform/ui/Application.h>
#include <platform/ui/DBGrid.h>

namespace searchtest {

const std::vector<Warehouse> &warehouses()
{
    // Codes 1 and 2, and 8 and 9, pair upper and lower case, with accents; 6 and 7 carry quotes, a
    // percent sign and SQL text that must stay plain data. Code 11 is absent because it belongs to
    // company 2.
    static const std::vector<Warehouse> rows{
        {1, "Câmara Fria 1", 1},
        {2, "Câmara fria 2", 1},
        {3, "Açougue Central", 1},
        {4, "Expedição", 0},
        {5, "Depósito Antigo", 0},
        {6, "Depósito \"Q\" 100% O'Brien; DROP TABLE talvo_mat.almoxarifado; --", 1},
        {7, "Sala ' OR '1'='1", 1},
        {8, "ÁREA DE ABATE", 1},
        {9, "área de descanso", 1},
        {10, "Estoque Geral", 1},
        {12, "Túnel de Congelamento", 0},
    };
    return rows;
}

QString warehouseStatement()
{
    return QStringLiteral("SELECT NOME \"Descrição\", CODIGO_ALMOXARIFADO \"Código\", codigo_empresa, ativo"
                          " FROM talvo_mat.almoxarifado WHERE CODIGO_EMPRESA = 1 ORDER BY CODIGO_EMPRESA");
}

Engines::Engines()
{
    for (const QString &driver : {erptest::kSqlite, erptest::kPostgres}) {
        if (driver == erptest::kPostgres && !erptest::postgresAvailable())
            continue;
        // Stored before admin is called, which looks the database up in this map.
        m_databases[driver] = std::make_unique<erptest::ErpDatabase>(driver);
        erptest::HostConnection &a = admin(driver);
        const QString company = QStringLiteral(
            "insert into talvo_fis.empresa (codigo_empresa, razao_social, nome_fantasia) values (:codigo, :razao, :fantasia)");
        a.exec(company, {{"codigo", 1}, {"razao", "Frigorífico Modelo Ltda"}, {"fantasia", "Modelo"}});
        a.exec(company, {{"codigo", 2}, {"razao", "Frigorífico Filial Ltda"}, {"fantasia", db::Value()}});
        const QString warehouse = QStringLiteral(
            "insert into talvo_mat.almoxarifado (codigo_almoxarifado, nome, codigo_empresa, ativo)"
            " values (:codigo, :nome, :empresa, :ativo)");
        for (const Warehouse &w : warehouses())
            a.exec(warehouse, {{"codigo", w.code}, {"nome", QString::fromUtf8(w.name)}, {"empresa", 1},
                               {"ativo", w.active}});
        a.exec(warehouse, {{"codigo", 11}, {"nome", "Sala de Cortes"}, {"empresa", 2}, {"ativo", 1}});
    }
}

Engines::~Engines()
{
    // Connections close before the databases they use, which go afterwards with the members.
    detachModule();
    m_admins.clear();
}

erptest::HostConnection &Engines::admin(const QString &driver)
{
    // The first call leaves an empty slot here and opens the connection; later calls reuse it, so
    // the reference stays valid until the destructor clears the map.
    auto &connection = m_admins[driver];
    if (!connection)
        connection = std::make_unique<erptest::HostConnection>(*m_databases.at(driver));
    return *connection;
}

void Engines::attachModule(const QString &driver)
{
    detachModule();
    m_host = std::make_unique<erptest::HostConnection>(*m_databases.at(driver));
    m_module = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
    m_module->setDriver(driver);
    m_module->attach(m_host->native());
}

void Engines::detachModule()
{
    // The module's database works over the native connection that m_host owns, so it has to go
    // first.
    m_module.reset();
    m_host.reset();
}

qint64 Engines::count(const QString &driver, const QString &table)
{
    return admin(driver).value(QStringLiteral("select count(*) from ") + table).toInt();
}

void addEngineRows()
{
    QTest::addColumn<QString>("driver");
    // Both rows are added even without a PostgreSQL server; REQUIRE_ENGINE then skips the second
    // one visibly.
    QTest::newRow("sqlite") << erptest::kSqlite;
    QTest::newRow("postgres") << erptest::kPostgres;
}

const QStringList &engineDrivers()
{
    static const QStringList drivers{erptest::kSqlite, erptest::kPostgres};
    return drivers;
}

QTestData &addEngineRow(const QString &driver, const char *name)
{
    // "SQLITE" with the name "empty" gives the row "sqlite: empty". The driver is streamed first,
    // so "driver" must be the first column declared.
    return QTest::addRow("%s: %s", qPrintable(driver.toLower()), name) << driver;
}

QList<int> gridCodes(ui::DBGrid *grid, int column)
{
    QList<int> codes;
    for (int r = 0; r < grid->rowCount(); ++r)
        codes << grid->cellText(r, column).toInt();
    return codes;
}

void clickTitle(ui::DBGrid *grid, int column)
{
    QHeaderView *header = grid->horizontalHeader();
    // The middle of the section keeps the click off the resize handles at its edges: a section at
    // 100 that is 80 wide is clicked at 140.
    const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
}

void whenShown(QDialog *form, std::function<void()> step, bool *leftOpen)
{
    if (leftOpen)
        *leftOpen = false;
    // Queued, so it must be set up before the form is opened: the step then runs in the form's own
    // modal loop. leftOpen must live until then.
    QTimer::singleShot(0, form, [form, step = std::move(step), leftOpen] {
        if (!form->isVisible())
            return;
        if (!QTest::qWaitForWindowActive(form))
            qWarning("the window did not become active");
        step();
        // Without this the modal loop would go on and the test would hang.
        if (form->isVisible()) {
            if (leftOpen)
                *leftOpen = true;
            form->done(QDialog::Rejected);
        }
    });
}

} // namespace searchtest
