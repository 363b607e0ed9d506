// The common database routines over a host's connection to a SQLite folder and to a
// PostgreSQL database.
#include "ErpFixture.h"

#include "data/U_TALVO.h"
#include "db/Database.h"
#include "db/Error.h"
#include "db/Query.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <map>
#include <memory>

using erptest::kPostgres;
using erptest::kSqlite;

// Lets addColumn and QFETCH carry db::Value through the data tables; the declaration has to stand
// before the first use of the type as a column.
Q_DECLARE_METATYPE(db::Value)

namespace {

// A 3 x 2 picture with known pixels, as a Windows bitmap file image.
QImage sampleLogo()
{
    // Pixel (2, 1) is the bottom right corner and the only one that differs from the fill, so a
    // flipped or shifted picture fails the comparison in logotipoEmpresa().
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(QColor(10, 120, 200));
    image.setPixelColor(2, 1, QColor(250, 20, 30));
    return image;
}

QByteArray bmpBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// The explicit length keeps the zero bytes: read as a plain C string the constant would end after
// 8 of its 16 bytes. Company 3 stores it as a logo that starts like a PNG and holds no picture.
const QByteArray kPngSignature("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);

} // namespace

// Each data row runs between init(), which makes a new module database, and cleanup(). Most tests
// call attach() to put that database over a host connection, then call the routine under test,
// which takes no connection argument. The tests of an unreachable database set parameters instead
// of attaching.
class TstTalvo : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void nomeEmpresa_data();
    void nomeEmpresa();
    void nomeEmpresaOfZeroOrLessNeedsNoDatabase();
    void usuarioAtual_data() { addEngines(); }
    void usuarioAtual();
    void montaBuscaValor_data();
    void montaBuscaValor();
    void buscaValor_data();
    void buscaValor();
    void logotipoEmpresa_data();
    void logotipoEmpresa();
    void logotipoEmpresaSwallowsDatabaseErrors();
    void empresaAtual_data();
    void empresaAtual();
    void dataHoraServidor_data() { addEngines(); }
    void dataHoraServidor();

private:
    static void addEngines();
    // The module's database over a new host connection to `driver`'s database.
    erptest::HostConnection &attach(const QString &driver);

    // Used only to build a path below a folder that does not exist, for the tests that need a
    // failing connection.
    QTemporaryDir m_scratch;
    // One test database per engine, filled once and shared by the tests. PostgreSQL has no entry
    // when it is not available.
    std::map<QString, std::unique_ptr<erptest::ErpDatabase>> m_databases;
    // Declared before m_module so that it is destroyed after it: the module's database works over
    // this connection's native handle.
    std::unique_ptr<erptest::HostConnection> m_host;
    std::unique_ptr<db::Database> m_module;
};

// Has to be a macro, because QSKIP leaves the function it is written in. It goes before attach(),
// which finds no PostgreSQL entry in m_databases when that engine is missing.
#define REQUIRE_ENGINE(driver)                                                                                         \
    if ((driver) == kPostgres && !erptest::postgresAvailable())                                                        \
        QSKIP("AUDITORIA_PG_CONNINFO não definido");

void TstTalvo::initTestCase()
{
    for (const QString &driver : {kSqlite, kPostgres}) {
        if (driver == kPostgres && !erptest::postgresAvailable())
            continue;
        m_databases[driver] = std::make_unique<erptest::ErpDatabase>(driver);
        erptest::HostConnection admin(*m_databases[driver]);
        // Three companies cover the cases: 1 has every column and a real bitmap, 2 has a null
        // nome_fantasia and a null logotipo, 3 has bytes that are no bitmap. Code 99 must stay
        // unused, since the tests take it as the company that does not exist.
        const QString insert = QStringLiteral(
            "insert into talvo_fis.empresa (codigo_empresa, razao_social, nome_fantasia, uf, logotipo)"
            " values (:codigo, :razao, :fantasia, :uf, :logo)");
        admin.exec(insert, {{"codigo", 1}, {"razao", "Frigorífico São João Ltda"}, {"fantasia", "São João"},
                            {"uf", "SP"}, {"logo", bmpBytes(sampleLogo())}});
        admin.exec(insert, {{"codigo", 2}, {"razao", "acougue central"}, {"fantasia", db::Value()},
                            {"uf", "MG"}, {"logo", db::Value()}});
        admin.exec(insert, {{"codigo", 3}, {"razao", "Logo Quebrado SA"}, {"fantasia", "Quebrado"},
                            {"uf", "PR"}, {"logo", kPngSignature}});
    }
}

void TstTalvo::init()
{
    // A new object for each data row, so a driver or parameters set by one test cannot reach the
    // next.
    m_module = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
}

void TstTalvo::cleanup()
{
    // The module's database goes first, while the host connection it is attached to still exists.
    m_module.reset();
    m_host.reset();
}

void TstTalvo::addEngines()
{
    QTest::addColumn<QString>("driver");
    QTest::newRow("sqlite") << kSqlite;
    QTest::newRow("postgres") << kPostgres;
}

erptest::HostConnection &TstTalvo::attach(const QString &driver)
{
    // at() throws for an engine that initTestCase() left out. The driver is set before the native
    // handle is handed over, and the returned reference holds until cleanup() or the next
    // attach().
    m_host = std::make_unique<erptest::HostConnection>(*m_databases.at(driver));
    m_module->setDriver(driver);
    m_module->attach(m_host->native());
    return *m_host;
}

void TstTalvo::nomeEmpresa_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<double>("codigo");
    QTest::addColumn<QString>("nome");
    // 0.5 is above zero, so it goes to the database, matches no code and gives an empty name like
    // 99 does. The accented case shows that only the plain letters are raised: "São" becomes
    // "SãO".
    const struct {
        const char *name;
        double codigo;
        const char *nome;
    } cases[] = {
        {"-1: all", -1, "<Todas>"},
        {"0: all", 0, "<Todas>"},
        {"0.5 asks the database", 0.5, ""},
        {"accented letters stay lower case", 1, "FRIGORíFICO SãO JOãO LTDA"},
        {"plain letters", 2, "ACOUGUE CENTRAL"},
        {"no such company", 99, ""},
    };
    // Each case runs on both engines, six cases giving twelve rows.
    for (const QString &driver : {kSqlite, kPostgres})
        for (const auto &c : cases)
            QTest::addRow("%s: %s", qPrintable(driver.toLower()), c.name)
                << driver << c.codigo << QString::fromUtf8(c.nome);
}

void TstTalvo::nomeEmpresa()
{
    QFETCH(QString, driver);
    QFETCH(double, codigo);
    QFETCH(QString, nome);
    REQUIRE_ENGINE(driver);
    attach(driver);
    QCOMPARE(NomeEmpresa(codigo), nome);
}

void TstTalvo::nomeEmpresaOfZeroOrLessNeedsNoDatabase()
{
    // A database that cannot connect: the codes 0 and below never reach it.
    m_module->setParams({QStringLiteral("SERVER NAME=") + m_scratch.filePath(QStringLiteral("nao/existe"))});
    QCOMPARE(NomeEmpresa(0), QStringLiteral("<Todas>"));
    QCOMPARE(NomeEmpresa(-1), QStringLiteral("<Todas>"));
    // Proves that the connection really fails, without which the two comparisons above would show
    // nothing. It also fixes the limit at zero: a fraction above it is already looked up.
    QVERIFY_THROWS_EXCEPTION(db::Error, NomeEmpresa(0.5));
}

void TstTalvo::usuarioAtual()
{
    QFETCH(QString, driver);
    REQUIRE_ENGINE(driver);
    erptest::HostConnection &host = attach(driver);
    // The PostgreSQL login depends on the environment, so it is read over the same host connection
    // and raised to upper case, the form the routine must return. On SQLite the name is fixed.
    const QString expected = driver == kSqlite ? QStringLiteral("TALVO$ADMIN")
                                               : host.value(QStringLiteral("select session_user::text")).toText().toUpper();
    QCOMPARE(UsuarioAtual(), expected);
}

void TstTalvo::montaBuscaValor_data()
{
    QTest::addColumn<QString>("condicao");
    QTest::addColumn<db::Value>("valor");
    QTest::addColumn<QStringList>("linhas");
    QTest::addColumn<db::Value>("parametro");
    const QString first = QStringLiteral("SELECT nome FROM talvo_mat.almoxarifado WHERE codigo_almoxarifado = :1");
    // The key is expected as the text "12" although an integer goes in; the float 12.0 must give
    // the same text, with no decimal part.
    QTest::newRow("12, no condition") << QString() << db::Value(12) << QStringList({first}) << db::Value("12");
    QTest::newRow("12.0 gives its digits") << QString() << db::Value(12.0) << QStringList({first}) << db::Value("12");
    // The parentheses keep a condition with an OR in it from loosening the key: without them, "key
    // = :1 AND a OR b" would also accept rows of other keys.
    QTest::newRow("with a condition") << QStringLiteral("codigo_empresa = 1") << db::Value(12)
                                      << QStringList({first, "AND (codigo_empresa = 1)"}) << db::Value("12");
    QTest::newRow("text") << QString() << db::Value("A-7") << QStringList({first}) << db::Value("A-7");
    // A null key stays a null parameter and does not turn into an empty text. The SQL is
    // unchanged, and in SQL "= null" matches no row.
    QTest::newRow("null") << QString() << db::Value() << QStringList({first}) << db::Value();
}

void TstTalvo::montaBuscaValor()
{
    QFETCH(QString, condicao);
    QFETCH(db::Value, valor);
    QFETCH(QStringList, linhas);
    QFETCH(db::Value, parametro);
    // The query is only built and inspected, never opened, so this test attaches no connection and
    // needs no engine.
    db::Query q(QStringLiteral("data_base"));
    MontaBuscaValor(q, QStringLiteral("talvo_mat.almoxarifado"), QStringLiteral("nome"),
                    QStringLiteral("codigo_almoxarifado"), condicao, valor);
    QCOMPARE(q.sql(), linhas);
    QCOMPARE(q.paramCount(), 1);
    QCOMPARE(q.param(0).name(), QStringLiteral("1"));
    QCOMPARE(q.param(0).value(), parametro);
}

void TstTalvo::buscaValor_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("chave");
    QTest::addColumn<QString>("condicao");
    QTest::addColumn<db::Value>("valor");
    QTest::addColumn<db::Value>("esperado");
    for (const QString &driver : {kSqlite, kPostgres}) {
        // Returns the QTestData so that the values can be streamed after the row's name, in the
        // order of the columns above.
        const auto row = [&](const char *name) -> QTestData & { return QTest::addRow("%s: %s", qPrintable(driver.toLower()), name); };
        row("integer key") << driver << "razao_social" << "codigo_empresa" << "" << db::Value(2)
                           << db::Value("acougue central");
        row("whole float key") << driver << "razao_social" << "codigo_empresa" << "" << db::Value(2.0)
                               << db::Value("acougue central");
        // The key column holds text and the result is a number, so the value comes back in the
        // type of the field asked for, not in that of the key.
        row("text key") << driver << "codigo_empresa" << "uf" << "" << db::Value("PR") << db::Value(3);
        row("condition met") << driver << "uf" << "codigo_empresa" << "nome_fantasia = 'São João'" << db::Value(1)
                             << db::Value("SP");
        // Company 1 exists with uf SP; the extra condition alone removes it.
        row("condition not met") << driver << "uf" << "codigo_empresa" << "uf = 'RJ'" << db::Value(1) << db::Value();
        // A null column and a missing row give the same null value, so a caller cannot tell them
        // apart by the result.
        row("null column") << driver << "nome_fantasia" << "codigo_empresa" << "" << db::Value(2) << db::Value();
        row("no row") << driver << "razao_social" << "codigo_empresa" << "" << db::Value(99) << db::Value();
        row("null key") << driver << "razao_social" << "codigo_empresa" << "" << db::Value() << db::Value();
    }
}

void TstTalvo::buscaValor()
{
    QFETCH(QString, driver);
    QFETCH(QString, campo);
    QFETCH(QString, chave);
    QFETCH(QString, condicao);
    QFETCH(db::Value, valor);
    QFETCH(db::Value, esperado);
    REQUIRE_ENGINE(driver);
    attach(driver);
    QCOMPARE(BuscaValor(QStringLiteral("talvo_fis.empresa"), campo, chave, condicao, valor), esperado);
}

void TstTalvo::logotipoEmpresa_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<double>("empresa");   // current company; 0: none
    QTest::addColumn<bool>("logo");
    for (const QString &driver : {kSqlite, kPostgres}) {
        QTest::addRow("%s: a bitmap", qPrintable(driver.toLower())) << driver << 1.0 << true;
        QTest::addRow("%s: no logo", qPrintable(driver.toLower())) << driver << 2.0 << false;
        QTest::addRow("%s: bytes that are no bitmap", qPrintable(driver.toLower())) << driver << 3.0 << false;
        QTest::addRow("%s: no current company", qPrintable(driver.toLower())) << driver << 0.0 << false;
    }
}

void TstTalvo::logotipoEmpresa()
{
    QFETCH(QString, driver);
    QFETCH(double, empresa);
    QFETCH(bool, logo);
    REQUIRE_ENGINE(driver);
    erptest::HostConnection &host = attach(driver);
    // Zero leaves the new connection without a current company. Otherwise the company is set on
    // the host's connection, the one the module's database is attached to.
    if (empresa > 0)
        host.setCompany(empresa);
    const std::optional<QImage> image = LogotipoEmpresa();
    // QCOMPARE leaves the test on a difference, so the image is read below only when it exists.
    QCOMPARE(image.has_value(), logo);
    if (logo) {
        const QImage expected = sampleLogo();
        QCOMPARE(image->size(), expected.size());
        QCOMPARE(image->pixelColor(2, 1), expected.pixelColor(2, 1));
        QCOMPARE(image->pixelColor(0, 0), expected.pixelColor(0, 0));
    }
}

void TstTalvo::logotipoEmpresaSwallowsDatabaseErrors()
{
    // The same unreachable database that makes NomeEmpresa(0.5) throw; here the error must end as
    // an empty result.
    m_module->setParams({QStringLiteral("SERVER NAME=") + m_scratch.filePath(QStringLiteral("nao/existe"))});
    QVERIFY(!LogotipoEmpresa().has_value());
}

void TstTalvo::empresaAtual_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<double>("empresa");   // 0: none set
    QTest::addColumn<int>("esperado");
    for (const QString &driver : {kSqlite, kPostgres}) {
        // Company 7 is not among those initTestCase() inserts: the test expects the code itself,
        // whether or not such a row exists.
        QTest::addRow("%s: company 7", qPrintable(driver.toLower())) << driver << 7.0 << 7;
        QTest::addRow("%s: no current company", qPrintable(driver.toLower())) << driver << 0.0 << 0;
    }
}

void TstTalvo::empresaAtual()
{
    QFETCH(QString, driver);
    QFETCH(double, empresa);
    QFETCH(int, esperado);
    REQUIRE_ENGINE(driver);
    erptest::HostConnection &host = attach(driver);
    if (empresa > 0)
        host.setCompany(empresa);
    const db::Value atual = EmpresaAtual();
    // The company is set as a double, yet must come back as an integer. With none set the result
    // is the integer 0, not null.
    QCOMPARE(atual.type(), db::FieldType::Integer);
    QCOMPARE(atual, db::Value(esperado));
}

void TstTalvo::dataHoraServidor()
{
    QFETCH(QString, driver);
    REQUIRE_ENGINE(driver);
    erptest::HostConnection &host = attach(driver);
    // The server's own reading of its clock, taken around the call.
    const QString clock = driver == kSqlite
        ? QStringLiteral("select strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime')")
        : QStringLiteral("select to_char(clock_timestamp(), 'YYYY-MM-DD HH24:MI:SS')");
    // Both readings are cut to whole seconds like the routine's value, so the limits are
    // inclusive: 10:00:05, 10:00:05 and 10:00:06 pass.
    const double before = db::toDays(host.value(clock).toDateTime());
    const double server = DataHoraServidor();
    const double after = db::toDays(host.value(clock).toDateTime());
    // Rules out a bracket of zeros, in which a routine that returned zero would pass.
    QVERIFY(before > 40000);
    QVERIFY2(server >= before && server <= after, qPrintable(QString::number(server, 'f', 8)));
    // Whole seconds.
    const double seconds = (server - std::floor(server)) * 86400;
    QVERIFY2(std::fabs(seconds - std::round(seconds)) < 1e-3, qPrintable(QString::number(seconds, 'f', 6)));
}

QTEST_MAIN(TstTalvo)
#include "tst_talvo.moc"
