// The ERP database stand-in's routines on both engines: the same fixture rows on a
// SQLite folder and on a fresh PostgreSQL database, the same calls, the same answers.
// PostgreSQL sessions run as the user "auditor" under the role talvo_user, so the
// role's grants are exercised too.
#include "TestDatabases.h"
#include "db/Database.h"
#include "db/Error.h"
#include "db/Query.h"
#include "erpdb/PostgresErp.h"
#include "erpdb/SqliteErp.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>
#include <cmath>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

using Params = std::vector<std::pair<QString, db::Value>>;
// Both types travel through the QTest data tables as columns, and QVariant needs them declared as
// metatypes before addColumn and QFETCH can use them. Params has to be an alias here, because the
// comma inside std::pair<QString, db::Value> would split the argument of the macro.
Q_DECLARE_METATYPE(db::Value)
Q_DECLARE_METATYPE(Params)


namespace {

// The engine names serve twice: they are the values of the "engine" column in the data tables and
// the driver names given to the database layer. Session::engine() reads the driver back, and
// statementFor compares it with kSqlite to choose a spelling, so the two uses have to stay the
// same text.
const QString kSqlite = QStringLiteral("SQLITE");
const QString kPostgres = QStringLiteral("POSTGRES");
// The SQLite connections receive this name when they are opened; on PostgreSQL the role of the
// same name is created in initTestCase. The fixture grants company 1 to 'AUDITOR' in capitals
// while the "usuario" case expects "auditor", so the expected permissions hold only if the routine
// matches the two across case.
const char *const kUser = "auditor";

// One call in each engine's spelling.
struct Statement {
    // Both members point at string literals, which live as long as the program, so a Statement can
    // be copied freely and owns nothing.
    const char *sqlite;
    const char *postgres;
};

// Maps a key used by the tests to the two spellings of one call. SQLite has flat function names,
// so even a procedure is a select there, while PostgreSQL qualifies the name with a schema and
// uses CALL for procedures. The keys "de colunas", "de coluna" and "numeric" hand the routine a
// table column or a cast value instead of a bare parameter, so the argument arrives with another
// type than the bound one. A new entry needs the same parameter names in both spellings, because
// both receive the same Params.
const std::map<QString, Statement> &statements()
{
    // Built on the first call and kept until the program ends, so the references handed out by
    // this function and used in statementFor stay valid.
    static const std::map<QString, Statement> s{
        {"custo_medio",
         {"select talvo_mat_custo_medio(:material, :data, :empresa) valor from dual",
          "select talvo_mat.custo_medio(:material, :data, :empresa) valor from dual"}},
        {"custo_medio de colunas",
         {"select talvo_mat_custo_medio(m.codigo_material, :data, e.codigo_empresa) valor"
          "  from talvo_mat.material m, talvo_fis.empresa e"
          " where m.codigo_material = :material and e.codigo_empresa = :empresa",
          "select talvo_mat.custo_medio(m.codigo_material, :data, e.codigo_empresa) valor"
          "  from talvo_mat.material m, talvo_fis.empresa e"
          " where m.codigo_material = :material and e.codigo_empresa = :empresa"}},
        {"custo_medio numeric",
         {"select talvo_mat_custo_medio(cast(:material as numeric), :data, cast(:empresa as numeric)) valor from dual",
          "select talvo_mat.custo_medio(cast(:material as numeric), :data, cast(:empresa as numeric)) valor from dual"}},
        {"permissao_empresa",
         {"select talvo_permissao_empresa(:codigo) valor from dual",
          "select talvo.permissao_empresa(:codigo) valor from dual"}},
        {"permissao_empresa de coluna",
         {"select talvo_permissao_empresa(e.codigo_empresa) valor from talvo_fis.empresa e"
          " where e.codigo_empresa = :codigo",
          "select talvo.permissao_empresa(e.codigo_empresa) valor from talvo_fis.empresa e"
          " where e.codigo_empresa = :codigo"}},
        {"possui_filhos",
         {"select talvo_fis_pkg_conta_contabil_possui_filhos(:codigo) valor from dual",
          "select talvo_fis.pkg_conta_contabil_possui_filhos(:codigo) valor from dual"}},
        {"possui_filhos de coluna",
         {"select talvo_fis_pkg_conta_contabil_possui_filhos(c.codigo_conta_contabil) valor"
          "  from talvo_fis.conta_contabil c where c.codigo_conta_contabil = :codigo",
          "select talvo_fis.pkg_conta_contabil_possui_filhos(c.codigo_conta_contabil) valor"
          "  from talvo_fis.conta_contabil c where c.codigo_conta_contabil = :codigo"}},
        {"mensagem_erro",
         {"select talvo_pkg_erro_mensagem_erro(:1) mensagem from dual",
          "select talvo.pkg_erro_mensagem_erro(:1) mensagem from dual"}},
        {"usuario", {"select talvo_user() usuario from dual", "select session_user::text usuario from dual"}},
        {"set_empresa",
         {"select talvo_pkg_talvo_set_empresa(:empresa) from dual", "call talvo.pkg_talvo_set_empresa(:empresa)"}},
        {"get_empresa",
         {"select talvo_pkg_talvo_get_empresa() empresa from dual",
          "select talvo.pkg_talvo_get_empresa() empresa from dual"}},
        {"set_nls_parameters", {"select talvo_set_nls_parameters() from dual", "call talvo.set_nls_parameters()"}},
        {"nls_date_format",
         {"select valor from temp.sessao_nls where parametro = 'NLS_DATE_FORMAT'",
          "select current_setting('talvo.nls_date_format', true)"}},
        {"nls_numeric_characters",
         {"select valor from temp.sessao_nls where parametro = 'NLS_NUMERIC_CHARACTERS'",
          "select current_setting('talvo.nls_numeric_characters', true)"}},
        {"contabiliza_documento",
         {"select talvo_fis_pkg_contabilizacao_contabiliza_documento(:empresa, :chave, :especie, :documento,"
          " :descricao) from dual",
          "call talvo_fis.pkg_contabilizacao_contabiliza_documento(:empresa, :chave, :especie, :documento,"
          " :descricao)"}},
        {"grava_inconsistencia",
         {"select talvo_fis_pkg_inconsistencia_contabil_grava_inconsistencia() from dual",
          "call talvo_fis.pkg_inconsistencia_contabil_grava_inconsistencia()"}},
        {"zera_inconsistencia",
         {"select talvo_fis_pkg_inconsistencia_contabil_zera_inconsistencia() from dual",
          "call talvo_fis.pkg_inconsistencia_contabil_zera_inconsistencia()"}},
    };
    return s;
}

QString statementFor(const QString &engine, const QString &key)
{
    // at() throws std::out_of_range for an unknown key, so a mistyped key ends the test instead of
    // running an empty statement. Any engine other than kSqlite gets the PostgreSQL spelling.
    const Statement &s = statements().at(key);
    return QString::fromUtf8(engine == kSqlite ? s.sqlite : s.postgres);
}

// The same rows on both engines.
const char *const kFixture[] = {
    "insert into talvo_fis.empresa (codigo_empresa, razao_social)"
    " values (1, 'Frigorífico Um'), (2, 'Frigorífico Dois'), (3, 'Frigorífico Três'), (4, 'Frigorífico Quatro')",
    "insert into talvo.usuario_empresa (usuario, codigo_empresa) values ('AUDITOR', 1), ('*', 2), ('OUTRO', 3)",
    "insert into talvo_fis.conta_contabil (codigo_conta_contabil, conta, descricao, classificacao, codigo_conta_pai,"
    " analitica) values (100, 1, 'Ativo', '1', null, 0), (110, 11, 'Estoques', '1.1', 100, 0),"
    " (111, 111, 'Produtos acabados', '1.1.1', 110, 1)",
    "insert into talvo_mat.familia (codigo_familia, nome) values (1, 'Bovinos')",
    "insert into talvo_mat.grupo (codigo_grupo, codigo_familia, nome) values (1, 1, 'Cortes')",
    "insert into talvo_mat.material (codigo_material, descricao, tipo_material, codigo_grupo, codigo_familia, unidade)"
    " values (10, 'Picanha', 'P', 1, 1, 'KG'), (11, 'Alcatra', 'P', 1, 1, 'KG')",
    "insert into talvo_mat.custo_medio_diario (codigo_empresa, codigo_material, data, custo_medio)"
    " values (1, 10, '2024-01-05 00:00:00', 12.5), (1, 10, '2024-01-10 00:00:00', 13.25),"
    " (2, 10, '2024-01-01 00:00:00', 7), (2, 11, '2024-02-01 18:30:00', 9.5)",
    "insert into talvo_mat.almoxarifado (codigo_almoxarifado, nome, codigo_empresa, ativo)"
    " values (1, 'Câmara fria', 1, 1), (2, 'Expedição', 1, 1)",
};

// The sentences below are compared character by character with what the mensagem_erro routine
// returns on both engines, both for sample texts in routineCall and for real failures in
// engineErrorsAreTranslated. A change of wording has to be made in both routines and here
// together.
const QString kDuplicado = QStringLiteral("Registro duplicado: já existe um registro com esta chave.");
const QString kRelacionado = QStringLiteral(
    "Registro relacionado: o registro referenciado não existe, ou há outros registros que dependem deste.");
const QString kObrigatorio =
    QStringLiteral("Campo obrigatório não informado: preencha todos os campos obrigatórios.");
const QString kInvalido =
    QStringLiteral("Valor inválido: o dado informado não obedece às regras de validação do registro.");
const QString kConexao = QStringLiteral("Conexão com o banco de dados perdida: feche o sistema e entre novamente.");
const QString kPermissao =
    QStringLiteral("Permissão negada: o usuário não tem acesso a esta operação no banco de dados.");

QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    // The time parts default to zero, so at(2024, 1, 5) is midnight, the same moment as the
    // fixture's '2024-01-05 00:00:00'.
    return db::naiveDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

// Used for failure messages only. The type name stands before the value so that an integer 1 and a
// text 1, which sameAnswer tells apart, do not look alike in the report.
QString describe(const db::Value &v)
{
    return v.isNull() ? QStringLiteral("NULL") : db::fieldTypeName(v.type()) + QLatin1Char(' ') + v.toCanonicalText();
}

// Numbers compare by value whatever their kind (PostgreSQL numeric, SQLite integer or real).
bool sameAnswer(const db::Value &a, const db::Value &b)
{
    // A text that looks like a number is not numeric here, so the text 1 does not equal the
    // integer 1.
    const auto numeric = [](const db::Value &v) {
        return v.type() == db::FieldType::Integer || v.type() == db::FieldType::Float;
    };
    // Null has to be settled first: it equals only another null. That keeps a null answer apart
    // from 0, which matters because custo_medio gives null for a null argument while
    // permissao_empresa and possui_filhos give 0.
    if (a.isNull() || b.isNull()) return a.isNull() && b.isNull();
    // The comparison is exact, without a tolerance. It suits the fixture costs 7, 9.5, 12.5 and
    // 13.25, which a binary double holds exactly; a new cost such as 0.1 that went through
    // arithmetic could differ in its last bit.
    if (numeric(a) && numeric(b)) return a.toDouble() == b.toDouble();
    return a.type() == b.type() && a == b;
}

// One connection of the stand-in, opened as a program of the system opens it, with a
// database of the layer attached to it under `alias`.
class Session {
public:
    // Opens the native connection itself and then attaches the layer to it, so this object stays
    // the owner of the handle and closes it in the destructor. A connection that cannot be opened
    // is reported as std::runtime_error with the engine's message. Sessions that live at the same
    // time are given different aliases, because a db::Query finds its database by alias.
    Session(const QString &engine, const QString &target, const QString &alias) : m_database(alias)
    {
        m_database.setDriver(engine);
        if (engine == kSqlite) {
            std::string error;
            // The false asks for an existing folder and not a new one: initTestCase must have
            // created the folder and its schema before the first Session is built.
            m_sqlite = erpdb::sqlite::open(target.toStdString(), false, kUser, &error);
            if (!m_sqlite) throw std::runtime_error(error);
            m_database.attach(m_sqlite);
        } else {
            m_pg = PQconnectdb(target.toUtf8().constData());
            // PQconnectdb hands back a connection object even when connecting failed, so only the
            // status tells the two apart, and the object still has to carry the error text into
            // the exception.
            if (PQstatus(m_pg) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(m_pg));
            m_database.attach(m_pg);
        }
    }
    ~Session()
    {
        // The layer is closed first, while the native handle it is attached to is still open.
        // sqlite3_close also refuses to close a connection that still has unfinished statements,
        // so the order cannot be turned round.
        m_database.close();
        if (m_sqlite) sqlite3_close(m_sqlite);
        if (m_pg) PQfinish(m_pg);
    }
    // A copy would hold the same native handle and close it a second time.
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    const QString &alias() const { return m_database.alias(); }
    // Returns the driver name given in the constructor, which is what call and perform use to pick
    // the spelling.
    QString engine() const { return m_database.driver(); }

    // The PostgreSQL session becomes the ERP user: session user "auditor", role talvo_user.
    void becomeErpUser()
    {
        // The order matters: changing the session user also makes it the current user, so a role
        // set earlier would be lost. Afterwards session_user answers "auditor" while privileges
        // are checked for talvo_user. The first statement needs a connection made by a superuser,
        // and the second works because initTestCase granted talvo_user to auditor.
        exec(QStringLiteral("set session authorization auditor"));
        exec(QStringLiteral("set role talvo_user"));
    }

    // Runs a statement that returns no rows to the caller and gives back the count from execSQL,
    // which the row visibility test compares with 0 and 2. Parameters are bound by name, so their
    // order in params is free. A failing statement leaves as db::Error.
    qint64 exec(const QString &sql, const Params &params = {})
    {
        db::Query q(alias());
        q.setSql(sql);
        for (const auto &[name, value] : params) q.paramByName(name).setValue(value);
        return q.execSQL();
    }

    // First column of the first row (Null when no row comes back).
    db::Value scalar(const QString &sql, const Params &params = {})
    {
        db::Query q(alias());
        q.setSql(sql);
        for (const auto &[name, value] : params) q.paramByName(name).setValue(value);
        q.open();
        // An empty result and a null in the first column both come back as a null Value, so a
        // caller that must tell them apart needs its own db::Query.
        return q.eof() ? db::Value() : q.field(0).value();
    }

    // For routines with an answer: looks up the spelling for this session's engine and returns the
    // first column. Use perform for the procedures.
    db::Value call(const QString &key, const Params &params = {})
    {
        return scalar(statementFor(engine(), key), params);
    }
    // For routines run for their effect. On SQLite the statement is a select whose result is
    // dropped, on PostgreSQL a CALL.
    void perform(const QString &key, const Params &params = {}) { exec(statementFor(engine(), key), params); }

private:
    db::Database m_database;
    // Only one of the two native handles is set, according to the engine; the destructor relies on
    // the other staying null.
    sqlite3 *m_sqlite = nullptr;
    PGconn *m_pg = nullptr;
};

// Runs one statement on a native PostgreSQL connection; the server's message on failure.
QString pgRun(PGconn *conn, const char *sql)
{
    // A DO block or a GRANT ends as PGRES_COMMAND_OK and a query as PGRES_TUPLES_OK, so both count
    // as success, which is reported as an empty string. The message belongs to the result, so it
    // is copied into a QString before PQclear frees it.
    PGresult *r = PQexec(conn, sql);
    const ExecStatusType status = PQresultStatus(r);
    const QString error = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK
                              ? QString()
                              : QString::fromUtf8(PQresultErrorMessage(r));
    PQclear(r);
    return error;
}

} // namespace

// Has to be a macro, since QSKIP leaves the function it is expanded in and a helper function would
// only leave itself. It belongs before any use of session() or target(), because without a server
// m_pg and m_pgSession are null and both functions dereference them. The do-while makes it a
// single statement that takes a semicolon.
#define REQUIRE_ENGINE(engine)                                                              \
    do {                                                                                     \
        if ((engine) == kPostgres && !m_pg)                                                 \
            QSKIP("AUDITORIA_PG_CONNINFO is not set: no PostgreSQL server for this row");   \
    } while (false)

// Holds one long-lived session per engine, filled with the fixture once in initTestCase and shared
// by the tests. Qt Test runs the slots in the order they are declared, so a test that changes
// shared rows has to put them back before it ends. Tests of per-session state open sessions of
// their own instead.
class TstErpdbRoutines : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void routineCall_data();
    void routineCall();
    void engineErrorsAreTranslated_data();
    void engineErrorsAreTranslated();
    // Qt Test pairs a slot with the one of the same name ending in _data, so these one-line slots
    // are what makes each test run once per engine.
    void currentCompanyIsPerSession_data() { addEngines(); }
    void currentCompanyIsPerSession();
    void nlsParametersAreSessionSettings_data() { addEngines(); }
    void nlsParametersAreSessionSettings();
    void failedPostingIsRecordedAndCopied_data() { addEngines(); }
    void failedPostingIsRecordedAndCopied();

    void sessionRowsAreVisibleOnlyToTheirSession();
    void secondDatabaseOnTheServerInstalls();

    void sqliteShellOpensTheFolder();
    void sqliteConnectionClosesAfterRoutinesRan();
    void sqliteCostRoutineSeesEveryChange();
    void sqliteCostRoutineAnswersDaysInAnyOrder();
    void sqliteMissingFilesAreErrors();
    void sqliteCompensatedSumKeepsInfinity_data();
    void sqliteCompensatedSumKeepsInfinity();
    void sqliteDecimalRound_data();
    void sqliteDecimalRound();

private:
    void addEngines();
    // What a Session needs to open another connection to the same data: a folder path for SQLite,
    // a connection string for PostgreSQL. For PostgreSQL m_pg must exist, so REQUIRE_ENGINE comes
    // first.
    QString target(const QString &engine) const { return engine == kSqlite ? m_folder : m_pg->conninfo(); }
    Session &session(const QString &engine) { return engine == kSqlite ? *m_sqliteSession : *m_pgSession; }

    // Members are destroyed in reverse order of declaration, so the sessions go before the test
    // database and the temporary folder they are connected to. Keep the sessions declared last.
    std::unique_ptr<testsupport::SqliteTempDir> m_dir;
    QString m_folder;
    std::unique_ptr<testsupport::PgTestDatabase> m_pg;
    std::unique_ptr<Session> m_sqliteSession;
    std::unique_ptr<Session> m_pgSession;
};

void TstErpdbRoutines::addEngines()
{
    QTest::addColumn<QString>("engine");
    QTest::newRow("sqlite") << kSqlite;
    // This row is added even when no server is configured; the test then skips it through
    // REQUIRE_ENGINE, so the report shows what was not run.
    QTest::newRow("postgres") << kPostgres;
}

void TstErpdbRoutines::initTestCase()
{
    // Prepares the SQLite side completely before touching PostgreSQL, so the SQLite rows can run
    // on a machine without a server. Each side follows the same path: create the schema on a
    // native connection, close it, open the shared session and insert the fixture.
    m_dir = std::make_unique<testsupport::SqliteTempDir>();
    QVERIFY(m_dir->isValid());
    m_folder = m_dir->filePath(QStringLiteral("erp"));
    std::string error;
    sqlite3 *db = erpdb::sqlite::open(m_folder.toStdString(), true, kUser, &error);
    QVERIFY2(db, error.c_str());
    // The result is kept and checked only after the close, because QVERIFY2 returns from the
    // function on failure and would leave this connection open.
    const bool created = erpdb::sqlite::createSchema(db, &error);
    sqlite3_close(db);
    QVERIFY2(created, error.c_str());
    m_sqliteSession = std::make_unique<Session>(kSqlite, m_folder, QStringLiteral("erp_sqlite"));
    // The fixture has to run in its written order, since later rows refer to earlier ones: family
    // 1, then group 1 of that family, then materials 10 and 11 of that group, then their costs. A
    // failing insert throws db::Error and ends the preparation.
    for (const char *sql : kFixture) m_sqliteSession->exec(QString::fromUtf8(sql));

    // Leaving here keeps m_pg and m_pgSession null, which is the sign REQUIRE_ENGINE looks for to
    // skip the PostgreSQL rows.
    if (testsupport::pgAdminConninfo().isEmpty()) return;
    m_pg = std::make_unique<testsupport::PgTestDatabase>();
    PGconn *conn = PQconnectdb(m_pg->conninfo().toUtf8().constData());
    // The install comes before the grant below, which needs the role talvo_user to exist. As on
    // the SQLite side, the outcomes are collected first and checked after the connection is
    // closed.
    const bool installed = erpdb::postgres::install(conn, &error);
    // The ERP user of the tests: a role of the server, shared by every test database.
    const QString roleError = pgRun(conn, "DO $$ BEGIN"
                                          "  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'auditor') THEN"
                                          "    BEGIN CREATE ROLE auditor NOLOGIN;"
                                          "    EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; END;"
                                          "  END IF;"
                                          " END $$");
    // Without this membership the "set role talvo_user" of becomeErpUser would be refused.
    // Granting it again on a server that already has it is no error, so repeated runs work.
    const QString grantError = pgRun(conn, "GRANT talvo_user TO auditor");
    PQfinish(conn);
    QVERIFY2(installed, error.c_str());
    QVERIFY2(roleError.isEmpty(), qPrintable(roleError));
    QVERIFY2(grantError.isEmpty(), qPrintable(grantError));
    m_pgSession = std::make_unique<Session>(kPostgres, m_pg->conninfo(), QStringLiteral("erp_postgres"));
    // The rows are inserted with the rights of the connecting user, before the session becomes the
    // ERP user. From then on the tests run under the grants of talvo_user, so a right that role
    // lacks shows up as a failed test and not as a failed fixture.
    for (const char *sql : kFixture) m_pgSession->exec(QString::fromUtf8(sql));
    m_pgSession->becomeErpUser();
}

void TstErpdbRoutines::cleanupTestCase()
{
    // PostgreSQL does not drop a database that still has connections, so the sessions end before
    // the object that holds the test database. The reset does nothing for a session that was not
    // created.
    m_sqliteSession.reset();
    m_pgSession.reset();
    m_pg.reset();
}

// Builds one table of calls and expected answers and repeats it for both engines, so neither
// engine can have an expectation of its own. The codes and dates refer to the rows of kFixture;
// changing a fixture row changes the expected values here.
void TstErpdbRoutines::routineCall_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<Params>("params");
    QTest::addColumn<db::Value>("expected");

    // A default Value is null; the name keeps the rows with null arguments readable.
    const db::Value null;
    struct Case {
        const char *name;
        const char *statement;
        Params params;
        db::Value expected;
    };
    // Dates and codes are bound as the module binds them: dates as date-times, codes as
    // floating-point numbers, a few as integers, texts or nulls.
    const auto cost = [](db::Value material, db::Value date, db::Value company) {
        // Material 10 in company 1 costs 12.5 from 5 January and 13.25 from 10 January, and the
        // answer is the latest cost up to the end of the day asked. So 9 January 23:59:59 gives
        // 12.5 and 4 January gives 0. Time of day does not count: the cost of material 11 stored
        // on 1 February at 18:30 already answers for that day at 08:00 with 9.5. No cost found
        // gives 0, a null argument gives null.
        return Params{{"material", material}, {"data", date}, {"empresa", company}};
    };
    // Serves permissao_empresa and possui_filhos, which both name their parameter codigo. Company
    // 1 is allowed through the user's own row and 2 through '*'; 3 belongs to another user and 4
    // has no row, so both give 0. Account 100 is the parent of 110 and 110 of 111, so the first
    // two have children and 111 has none. A null code gives 0 in both routines.
    const auto code = [](db::Value v) { return Params{{"codigo", v}}; };
    // The parameter is called "1" because the statement spells it :1. The cases feed in Oracle,
    // PostgreSQL and SQLite texts on both engines, so each routine has to recognise the wording of
    // all three. Text it does not recognise comes back unchanged, among it a lower-case
    // "ora-00001", and null stays null.
    const auto message = [](const char *text) { return Params{{"1", db::Value(QString::fromUtf8(text))}}; };
    const std::vector<Case> cases{
        {"custo_medio antes do primeiro custo", "custo_medio", cost(10.0, at(2024, 1, 4), 1.0), 0},
        {"custo_medio no dia do custo", "custo_medio", cost(10.0, at(2024, 1, 5), 1.0), 12.5},
        {"custo_medio com hora no dia do custo", "custo_medio", cost(10.0, at(2024, 1, 5, 13, 45, 10), 1.0), 12.5},
        {"custo_medio entre dois custos", "custo_medio", cost(10.0, at(2024, 1, 9, 23, 59, 59), 1.0), 12.5},
        {"custo_medio no dia do segundo custo", "custo_medio", cost(10.0, at(2024, 1, 10), 1.0), 13.25},
        {"custo_medio depois do ultimo custo", "custo_medio", cost(10.0, at(2024, 12, 31, 23, 0), 1.0), 13.25},
        {"custo_medio de outra empresa", "custo_medio", cost(10.0, at(2024, 1, 4), 2.0), 7},
        {"custo_medio de custo lancado com hora no mesmo dia", "custo_medio", cost(11.0, at(2024, 2, 1, 8, 0), 2.0),
         9.5},
        {"custo_medio na vespera de custo lancado com hora", "custo_medio", cost(11.0, at(2024, 1, 31, 23, 59, 59), 2.0),
         0},
        {"custo_medio de empresa sem custos", "custo_medio", cost(10.0, at(2024, 1, 20), 3.0), 0},
        {"custo_medio de material sem custos", "custo_medio", cost(11.0, at(2024, 1, 20), 1.0), 0},
        {"custo_medio de codigo fracionario", "custo_medio", cost(10.5, at(2024, 1, 20), 1.0), 0},
        {"custo_medio codigos inteiros", "custo_medio", cost(qint64(10), at(2024, 1, 6), qint64(1)), 12.5},
        {"custo_medio parametros texto", "custo_medio", cost("10", "2024-01-11 08:00:00", "1"), 13.25},
        {"custo_medio data nula", "custo_medio", cost(10.0, null, 1.0), null},
        {"custo_medio material nulo", "custo_medio", cost(null, at(2024, 1, 6), 1.0), null},
        {"custo_medio empresa nula", "custo_medio", cost(10.0, at(2024, 1, 6), null), null},
        {"custo_medio de colunas", "custo_medio de colunas", cost(10.0, at(2024, 1, 6, 7, 0), 1.0), 12.5},
        {"custo_medio numeric", "custo_medio numeric", cost(10.0, at(2024, 1, 10, 7, 0), 1.0), 13.25},

        {"permissao_empresa do usuario", "permissao_empresa", code(1.0), 1},
        {"permissao_empresa de todos", "permissao_empresa", code(2.0), 1},
        {"permissao_empresa de outro usuario", "permissao_empresa", code(3.0), 0},
        {"permissao_empresa sem linha", "permissao_empresa", code(4.0), 0},
        {"permissao_empresa nula", "permissao_empresa", code(null), 0},
        {"permissao_empresa inteiro", "permissao_empresa", code(qint64(2)), 1},
        {"permissao_empresa texto", "permissao_empresa", code("1"), 1},
        {"permissao_empresa de coluna permitida", "permissao_empresa de coluna", code(1.0), 1},
        {"permissao_empresa de coluna negada", "permissao_empresa de coluna", code(4.0), 0},

        {"possui_filhos conta pai", "possui_filhos", code(100.0), 1},
        {"possui_filhos conta intermediaria", "possui_filhos", code(110.0), 1},
        {"possui_filhos conta folha", "possui_filhos", code(111.0), 0},
        {"possui_filhos conta inexistente", "possui_filhos", code(999.0), 0},
        {"possui_filhos nula", "possui_filhos", code(null), 0},
        {"possui_filhos inteiro", "possui_filhos", code(qint64(100)), 1},
        {"possui_filhos de coluna pai", "possui_filhos de coluna", code(110.0), 1},
        {"possui_filhos de coluna folha", "possui_filhos de coluna", code(111.0), 0},

        {"mensagem_erro ORA-00001", "mensagem_erro",
         message("ORA-00001: unique constraint (TALVO_FIS.PK_EMPRESA) violated"), kDuplicado},
        {"mensagem_erro chave duplicada PostgreSQL", "mensagem_erro",
         message("ERROR:  duplicate key value violates unique constraint \"pk_empresa\"\n"
                 "DETAIL:  Key (codigo_empresa)=(1) already exists."),
         kDuplicado},
        {"mensagem_erro chave duplicada SQLite", "mensagem_erro",
         message("UNIQUE constraint failed: empresa.codigo_empresa"), kDuplicado},
        {"mensagem_erro ORA-02291", "mensagem_erro",
         message("ORA-02291: integrity constraint (TALVO_MAT.FK_MATERIAL_1) violated - parent key not found"),
         kRelacionado},
        {"mensagem_erro ORA-02292", "mensagem_erro",
         message("ORA-02292: integrity constraint (TALVO_MAT.FK_MATERIAL_1) violated - child record found"),
         kRelacionado},
        {"mensagem_erro chave estrangeira PostgreSQL", "mensagem_erro",
         message("ERROR:  update or delete on table \"grupo\" violates foreign key constraint \"fk_material_1\" on "
                 "table \"material\""),
         kRelacionado},
        {"mensagem_erro chave estrangeira SQLite", "mensagem_erro", message("FOREIGN KEY constraint failed"),
         kRelacionado},
        {"mensagem_erro ORA-01400", "mensagem_erro",
         message("ORA-01400: cannot insert NULL into (\"TALVO_FIS\".\"EMPRESA\".\"RAZAO_SOCIAL\")"), kObrigatorio},
        {"mensagem_erro campo nulo PostgreSQL", "mensagem_erro",
         message("ERROR:  null value in column \"razao_social\" of relation \"empresa\" violates not-null constraint"),
         kObrigatorio},
        {"mensagem_erro campo nulo SQLite", "mensagem_erro", message("NOT NULL constraint failed: empresa.razao_social"),
         kObrigatorio},
        {"mensagem_erro ORA-02290", "mensagem_erro", message("ORA-02290: check constraint (TALVO.CK_X) violated"),
         kInvalido},
        {"mensagem_erro restricao PostgreSQL", "mensagem_erro",
         message("ERROR:  new row for relation \"empresa\" violates check constraint \"ck_empresa\""), kInvalido},
        {"mensagem_erro restricao SQLite", "mensagem_erro", message("CHECK constraint failed: ck_empresa"), kInvalido},
        {"mensagem_erro ORA-03113", "mensagem_erro", message("ORA-03113: end-of-file on communication channel"),
         kConexao},
        {"mensagem_erro ORA-03114", "mensagem_erro", message("ORA-03114: not connected to ORACLE"), kConexao},
        {"mensagem_erro conexao fechada PostgreSQL", "mensagem_erro",
         message("server closed the connection unexpectedly\n\tThis probably means the server terminated abnormally"),
         kConexao},
        {"mensagem_erro sem conexao PostgreSQL", "mensagem_erro", message("no connection to the server\n"), kConexao},
        {"mensagem_erro conexao encerrada PostgreSQL", "mensagem_erro",
         message("FATAL:  terminating connection due to administrator command"), kConexao},
        {"mensagem_erro ORA-01031", "mensagem_erro", message("ORA-01031: insufficient privileges"), kPermissao},
        {"mensagem_erro permissao PostgreSQL", "mensagem_erro",
         message("ERROR:  permission denied for table empresa"), kPermissao},
        {"mensagem_erro somente leitura SQLite", "mensagem_erro", message("attempt to write a readonly database"),
         kPermissao},
        {"mensagem_erro acesso negado SQLite", "mensagem_erro", message("access permission denied"), kPermissao},
        {"mensagem_erro outro texto", "mensagem_erro", message("Tabela TALVO_MAT.SALDO não encontrada"),
         QStringLiteral("Tabela TALVO_MAT.SALDO não encontrada")},
        {"mensagem_erro codigo em minusculas", "mensagem_erro", message("ora-00001 em minúsculas"),
         QStringLiteral("ora-00001 em minúsculas")},
        {"mensagem_erro nula", "mensagem_erro", Params{{"1", null}}, null},

        {"usuario da sessao", "usuario", {}, QStringLiteral("auditor")},
    };
    // Each case becomes two rows, and the engine in front of the name keeps the row names distinct
    // and lets one row be run alone from the command line.
    for (const QString &engine : {kSqlite, kPostgres})
        for (const auto &c : cases)
            QTest::addRow("%s: %s", engine == kSqlite ? "sqlite" : "postgres", c.name)
                << engine << QString::fromUtf8(c.statement) << c.params << c.expected;
}

void TstErpdbRoutines::routineCall()
{
    QFETCH(QString, engine);
    QFETCH(QString, statement);
    QFETCH(Params, params);
    QFETCH(db::Value, expected);
    REQUIRE_ENGINE(engine);

    // Both engines go through the same path: the key picks the spelling, the parameters are bound
    // by name, and sameAnswer evens out the number types, so 1 matches whether it comes back as an
    // integer or as a floating-point number.
    const db::Value actual = session(engine).call(statement, params);
    QVERIFY2(sameAnswer(actual, expected),
             qPrintable(QStringLiteral("got %1, expected %2").arg(describe(actual), describe(expected))));
}

// The engine's own message of a real failure reads as the sentence of its kind.
void TstErpdbRoutines::engineErrorsAreTranslated_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QString>("expected");
    struct Case {
        const char *name;
        const char *sql;
        QString expected;
    };
    // Each statement breaks one rule against the fixture: company 1 exists already, group 9 does
    // not exist, group 1 still has materials 10 and 11, and razao_social may not be null. As all
    // of them fail, the shared rows stay as they were for the tests that follow.
    const std::vector<Case> cases{
        {"chave duplicada", "insert into talvo_fis.empresa (codigo_empresa, razao_social) values (1, 'Repetida')",
         kDuplicado},
        {"registro pai inexistente",
         "insert into talvo_mat.material (codigo_material, descricao, tipo_material, codigo_grupo, codigo_familia)"
         " values (99, 'Sem grupo', 'P', 9, 9)",
         kRelacionado},
        {"registro com dependentes", "delete from talvo_mat.grupo where codigo_grupo = 1", kRelacionado},
        {"campo obrigatorio", "insert into talvo_fis.empresa (codigo_empresa, razao_social) values (50, null)",
         kObrigatorio},
    };
    for (const QString &engine : {kSqlite, kPostgres})
        for (const auto &c : cases)
            QTest::addRow("%s: %s", engine == kSqlite ? "sqlite" : "postgres", c.name)
                << engine << QString::fromUtf8(c.sql) << c.expected;
}

void TstErpdbRoutines::engineErrorsAreTranslated()
{
    QFETCH(QString, engine);
    QFETCH(QString, failing);
    QFETCH(QString, expected);
    REQUIRE_ENGINE(engine);

    Session &s = session(engine);
    QString raw;
    try {
        s.exec(failing);
        // QFAIL returns from the test and throws nothing, so the handler below does not catch it.
        QFAIL("the statement did not fail");
    } catch (const db::Error &e) {
        raw = e.message();
    }
    // The routine hands unknown text back unchanged. If the engine's message already were the
    // expected sentence, the comparison below would pass without any translation, so this check
    // rules that out.
    QVERIFY(raw != expected);
    QCOMPARE(s.call(QStringLiteral("mensagem_erro"), {{"1", raw}}).toText(), expected);
}

void TstErpdbRoutines::currentCompanyIsPerSession()
{
    QFETCH(QString, engine);
    REQUIRE_ENGINE(engine);

    // Uses two new connections instead of the shared session, because the first check needs a
    // session in which no company was ever set, and because the value must not leak from one to
    // the other.
    Session a(engine, target(engine), QStringLiteral("erp_a"));
    Session b(engine, target(engine), QStringLiteral("erp_b"));
    if (engine == kPostgres) {
        a.becomeErpUser();
        b.becomeErpUser();
    }
    const QString get = QStringLiteral("get_empresa");
    // Before any call to set_empresa the current company is null, not 0.
    QVERIFY(a.call(get).isNull());

    // The company is given as a floating-point number, a text and an integer in turn, and must
    // come back as the same number. After each change the other session is read too, or was set
    // before, to show that a keeps 12 while b holds 7.
    a.perform(QStringLiteral("set_empresa"), {{"empresa", 12.0}});
    QVERIFY(sameAnswer(a.call(get), 12));
    QVERIFY(b.call(get).isNull());

    b.perform(QStringLiteral("set_empresa"), {{"empresa", "7"}});
    QVERIFY(sameAnswer(b.call(get), 7));
    QVERIFY(sameAnswer(a.call(get), 12));

    a.perform(QStringLiteral("set_empresa"), {{"empresa", qint64(3)}});
    QVERIFY(sameAnswer(a.call(get), 3));
    // Null is a valid argument: it clears the company instead of leaving the previous 3 in place.
    a.perform(QStringLiteral("set_empresa"), {{"empresa", db::Value()}});
    QVERIFY(a.call(get).isNull());

    // A text is accepted only when it reads as a number: "7" worked above, "doze" has to raise
    // db::Error on both engines.
    QVERIFY_THROWS_EXCEPTION(db::Error, a.perform(QStringLiteral("set_empresa"), {{"empresa", "doze"}}));
}

void TstErpdbRoutines::nlsParametersAreSessionSettings()
{
    QFETCH(QString, engine);
    REQUIRE_ENGINE(engine);

    // Needs a session of its own, since the settings last as long as the connection and would
    // otherwise change how later tests on the shared session read dates.
    Session s(engine, target(engine), QStringLiteral("erp_nls"));
    if (engine == kPostgres) s.becomeErpUser();
    // Before the call the value may be null or empty, depending on where the engine keeps it; the
    // text is empty either way. On PostgreSQL the second argument of current_setting turns an
    // unknown setting into null instead of an error.
    QVERIFY(s.call(QStringLiteral("nls_date_format")).toText().isEmpty());

    s.perform(QStringLiteral("set_nls_parameters"));
    QCOMPARE(s.call(QStringLiteral("nls_date_format")).toText(), QStringLiteral("DD/MM/YYYY"));
    QCOMPARE(s.call(QStringLiteral("nls_numeric_characters")).toText(), QStringLiteral(",."));
    if (engine == kPostgres) {
        // Dates typed day first read as such.
        QCOMPARE(s.scalar(QStringLiteral("select to_char(date '01/02/2024', 'YYYY-MM-DD')")).toText(),
                 QStringLiteral("2024-02-01"));
        // Opened after the first session changed its settings, so an empty value here shows that
        // they were not stored for the whole database.
        Session other(engine, target(engine), QStringLiteral("erp_nls_other"));
        QVERIFY(other.call(QStringLiteral("nls_date_format")).toText().isEmpty());
    }
}

// A failed on-line posting leaves its record for the package; grava copies it into the
// work table and zera forgets it.
void TstErpdbRoutines::failedPostingIsRecordedAndCopied()
{
    QFETCH(QString, engine);
    REQUIRE_ENGINE(engine);

    // Works on the shared session, so the record and the copied row made here have to be removed
    // again before the test ends.
    Session &s = session(engine);
    const QString description = QStringLiteral("Conta 1.1.1 sem contrapartida no período");
    QString raw;
    try {
        // This call is expected to fail. The error must carry both the marker CTB_ONLINE and the
        // description passed in, and it must not take the record of the failure away with it.
        s.perform(QStringLiteral("contabiliza_documento"), {{"empresa", 1.0},
                                                             {"chave", 5501.0},
                                                             {"especie", "NFE"},
                                                             {"documento", "000123"},
                                                             {"descricao", description}});
        QFAIL("the posting did not fail");
    } catch (const db::Error &e) {
        raw = e.message();
    }
    QVERIFY2(raw.contains(QStringLiteral("CTB_ONLINE")), qPrintable(raw));
    QVERIFY2(raw.contains(description), qPrintable(raw));

    // The record has to outlast the failed statement, while the work table is still empty: the
    // failure alone does not fill it, only grava_inconsistencia does.
    QVERIFY(sameAnswer(s.scalar(QStringLiteral("select count(*) from talvo_fis.inconsistencia_registro")), 1));
    QVERIFY(sameAnswer(s.scalar(QStringLiteral("select count(*) from talvo_fis.inconsistencia_contabilizacao")), 0));

    s.perform(QStringLiteral("grava_inconsistencia"));
    db::Query q(s.alias());
    q.setSql(QStringLiteral("select codigo_empresa, chave, especie, documento, descricao_erro, data"
                            "  from talvo_fis.inconsistencia_contabilizacao"));
    q.open();
    QVERIFY(!q.eof());
    // The company and the key were bound as floating-point numbers and must be readable as
    // integers. The document number is text, so 000123 keeps its leading zeros. The date is not
    // passed by the caller; only its validity is checked, since its value depends on the moment of
    // the run.
    QCOMPARE(q.field(0).asInteger(), qint64(1));
    QCOMPARE(q.field(1).asInteger(), qint64(5501));
    QCOMPARE(q.field(2).asString(), QStringLiteral("NFE"));
    QCOMPARE(q.field(3).asString(), QStringLiteral("000123"));
    QCOMPARE(q.field(4).asString(), description);
    QVERIFY(q.field(5).asDateTime().isValid());
    // Exactly one row is expected, so a second copy of the same record would fail here.
    q.next();
    QVERIFY(q.eof());
    q.close();

    s.perform(QStringLiteral("zera_inconsistencia"));
    QVERIFY(sameAnswer(s.scalar(QStringLiteral("select count(*) from talvo_fis.inconsistencia_registro")), 0));
    // The work table is emptied by its reader, not by the package.
    QVERIFY(sameAnswer(s.scalar(QStringLiteral("select count(*) from talvo_fis.inconsistencia_contabilizacao")), 1));
    // Empties the work table so that the last count can show that grava_inconsistencia, run after
    // zera_inconsistencia, finds nothing to copy. It also leaves the shared tables as the test
    // found them.
    s.exec(QStringLiteral("delete from talvo_fis.inconsistencia_contabilizacao"));
    s.perform(QStringLiteral("grava_inconsistencia"));
    QVERIFY(sameAnswer(s.scalar(QStringLiteral("select count(*) from talvo_fis.inconsistencia_contabilizacao")), 0));
}

// The host's connection parameters (a password among them) stay with the session that
// wrote them.
void TstErpdbRoutines::sessionRowsAreVisibleOnlyToTheirSession()
{
    // There is no engine column here: the test exists for PostgreSQL alone and is skipped as a
    // whole when no server is configured.
    REQUIRE_ENGINE(kPostgres);
    // Both sessions belong to the same user and role in the same database, so the only thing that
    // can tell their rows apart is the session itself.
    Session host(kPostgres, m_pg->conninfo(), QStringLiteral("erp_host"));
    Session other(kPostgres, m_pg->conninfo(), QStringLiteral("erp_other"));
    host.becomeErpUser();
    other.becomeErpUser();

    const QString insert = QStringLiteral("insert into talvo.talvo_session (name, c_value, n_value) values (:n, :v, :o)");
    host.exec(insert, {{"n", "*BDE*PASSWORD"}, {"v", "segredo"}, {"o", 1.0}});
    host.exec(insert, {{"n", "*BDE*LANGUAGE"}, {"v", "3"}, {"o", 2.0}});

    const QString count = QStringLiteral("select count(*) from talvo.talvo_session where name like '*BDE*%'");
    // In LIKE the asterisks are ordinary characters and only the percent sign is a wildcard, so
    // this counts the names that begin with *BDE*.
    QVERIFY(sameAnswer(host.scalar(count), 2));
    QVERIFY(sameAnswer(other.scalar(count), 0));
    // Rows of another session are not refused but invisible: the delete, and the update that has
    // no condition at all, succeed and touch 0 rows.
    QCOMPARE(other.exec(QStringLiteral("delete from talvo.talvo_session where name like '*BDE*%'")), 0);
    QCOMPARE(other.exec(QStringLiteral("update talvo.talvo_session set c_value = 'x'")), 0);
    // Reading is filtered silently, but writing a row under another session's number is an error.
    // The number is the backend process id, fetched from the host connection, so it belongs to a
    // session that really exists.
    QVERIFY_THROWS_EXCEPTION(db::Error,
                             other.exec(QStringLiteral("insert into talvo.talvo_session (name, c_value, session_id)"
                                                       " values ('*BDE*SERVER NAME', 'x', :s)"),
                                        {{"s", host.scalar(QStringLiteral("select pg_backend_pid()"))}}));
    // Two rows deleted by their owner prove that the other session's delete removed none of them.
    QCOMPARE(host.exec(QStringLiteral("delete from talvo.talvo_session where name like '*BDE*%'")), 2);
}

// The role talvo_user belongs to the server: a second database installs next to the first.
void TstErpdbRoutines::secondDatabaseOnTheServerInstalls()
{
    REQUIRE_ENGINE(kPostgres);
    // A fresh database without the fixture, on a server where talvo_user exists already from
    // initTestCase.
    testsupport::PgTestDatabase second;
    PGconn *conn = PQconnectdb(second.conninfo().toUtf8().constData());
    std::string installError;
    std::string uninstallError;
    std::string reinstallError;
    // The whole sequence of install, query, uninstall and install again runs before the first
    // check, because a failed check returns at once and would leave the connection open. Each step
    // has its own error string so that a later step cannot overwrite an earlier message.
    const bool installed = erpdb::postgres::install(conn, &installError);
    // One query shows that a routine can be called and that dual has its single row. Company 1 has
    // no permission row here, so the expected answer is "0 1".
    PGresult *r = PQexec(conn, "select talvo.permissao_empresa(1), (select count(*) from dual)");
    const QString answer = QString::fromUtf8(PQgetvalue(r, 0, 0)) + QLatin1Char(' ') + QString::fromUtf8(PQgetvalue(r, 0, 1));
    PQclear(r);
    const bool uninstalled = erpdb::postgres::uninstall(conn, &uninstallError);
    // Counts the schemas whose names begin with talvo: uninstall must leave none, otherwise the
    // install that follows would not start from an empty database.
    r = PQexec(conn, "select count(*) from pg_namespace where nspname like 'talvo%'");
    const QString schemasLeft = QString::fromUtf8(PQgetvalue(r, 0, 0));
    PQclear(r);
    const bool reinstalled = erpdb::postgres::install(conn, &reinstallError);
    PQfinish(conn);

    QVERIFY2(installed, installError.c_str());
    QCOMPARE(answer, QStringLiteral("0 1"));
    QVERIFY2(uninstalled, uninstallError.c_str());
    QCOMPARE(schemasLeft, QStringLiteral("0"));
    QVERIFY2(reinstalled, reinstallError.c_str());
}

void TstErpdbRoutines::sqliteShellOpensTheFolder()
{
    QProcess shell;
    // The shell starts inside the folder because attach.sql and main.db are given as bare file
    // names. The sqlite3 program has to be on the search path.
    shell.setWorkingDirectory(m_folder);
    shell.start(QStringLiteral("sqlite3"),
                {QStringLiteral("-init"), QStringLiteral("attach.sql"), QStringLiteral("main.db"),
                 QStringLiteral("select count(*) from talvo_mat.almoxarifado; select dummy from dual;")});
    // Waits up to 30 seconds. The result is also false when the program could not be started, and
    // errorString then gives the reason.
    QVERIFY2(shell.waitForFinished(30000), qPrintable(shell.errorString()));
    QCOMPARE(shell.exitCode(), 0);
    // Error output is compared as well as the exit code, so a complaint from attach.sql is noticed
    // even if the shell goes on and ends with 0.
    QCOMPARE(QString::fromUtf8(shell.readAllStandardError()), QString());
    // The 2 counts the two almoxarifado rows of the fixture and the X is the row of dual, which
    // shows that both an attached schema and the main file can be read.
    QCOMPARE(QString::fromUtf8(shell.readAllStandardOutput()), QStringLiteral("2\nX\n"));
}

// The routines keep prepared statements; they must not keep the connection from closing.
void TstErpdbRoutines::sqliteConnectionClosesAfterRoutinesRan()
{
    std::string error;
    sqlite3 *db = erpdb::sqlite::open(m_folder.toStdString(), false, kUser, &error);
    QVERIFY2(db, error.c_str());
    // Calls six routines in one statement, so that those which prepare statements of their own
    // have done so before the close. A new routine that keeps a prepared statement should be added
    // here.
    const int rc = sqlite3_exec(db,
                                "select talvo_mat_custo_medio(10, '2024-01-06', 1), talvo_permissao_empresa(1),"
                                " talvo_pkg_erro_mensagem_erro('x'), talvo_pkg_talvo_set_empresa(1),"
                                " talvo_pkg_talvo_get_empresa(), talvo_user()",
                                nullptr, nullptr, nullptr);
    QCOMPARE(rc, SQLITE_OK);
    // sqlite3_close answers SQLITE_BUSY while a prepared statement of the connection is not
    // finalized, so SQLITE_OK shows that the routines released theirs.
    QCOMPARE(sqlite3_close(db), SQLITE_OK);
}

// The SQLite cost routine keeps the cost rows it has read while they cannot have changed:
// a statement that reads talvo_mat (as the reports do) sees a cost changed by another
// connection, by its own connection inside a transaction, and again after that rollback.
void TstErpdbRoutines::sqliteCostRoutineSeesEveryChange()
{
    Session &own = session(kSqlite);
    // 6 January lies between the two costs of material 10, so the answer comes from the row of 5
    // January, the one the update below changes.
    const Params day6 = Params{{"material", 10.0}, {"data", at(2024, 1, 6)}, {"empresa", 1.0}};
    // The spelling with columns is used on purpose: the statement itself then reads talvo_mat,
    // which is the situation in which kept rows must be noticed as outdated.
    const auto cost = [&] { return own.call(QStringLiteral("custo_medio de colunas"), day6).toDouble(); };
    const QString update = QStringLiteral("update talvo_mat.custo_medio_diario set custo_medio = %1"
                                          " where codigo_empresa = 1 and codigo_material = 10"
                                          " and data = '2024-01-05 00:00:00'");
    QCOMPARE(cost(), 12.5);
    // The repeated call gives the routine the chance to answer from rows it has kept, so that the
    // change made next by the other connection really tests whether they are dropped.
    QCOMPARE(cost(), 12.5);

    std::string error;
    sqlite3 *other = erpdb::sqlite::open(m_folder.toStdString(), false, kUser, &error);
    QVERIFY2(other, error.c_str());
    QCOMPARE(sqlite3_exec(other, update.arg(20).toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    QCOMPARE(cost(), 20.0);

    // The uncommitted 30 must be seen by its own connection. After the rollback the answer has to
    // be 20, the value the other connection committed, and neither the 30 nor the first 12.5.
    own.exec(QStringLiteral("begin"));
    own.exec(update.arg(30));
    QCOMPARE(cost(), 30.0);
    own.exec(QStringLiteral("rollback"));
    QCOMPARE(cost(), 20.0);

    // Puts the fixture's cost back, since the row is shared with the other tests, and checks the
    // change from outside once more on the way.
    QCOMPARE(sqlite3_exec(other, update.arg(12.5).toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    QCOMPARE(sqlite3_close(other), SQLITE_OK);
    QCOMPARE(cost(), 12.5);
}

// The SQLite cost routine reads the cost rows of the days it is asked about, a month at a
// time: days asked in any order within one statement (forward, back across years, both
// ends of the history, before the first cost) get the cost the table gives for each.
void TstErpdbRoutines::sqliteCostRoutineAnswersDaysInAnyOrder()
{
    std::string error;
    sqlite3 *db = erpdb::sqlite::open(m_folder.toStdString(), false, kUser, &error);
    QVERIFY2(db, error.c_str());
    // Returns the error text, or an empty string on success, so that a failing QCOMPARE prints
    // SQLite's message. The message is allocated by SQLite and is copied before sqlite3_free,
    // which accepts null when there was no error.
    const auto exec = [db](const QString &sql) {
        char *message = nullptr;
        const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message);
        const QString text = QString::fromUtf8(message ? message : "");
        sqlite3_free(message);
        return rc == SQLITE_OK ? QString() : text;
    };
    // Material 10 of company 7: a cost every 9 days from 2021-01-03 to 2024-12-27, some
    // stored with a time of day.
    QCOMPARE(exec(QStringLiteral(
                 "insert into talvo_mat.custo_medio_diario (codigo_empresa, codigo_material, data, custo_medio)"
                 " with recursive n(i) as (select 0 union all select i + 1 from n where i < 160)"
                 " select 7, 10, datetime('2021-01-03', '+' || (i * 9) || ' days', case when i % 4 = 1 then '+13 hours'"
                 " else '+0 hours' end), 1.0 + i from n")),
             QString());
    // A temporary table exists only in this connection, so nothing of it stays in the folder. The
    // column ordem keeps the scrambled order: its days are (i * 389) % 2100 counted from the
    // start, so i = 5 asks for day 1945 and i = 6 jumps back to day 234.
    QCOMPARE(exec(QStringLiteral("create temp table dias (ordem integer, dia text)")), QString());
    // Days in a scrambled order over 2020 to 2025.
    QCOMPARE(exec(QStringLiteral("insert into temp.dias with recursive n(i) as (select 0 union all select i + 1 from n"
                                 " where i < 700) select i, datetime('2020-06-01', '+' || ((i * 389) % 2100) || ' days',"
                                 " case when i % 3 = 0 then '+18 hours' else '+0 hours' end) from n")),
             QString());
    // Compares the routine with a subquery that finds the last cost before the next midnight, or
    // 0. With i = 1 the cost 2.0 is stored on 2021-01-12 at 13:00; asked for that day at 00:00,
    // the limit is 2021-01-13, so 2.0 is expected. Each match adds 1 to the sum, and a null answer
    // adds nothing, so the sum reaches the count only if every day agrees.
    sqlite3_stmt *q = nullptr;
    QCOMPARE(sqlite3_prepare_v2(db,
                                "select count(*), sum(talvo_mat_custo_medio(10, d.dia, 7) = coalesce((select c.custo_medio"
                                " from talvo_mat.custo_medio_diario c where c.codigo_empresa = 7 and c.codigo_material = 10"
                                " and c.data < date(d.dia, '+1 day') order by c.data desc limit 1), 0)) from"
                                " (select * from temp.dias order by ordem) d",
                                -1, &q, nullptr),
             SQLITE_OK);
    QCOMPARE(sqlite3_step(q), SQLITE_ROW);
    // i runs from 0 to 700, which makes 701 days. Checking the count first makes sure the sum
    // below is measured against the full list.
    QCOMPARE(sqlite3_column_int(q, 0), 701);
    QCOMPARE(sqlite3_column_int(q, 1), 701);
    // Finalized before the close, which would otherwise report the connection as busy.
    sqlite3_finalize(q);
    // The fixture has no costs for company 7, so this removes just the rows added by this test.
    QCOMPARE(exec(QStringLiteral("delete from talvo_mat.custo_medio_diario where codigo_empresa = 7")), QString());
    QCOMPARE(sqlite3_close(db), SQLITE_OK);
}

void TstErpdbRoutines::sqliteMissingFilesAreErrors()
{
    std::string error;
    const QString missing = m_dir->filePath(QStringLiteral("nao_existe"));
    // With the create flag false, a folder that does not exist is an error that names the path,
    // and the attempt must not leave a new folder behind.
    QVERIFY(!erpdb::sqlite::open(missing.toStdString(), false, kUser, &error));
    QVERIFY2(QString::fromStdString(error).contains(missing), error.c_str());
    QVERIFY(!QDir(missing).exists());

    // A folder whose schema file went missing: attaching would create an empty one.
    const QString partial = m_dir->filePath(QStringLiteral("parcial"));
    sqlite3 *db = erpdb::sqlite::open(partial.toStdString(), true, kUser, &error);
    QVERIFY2(db, error.c_str());
    QVERIFY2(erpdb::sqlite::createSchema(db, &error), error.c_str());
    sqlite3_close(db);
    // The connection is closed before the file is removed, so the folder is complete except for
    // this one schema file.
    QVERIFY(QFile::remove(partial + QStringLiteral("/talvo_pcp.db")));

    QVERIFY(!erpdb::sqlite::open(partial.toStdString(), false, kUser, &error));
    QVERIFY2(QString::fromStdString(error).contains(QStringLiteral("talvo_pcp.db")), error.c_str());
    // The refusal has to come before anything is attached, because SQLite creates a database file
    // that does not exist when it attaches it.
    QVERIFY(!QFile::exists(partial + QStringLiteral("/talvo_pcp.db")));

    db = nullptr;
    // Opens main.db directly, without SQLITE_OPEN_CREATE, to test prepareConnection on a handle
    // that the caller opened itself. It has to detect the absent schema file just as open does,
    // and the handle is still the caller's to close afterwards.
    QCOMPARE(sqlite3_open_v2((partial + QStringLiteral("/main.db")).toUtf8().constData(), &db, SQLITE_OPEN_READWRITE,
                             nullptr),
             SQLITE_OK);
    QVERIFY(!erpdb::sqlite::prepareConnection(db, partial.toStdString(), kUser, &error));
    sqlite3_close(db);
    QVERIFY2(QString::fromStdString(error).contains(QStringLiteral("talvo_pcp.db")), error.c_str());
}

void TstErpdbRoutines::sqliteCompensatedSumKeepsInfinity_data()
{
    // The text is placed into the SQL after the word values and is not bound, so it must be a list
    // of rows in parentheses. SQLite names the single column column1.
    QTest::addColumn<QString>("values");   // a values list
    QTest::addColumn<double>("sum");
    QTest::newRow("finite") << "(0.1), (0.2), (0.3)" << 0.6;
    // 9e999 is beyond the range of a double, and SQLite reads such a literal as infinity. The
    // infinite term stands in the middle in this row and first in the next, so finite terms are
    // added both before and after it.
    QTest::newRow("an infinite term") << "(1.5), (9e999), (2.25)" << qInf();
    QTest::newRow("minus infinity first") << "(-9e999), (1.5)" << -qInf();
}

// An infinite term makes the sum infinite, as SQLite's own sum does: compensating it gave
// NaN, which SQLite hands on as null, and the junk vanished from the synthetic report.
void TstErpdbRoutines::sqliteCompensatedSumKeepsInfinity()
{
    QFETCH(QString, values);
    QFETCH(double, sum);
    const db::Value v =
        session(kSqlite).scalar(QStringLiteral("select soma_compensada(column1) from (values %1)").arg(values));
    // SQLite turns NaN into null, so this check is the one that catches a sum that went through
    // infinity minus infinity.
    QVERIFY(!v.isNull());
    // Infinity needs its own comparison, because the difference of two equal infinities is NaN and
    // fails any tolerance. The finite sum may differ from 0.6 in its last bits.
    if (std::isinf(sum))
        QCOMPARE(v.toDouble(), sum);
    else
        QVERIFY(qAbs(v.toDouble() - sum) < 1e-15);
}

void TstErpdbRoutines::sqliteDecimalRound_data()
{
    // The call is SQL text placed after "select", so arithmetic such as 0.1 + 0.2 is done by
    // SQLite itself before arredonda sees the value.
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("result");   // the decimal whose nearest binary number it is; "null"; a type name
    // SQLite's binary quotient 17680.072662 / 701.568 lies just below the exact 25.200796875.
    QTest::newRow("back to the decimal") << "arredonda(17680.072662 / 701.568, 12)" << "25.200796875";
    // Halves go away from zero: 2.5 gives 3 and, in the next row, -2.5 gives -3. Rounding to the
    // even neighbour would give 2 and -2.
    QTest::newRow("an exact half goes up") << "arredonda(2.5, 0)" << "3";
    QTest::newRow("a negative half goes down") << "arredonda(-2.5, 0)" << "-3";
    // In binary 0.1 + 0.2 is slightly above 0.3; rounding to eight decimals must give the double
    // that the text 0.3 gives.
    QTest::newRow("eight decimals") << "arredonda(0.1 + 0.2, 8)" << "0.3";
    QTest::newRow("an integer comes back as a real") << "typeof(arredonda(5, 2))" << "real";
    // The value already uses 16 significant digits, about all a double holds, so asking for three
    // decimals must return it unchanged and not disturb its last digits.
    QTest::newRow("beyond the digits a double has") << "arredonda(123456789012345.6, 3)" << "123456789012345.6";
    QTest::newRow("null") << "arredonda(null, 2)" << "null";
}

// The stand-in's round, as PostgreSQL rounds an exact decimal.
void TstErpdbRoutines::sqliteDecimalRound()
{
    QFETCH(QString, call);
    QFETCH(QString, result);
    const db::Value v = session(kSqlite).scalar(QStringLiteral("select ") + call);
    if (result == QLatin1String("null")) {
        QVERIFY(v.isNull());
    } else if (v.type() == db::FieldType::Text) {
        // Only the typeof call returns text; there the name of the type itself is the expected
        // result.
        QCOMPARE(v.toText(), result);
    } else {
        // The type is checked apart from the value, because a whole result such as 3 must still
        // come back as a floating-point number and not as an integer.
        QCOMPARE(v.type(), db::FieldType::Float);
        QCOMPARE(v.toDouble(), result.toDouble());   // the very binary number
    }
}

// Runs the tests on a QCoreApplication, so no display is needed. The moc file is included after it
// because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TstErpdbRoutines)
#include "tst_erpdb_routines.moc"
