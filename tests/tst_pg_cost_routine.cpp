// The PostgreSQL stand-in's cost routine talvo_mat.custo_medio in its two definitions: the
// C function of the server (src/erpdb/pgmodule), which the installer prefers, and the SQL
// function it replaces. Both must give the same text for every call, the same errors, and
// see the cost rows that the calling transaction itself writes.
#include "TestDatabases.h"
#include "erpdb/PostgresErp.h"
#include "erpdb/PostgresRoutines.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <libpq-fe.h>

#include <memory>

namespace {

// Cost rows of the edge cases: two companies, a material without costs (12), costs with
// trailing zeros and long fractions, negative, before 2000 (negative timestamps) and at
// both infinities.
const char *const kFixture[] = {
    "insert into talvo_fis.empresa (codigo_empresa, razao_social) values (1, 'Um'), (2, 'Dois')",
    "insert into talvo_mat.familia (codigo_familia, nome) values (1, 'Bovinos')",
    "insert into talvo_mat.grupo (codigo_grupo, codigo_familia, nome) values (1, 1, 'Cortes')",
    "insert into talvo_mat.material (codigo_material, descricao, tipo_material, codigo_grupo, codigo_familia)"
    " select m, 'Material ' || m, 'P', 1, 1 from generate_series(10, 14) m",
    "insert into talvo_mat.custo_medio_diario (codigo_empresa, codigo_material, data, custo_medio) values"
    " (1, 10, '2024-01-05 00:00:00', 12.5), (1, 10, '2024-01-10 00:00:00', 13.2500),"
    " (2, 10, '2024-01-01 00:00:00', 7), (2, 11, '2024-02-01 18:30:00', 9.5),"
    " (1, 11, '1999-12-31 00:00:00', 0.000123456789012345678901234567890), (1, 11, '2000-01-01 00:00:00', -2.20),"
    " (1, 13, '-infinity', 3), (1, 13, '2024-01-01 00:00:00', 5), (1, 13, 'infinity', 4)",
    // Many days of one material, for calls that interleave materials in one statement.
    "insert into talvo_mat.custo_medio_diario (codigo_empresa, codigo_material, data, custo_medio)"
    " select 1, 14, timestamp '2024-01-01' + d * interval '1 day', 100 + d * 0.01 from generate_series(0, 365, 2) d",
    // Reads a cost, changes it and reads again in one PL/pgSQL call (the same expression
    // evaluated again, in and after a subtransaction that is rolled back).
    R"sql(create function public.custos_na_transacao() returns text language plpgsql as $$
declare r text := '';
begin
  for i in 1..3 loop
    r := r || talvo_mat.custo_medio(10, '2024-01-06', 1) || ' ';
    update talvo_mat.custo_medio_diario set custo_medio = custo_medio + 1
     where codigo_empresa = 1 and codigo_material = 10 and data = '2024-01-05';
  end loop;
  begin
    insert into talvo_mat.custo_medio_diario values (1, 10, '2024-01-06 09:00', 77);
    r := r || talvo_mat.custo_medio(10, '2024-01-06', 1) || ' ';
    raise exception 'desfaz';
  exception when raise_exception then null;
  end;
  r := r || talvo_mat.custo_medio(10, '2024-01-06', 1) || ' ';
  delete from talvo_mat.custo_medio_diario where codigo_empresa = 1 and codigo_material = 10;
  return r || talvo_mat.custo_medio(10, '2024-01-06', 1);
end $$)sql",
};

using testsupport::pgAnswer;
QString pgAnswer(PGconn *conn, const std::string &sql) { return pgAnswer(conn, QString::fromStdString(sql)); }

// The language of talvo_mat.custo_medio(bigint, timestamp, bigint).
QString costRoutineLanguage(PGconn *conn)
{
    return pgAnswer(conn, QStringLiteral("select l.lanname from pg_proc p join pg_language l on l.oid = p.prolang"
                                       " where p.oid = 'talvo_mat.custo_medio(bigint, timestamp, bigint)'::regprocedure"));
}

class Connection {
public:
    explicit Connection(const QString &conninfo) : m_conn(PQconnectdb(conninfo.toUtf8().constData())) {}
    ~Connection() { PQfinish(m_conn); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    PGconn *get() const { return m_conn; }
    bool ok() const { return PQstatus(m_conn) == CONNECTION_OK; }

private:
    PGconn *m_conn;
};

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const QByteArray &value) : m_name(name), m_had(qEnvironmentVariableIsSet(name))
    {
        m_old = qgetenv(name);
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_had) qputenv(m_name, m_old);
        else qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

} // namespace

class TstPgCostRoutine : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void installerPrefersTheCDefinition();
    void definitionsAgree_data();
    void definitionsAgree();
    void writesOfTheSameTransactionAreSeen();
    void unloadableModuleLeavesTheSqlDefinition_data();
    void unloadableModuleLeavesTheSqlDefinition();

private:
    void requireC();
    // The answer of `sql` under the C definition and, in the same transaction, under the
    // SQL definition; the transaction is rolled back.
    std::pair<QString, QString> underBothDefinitions(const QString &sql);

    std::unique_ptr<testsupport::PgTestDatabase> m_db;
    std::unique_ptr<Connection> m_conn;
    QString m_language;
};

void TstPgCostRoutine::initTestCase()
{
    if (testsupport::pgAdminConninfo().isEmpty()) QSKIP("AUDITORIA_PG_CONNINFO is not set: no PostgreSQL server");
    m_db = std::make_unique<testsupport::PgTestDatabase>();
    m_conn = std::make_unique<Connection>(m_db->conninfo());
    QVERIFY2(m_conn->ok(), PQerrorMessage(m_conn->get()));
    std::string error;
    QVERIFY2(erpdb::postgres::install(m_conn->get(), &error), error.c_str());
    for (const char *sql : kFixture) QCOMPARE(pgAnswer(m_conn->get(), QString::fromUtf8(sql)), QStringLiteral("OK"));
    m_language = costRoutineLanguage(m_conn->get());
}

void TstPgCostRoutine::cleanupTestCase()
{
    m_conn.reset();
    m_db.reset();
}

// With the module built, the C definition must be installed wherever the test command
// says where the server can read it (scripts/test sets AUDITORIA_PG_CUSTO_MEDIO); a
// developer's server that cannot read the build tree skips the C rows.
void TstPgCostRoutine::requireC()
{
    if (erpdb::postgres::costRoutineLibrary().empty())
        QSKIP("the server's headers were missing at build time: no C definition to test");
    if (m_language != QLatin1String("c") && !qEnvironmentVariableIsSet("AUDITORIA_PG_CUSTO_MEDIO"))
        QSKIP(qPrintable(QStringLiteral("the server cannot load %1: set AUDITORIA_PG_CUSTO_MEDIO to a copy it can read")
                             .arg(QString::fromStdString(erpdb::postgres::costRoutineLibrary()))));
    QCOMPARE(m_language, QStringLiteral("c"));
}

void TstPgCostRoutine::installerPrefersTheCDefinition()
{
    requireC();
    PGconn *conn = m_conn->get();
    // The forms for numeric and double precision codes stay SQL wrappers of the bigint one,
    // and the ERP role keeps its grant on the replaced definition.
    QCOMPARE(pgAnswer(conn, QStringLiteral("select string_agg(l.lanname, ',' order by p.oid) from pg_proc p"
                                         " join pg_language l on l.oid = p.prolang"
                                         " where p.proname = 'custo_medio' and p.pronamespace = 'talvo_mat'::regnamespace"
                                         " and p.oid <> 'talvo_mat.custo_medio(bigint, timestamp, bigint)'::regprocedure")),
             QStringLiteral("sql,sql"));
    QCOMPARE(pgAnswer(conn, QStringLiteral("select has_function_privilege('talvo_user',"
                                         " 'talvo_mat.custo_medio(bigint, timestamp, bigint)', 'execute')")),
             QStringLiteral("t"));
    QCOMPARE(pgAnswer(conn, QStringLiteral("select provolatile::text || proisstrict::text || proparallel::text from pg_proc"
                                         " where oid = 'talvo_mat.custo_medio(bigint, timestamp, bigint)'::regprocedure")),
             QStringLiteral("strues"));
}

std::pair<QString, QString> TstPgCostRoutine::underBothDefinitions(const QString &sql)
{
    PGconn *conn = m_conn->get();
    const QString wrapped = QStringLiteral("select (%1)::text").arg(sql);
    std::pair<QString, QString> out;
    pgAnswer(conn, QStringLiteral("begin"));
    pgAnswer(conn, QStringLiteral("savepoint chamada"));
    out.first = pgAnswer(conn, wrapped);
    pgAnswer(conn, QStringLiteral("rollback to savepoint chamada"));
    const QString replaced = pgAnswer(conn, erpdb::postgres::costRoutineSql());
    pgAnswer(conn, QStringLiteral("savepoint chamada"));
    out.second = pgAnswer(conn, wrapped);
    pgAnswer(conn, QStringLiteral("rollback"));
    if (replaced != QLatin1String("OK")) out.second = QStringLiteral("<SQL definition not installed: %1>").arg(replaced);
    return out;
}

void TstPgCostRoutine::definitionsAgree_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("expected");
    const auto cost = [](const char *material, const char *day, const char *company) {
        return QStringLiteral("talvo_mat.custo_medio(%1::bigint, %2::timestamp, %3::bigint)")
            .arg(QLatin1String(material), QLatin1String(day), QLatin1String(company));
    };
    QTest::newRow("sem custo no dia") << cost("10", "'2024-01-04 23:59:59'", "1") << "0";
    QTest::newRow("no dia do custo") << cost("10", "'2024-01-05'", "1") << "12.5";
    QTest::newRow("hora do dia conta como o dia") << cost("10", "'2024-01-05 13:45:10'", "1") << "12.5";
    QTest::newRow("vespera do segundo custo") << cost("10", "'2024-01-09 23:59:59'", "1") << "12.5";
    QTest::newRow("zeros finais do custo") << cost("10", "'2024-01-10'", "1") << "13.2500";
    QTest::newRow("depois do ultimo custo") << cost("10", "'2030-06-01 08:00'", "1") << "13.2500";
    QTest::newRow("outra empresa") << cost("10", "'2024-01-04'", "2") << "7";
    QTest::newRow("custo lancado com hora, no mesmo dia") << cost("11", "'2024-02-01 08:00'", "2") << "9.5";
    QTest::newRow("vespera de custo lancado com hora") << cost("11", "'2024-01-31 23:59:59'", "2") << "0";
    QTest::newRow("material sem custos") << cost("12", "'2024-03-01'", "1") << "0";
    QTest::newRow("empresa sem custos") << cost("10", "'2024-03-01'", "3") << "0";
    QTest::newRow("antes de 2000 com hora") << cost("11", "'1999-12-31 13:00'", "1")
                                           << "0.000123456789012345678901234567890";
    QTest::newRow("vespera antes de 2000") << cost("11", "'1999-12-30 23:59:59'", "1") << "0";
    QTest::newRow("custo negativo") << cost("11", "'2000-01-01 00:00:01'", "1") << "-2.20";
    QTest::newRow("data infinita") << cost("13", "'infinity'", "1") << "5";
    QTest::newRow("data infinita negativa") << cost("13", "'-infinity'", "1") << "0";
    QTest::newRow("custo de data infinita negativa") << cost("13", "'2023-06-01'", "1") << "3";
    QTest::newRow("fim do intervalo de datas") << cost("13", "'294276-12-31 23:00:00'", "1")
                                              << "ERRO: timestamp out of range";
    QTest::newRow("material nulo") << cost("null", "'2024-01-05'", "1") << "NULL";
    QTest::newRow("data nula") << cost("10", "null", "1") << "NULL";
    QTest::newRow("empresa nula") << cost("10", "'2024-01-05'", "null") << "NULL";
    QTest::newRow("codigos numeric") << QStringLiteral("talvo_mat.custo_medio(10.0, '2024-01-06'::timestamp, 1.0)")
                                     << "12.5";
    QTest::newRow("codigo numeric com fracao")
        << QStringLiteral("talvo_mat.custo_medio(10.5, '2024-01-06'::timestamp, 1.0)") << "0";
    QTest::newRow("codigos double precision")
        << QStringLiteral("talvo_mat.custo_medio(10::float8, '2024-01-11'::timestamp, 1::float8)") << "13.2500";
    QTest::newRow("codigo double precision com fracao")
        << QStringLiteral("talvo_mat.custo_medio(10::float8, '2024-01-11'::timestamp, 1.25::float8)") << "0";
    // Many calls of one statement interleaving materials and companies: each (company,
    // material) is read once and answered again later.
    QTest::newRow("uma instrucao, varios materiais")
        << QStringLiteral("select string_agg(talvo_mat.custo_medio(c.m, c.d, c.e)::text, ' ' order by c.n)"
                          "  from (values (1, 10::bigint, timestamp '2024-01-04', 1::bigint), (2, 14, '2024-01-02', 1),"
                          "               (3, 10, '2024-01-05', 1), (4, 10, '2024-01-05', 2), (5, 14, '2024-12-31', 1),"
                          "               (6, 12, '2024-01-05', 1), (7, 14, '2024-01-01 23:00', 1),"
                          "               (8, 10, '2024-01-11', 1), (9, 14, '2023-12-31', 1)) c(n, m, d, e)")
        << "0 100.00 12.5 7 103.64 0 100.00 13.2500 0";
    QTest::newRow("um ano de dias de um material")
        << QStringLiteral("select sum(talvo_mat.custo_medio(14, timestamp '2024-01-01' + d * interval '1 day', 1))"
                          "  from generate_series(-1, 400) d")
        << "40893.52";
    // Days asked in a scrambled order over three years (the routine reads a month of cost
    // rows around a day it has not read, earlier or later): every answer is the table's.
    QTest::newRow("dias em qualquer ordem")
        << QStringLiteral("select count(*) filter (where talvo_mat.custo_medio(14, x.t, 1) = coalesce((select c.custo_medio"
                          "  from talvo_mat.custo_medio_diario c where c.codigo_empresa = 1 and c.codigo_material = 14"
                          "   and c.data < date_trunc('day', x.t) + interval '1 day' order by c.data desc limit 1), 0))"
                          "  from (select timestamp '2023-06-01' + ((d * 389) % 900) * interval '1 day'"
                          "               + (d % 3) * interval '7 hours' t from generate_series(0, 700) d order by d) x")
        << "701";
}

void TstPgCostRoutine::definitionsAgree()
{
    requireC();
    QFETCH(QString, call);
    QFETCH(QString, expected);
    const auto [inC, inSql] = underBothDefinitions(call);
    QCOMPARE(inSql, expected);
    QCOMPARE(inC, expected);
    QCOMPARE(costRoutineLanguage(m_conn->get()), QStringLiteral("c"));
}

// A PL/pgSQL caller that reads a cost, writes cost rows and reads again in the same
// transaction (and in a subtransaction it rolls back) reads what it wrote.
void TstPgCostRoutine::writesOfTheSameTransactionAreSeen()
{
    requireC();
    const QString expected = QStringLiteral("12.5 13.5 14.5 77 15.5 0");
    const auto [inC, inSql] = underBothDefinitions(QStringLiteral("select public.custos_na_transacao()"));
    QCOMPARE(inSql, expected);
    QCOMPARE(inC, expected);

    // Statement after statement in one transaction, and after its rollback.
    PGconn *conn = m_conn->get();
    const QString read = QStringLiteral("select talvo_mat.custo_medio(10, '2024-01-20', 1)");
    QCOMPARE(pgAnswer(conn, QStringLiteral("begin")), QStringLiteral("OK"));
    QCOMPARE(pgAnswer(conn, read), QStringLiteral("13.2500"));
    QCOMPARE(pgAnswer(conn, QStringLiteral("insert into talvo_mat.custo_medio_diario values (1, 10, '2024-01-20', 1.5)")),
             QStringLiteral("OK"));
    QCOMPARE(pgAnswer(conn, read), QStringLiteral("1.5"));
    QCOMPARE(pgAnswer(conn, QStringLiteral("rollback")), QStringLiteral("OK"));
    QCOMPARE(pgAnswer(conn, read), QStringLiteral("13.2500"));
}

void TstPgCostRoutine::unloadableModuleLeavesTheSqlDefinition_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<bool>("callerTransaction");
    QTest::newRow("arquivo inexistente") << QStringLiteral("nao_existe.so") << false;
    QTest::newRow("arquivo que nao e biblioteca") << QStringLiteral("lixo.so") << false;
    QTest::newRow("dentro da transacao de quem instala") << QStringLiteral("lixo.so") << true;
}

// A module that the server cannot load leaves the SQL definition in place, and the
// installation (inside the caller's transaction too) succeeds.
void TstPgCostRoutine::unloadableModuleLeavesTheSqlDefinition()
{
    QFETCH(QString, library);
    QFETCH(bool, callerTransaction);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile junk(dir.filePath(QStringLiteral("lixo.so")));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("isto nao e uma biblioteca\n");
    junk.close();
    QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFile::ReadOther | QFile::ExeOther);
    QFile::setPermissions(junk.fileName(), junk.permissions() | QFile::ReadOther);
    ScopedEnv env("AUDITORIA_PG_CUSTO_MEDIO", dir.filePath(library).toUtf8());

    testsupport::PgTestDatabase db;
    Connection conn(db.conninfo());
    QVERIFY2(conn.ok(), PQerrorMessage(conn.get()));
    if (callerTransaction) QCOMPARE(pgAnswer(conn.get(), QStringLiteral("begin")), QStringLiteral("OK"));
    std::string error;
    QVERIFY2(erpdb::postgres::install(conn.get(), &error), error.c_str());
    if (callerTransaction) QCOMPARE(pgAnswer(conn.get(), QStringLiteral("commit")), QStringLiteral("OK"));
    QCOMPARE(costRoutineLanguage(conn.get()), QStringLiteral("sql"));
    QCOMPARE(pgAnswer(conn.get(), QStringLiteral("select talvo_mat.custo_medio(1, '2024-01-01', 1)")), QStringLiteral("0"));
}

QTEST_GUILESS_MAIN(TstPgCostRoutine)
#include "tst_pg_cost_routine.moc"
