// Role passwords of the ERP database stand-in: the hash, and talvo.habilita_papel on
// SQLite and on PostgreSQL.
#include "ErpFixture.h"

#include "db/Database.h"
#include "db/Error.h"
#include "db/Query.h"
#include "erpdb/Sha256.h"

#include <QtTest>
#include <map>
#include <memory>

using erptest::kPostgres;
using erptest::kSqlite;

// Rows of one driver share the database that database() creates on first use, so a role password
// defined by one row is still there for the next. Row order therefore matters.
class TstRolePassword : public QObject {
    Q_OBJECT

private slots:
    void sha256_data();
    void sha256();
    void habilitaPapel_data();
    void habilitaPapel();
    void hashesAreNotReadableUnderTheRole();

private:
    erptest::ErpDatabase &database(const QString &driver);
    std::map<QString, std::unique_ptr<erptest::ErpDatabase>> m_databases;
};

void TstRolePassword::sha256_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("digest");
    // FIPS 180-4 examples, and lengths around the block's padding boundary.
    QTest::newRow("empty") << QByteArray()
                           << QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    QTest::newRow("abc") << QByteArray("abc")
                         << QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // 56 bytes plus the 0x80 byte and the 8-byte length make 65, one too many for a 64-byte block,
    // so the padding spills into a second one.
    QTest::newRow("two blocks") << QByteArray("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")
                                << QByteArray("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // 55 + 1 + 8 = 64: the longest message whose padding still fits in a single block.
    QTest::newRow("55 bytes") << QByteArray(55, 'a')
                              << QByteArray("9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318");
    // The message fills its block exactly, so the second block holds nothing but padding.
    QTest::newRow("64 bytes") << QByteArray(64, 'a')
                              << QByteArray("ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb");
    // 1000000 is 15625 blocks of 64 bytes, which exercises the chaining from block to block as
    // well as the padding.
    QTest::newRow("a million a") << QByteArray(1000000, 'a')
                                 << QByteArray("cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

void TstRolePassword::sha256()
{
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, digest);
    const erpdb::Sha256Digest d = erpdb::sha256(message.constData(), std::size_t(message.size()));
    // toHex() writes lower-case digits, so the expected digests must be lower case too.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(d.data()), int(d.size())).toHex(), digest);
}

erptest::ErpDatabase &TstRolePassword::database(const QString &driver)
{
    // The reference points into the map, so the assignment below is kept for later calls. If the
    // constructor throws, the entry stays null and the next call tries again.
    auto &slot = m_databases[driver];
    if (!slot)
        slot = std::make_unique<erptest::ErpDatabase>(driver);
    return *slot;
}

void TstRolePassword::habilitaPapel_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("defined");   // null: no password defined yet
    QTest::addColumn<QString>("given");
    QTest::addColumn<bool>("enabled");
    for (const QString &driver : {kSqlite, kPostgres}) {
        const auto row = [&](const char *name) -> QTestData & { return QTest::addRow("%s: %s", qPrintable(driver.toLower()), name); };
        // Must stay the first row of its driver: the null QString makes the test skip
        // defineRolePassword, and any earlier row would have left a password behind.
        row("no password defined") << driver << QString() << "QUALQUER1" << false;
        row("right password") << driver << "A1R4L7A2A4W2T2N4W9K9S7F3A7P2R" << "A1R4L7A2A4W2T2N4W9K9S7F3A7P2R" << true;
        // Differs from the defined password in the last character alone, so a comparison that
        // stopped early would be caught.
        row("wrong password") << driver << "A1R4L7A2A4W2T2N4W9K9S7F3A7P2R" << "A1U2M9Q4P9X2D2V3H7W2Q5V0L6K7U" << false;
        row("empty password") << driver << "A1R4L7A2A4W2T2N4W9K9S7F3A7P2R" << "" << false;
        // Defines a new password over the one the rows above left, so the old one must now be
        // refused.
        row("replaced password: the old one") << driver << "NOVA0000000000000000000000001"
                                              << "A1R4L7A2A4W2T2N4W9K9S7F3A7P2R" << false;
        row("replaced password: the new one") << driver << "NOVA0000000000000000000000001"
                                              << "NOVA0000000000000000000000001" << true;
    }
}

void TstRolePassword::habilitaPapel()
{
    QFETCH(QString, driver);
    QFETCH(QString, defined);
    QFETCH(QString, given);
    QFETCH(bool, enabled);
    // Checked before database(), which would otherwise try to create the PostgreSQL database.
    if (driver == kPostgres && !erptest::postgresAvailable())
        QSKIP("AUDITORIA_PG_CONNINFO não definido");
    erptest::ErpDatabase &erp = database(driver);
    if (!defined.isNull())
        erp.defineRolePassword(defined);

    erptest::HostConnection session(erp);
    const bool sqlite = driver == kSqlite;
    // SQLite has no stored procedures, so there the routine is a function run by a select.
    const QString call = sqlite ? QStringLiteral("select talvo_habilita_papel('TALVO_USER', :senha)")
                                : QStringLiteral("call talvo.habilita_papel('TALVO_USER', :senha)");
    const QString role = sqlite ? QStringLiteral("select papel from temp.sessao_papel")
                                : QStringLiteral("select upper(current_user::text)");
    // Read before the attempt, so that a refused call can be shown to leave the role as it was.
    const QString before = session.value(role).toText();
    QString message;
    try {
        session.exec(call, {{"senha", db::Value(given)}});
    } catch (const db::Error &e) {
        message = e.message();
    }
    if (enabled) {
        QCOMPARE(message, QString());
        QCOMPARE(session.value(role).toText(), QStringLiteral("TALVO_USER"));
    } else {
        QVERIFY2(message.startsWith(QStringLiteral("Senha ausente ou inválida para o papel TALVO_USER.")),
                 qPrintable(message));
        // The refusal must not echo the password. An empty one is exempt because every string
        // contains the empty string.
        QVERIFY(given.isEmpty() || !message.contains(given));
        QCOMPARE(session.value(role).toText(), before);
    }
}

void TstRolePassword::hashesAreNotReadableUnderTheRole()
{
    if (!erptest::postgresAvailable())
        QSKIP("AUDITORIA_PG_CONNINFO não definido");
    erptest::ErpDatabase &erp = database(kPostgres);
    // Defined again here, so the test does not depend on which password the earlier rows left.
    erp.defineRolePassword(QStringLiteral("SEGREDO000000000000000000000001"));
    erptest::HostConnection session(erp);
    session.exec(QStringLiteral("call talvo.habilita_papel('TALVO_USER', :senha)"),
                 {{"senha", db::Value("SEGREDO000000000000000000000001")}});
    QVERIFY_THROWS_EXCEPTION(db::Error, session.value(QStringLiteral("select count(*) from talvo.senha_papel")));
    QVERIFY_THROWS_EXCEPTION(db::Error, session.exec(QStringLiteral("call talvo.define_senha_papel('TALVO_USER', 'x')")));
    // The role's own grants still work.
    QCOMPARE(session.value(QStringLiteral("select count(*) from talvo_fis.empresa")).toInt(), 0);
}

QTEST_GUILESS_MAIN(TstRolePassword)
#include "tst_role_password.moc"
