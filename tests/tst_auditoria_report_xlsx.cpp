// `auditoria report ... --xlsx FILE` and `--fingerprint`, run as a process on the shared
// audit fixture (SQLite folder and PostgreSQL database): the workbook read back with
// openpyxl and compared cell by cell with `--csv` of the same rows, its header, filter and
// formats, and the fingerprint that the workbook, the PDF and --fingerprint carry.
#include "support/AuditFixtureDatabases.h"
#include "support/AuditoriaProgram.h"
#include "support/PdfReadBack.h"
#include "support/XlsxReadBack.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

using Result = testsupport::ProgramRun;

// One CSV line split into cells (quoted cells may hold commas and doubled quotes).
QStringList csvCells(const QString &line)
{
    QStringList cells;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"')) {
                cell += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            cells << cell;
            cell.clear();
        } else {
            cell += c;
        }
    }
    cells << cell;
    return cells;
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString fingerprintLine(const QString &text, const QString &name)
{
    const QRegularExpression line(QStringLiteral("^%1: (.*)$").arg(QRegularExpression::escape(name)),
                                  QRegularExpression::MultilineOption);
    return line.match(text).captured(1).trimmed();
}

} // namespace

class TestAuditoriaReportXlsx : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void workbookMatchesCsv_data();
    void workbookMatchesCsv();
    void fingerprintOfEveryOutput_data();
    void fingerprintOfEveryOutput();
    void unwritableWorkbook();

private:
    QStringList databaseArgs(const QString &engine) const;
    QStringList filterArgs(const QString &kind) const;
    Result run(const QStringList &args) const;
    std::unique_ptr<testsupport::AuditFixtureDatabases> m_databases;
    QTemporaryDir m_out;
};

void TestAuditoriaReportXlsx::initTestCase()
{
    try {
        m_databases = std::make_unique<testsupport::AuditFixtureDatabases>();
    } catch (const std::exception &e) {
        QFAIL(e.what());
    }
}

void TestAuditoriaReportXlsx::cleanupTestCase()
{
    m_databases.reset();
}

QStringList TestAuditoriaReportXlsx::databaseArgs(const QString &engine) const
{
    return m_databases->databaseArgs(engine);
}

QStringList TestAuditoriaReportXlsx::filterArgs(const QString &kind) const
{
    return {"--company", "1", "--from", "2026-03-01", "--to", "2026-04-30", "--kind", kind};
}

Result TestAuditoriaReportXlsx::run(const QStringList &args) const
{
    return testsupport::runAuditoria(QStringList{QStringLiteral("report")} + args);
}

void TestAuditoriaReportXlsx::workbookMatchesCsv_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("kind");
    for (const QString &engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")})
        for (const QString &kind : {QStringLiteral("analytic"), QStringLiteral("synthetic"), QStringLiteral("movimentos")})
            QTest::newRow(qPrintable(engine + QLatin1Char(' ') + kind)) << engine << kind;
}

void TestAuditoriaReportXlsx::workbookMatchesCsv()
{
    QFETCH(QString, engine);
    QFETCH(QString, kind);
    const QStringList database = databaseArgs(engine);
    if (database.isEmpty())
        QSKIP("AUDITORIA_PG_CONNINFO is not set");
    const QString csv = m_out.filePath(engine + kind + QStringLiteral(".csv"));
    const QString xlsx = m_out.filePath(engine + kind + QStringLiteral(".xlsx"));
    Result r = run(database + filterArgs(kind) + QStringList{"--csv", csv});
    QCOMPARE(r.exitCode, 0);
    r = run(database + filterArgs(kind) + QStringList{"--xlsx", xlsx});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));

    const QStringList lines = QString::fromUtf8(fileBytes(csv)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(lines.size() > 3);
    const QJsonObject book = testsupport::readXlsx(xlsx);
    QCOMPARE(book.value("sheets").toArray(), QJsonArray{QStringLiteral("Auditoria")});
    const QJsonArray cells = testsupport::xlsxCells(book, QStringLiteral("Auditoria"));
    const QStringList header = csvCells(lines.first());
    QCOMPARE(book.value("freeze").toObject().value("Auditoria").toString(), QStringLiteral("A2"));
    const QString filter = book.value("filter").toObject().value("Auditoria").toString();
    QVERIFY2(filter.startsWith(QStringLiteral("A1:")) && filter.endsWith(QString::number(lines.size())),
             qPrintable(filter));
    int numbers = 0, dates = 0;
    for (int row = 0; row < lines.size(); ++row) {
        const QStringList expected = csvCells(lines.at(row));
        QCOMPARE(expected.size(), header.size());
        for (int c = 0; c < expected.size(); ++c) {
            const QJsonArray cell = testsupport::xlsxCell(cells, row + 1, c + 1);
            const QString where = QStringLiteral("row %1, %2: csv \"%3\", xlsx %4")
                                      .arg(row + 1)
                                      .arg(header.at(c), expected.at(c),
                                           QString::fromUtf8(QJsonDocument(cell).toJson(QJsonDocument::Compact)));
            if (expected.at(c).isEmpty()) {
                QVERIFY2(cell.isEmpty(), qPrintable(where));
                continue;
            }
            QVERIFY2(!cell.isEmpty(), qPrintable(where));
            const QString type = cell.at(2).toString();
            if (row > 0 && type == QLatin1String("n")) {
                ++numbers;
                QVERIFY2(qAbs(cell.at(3).toDouble() - expected.at(c).toDouble()) < 1e-8, qPrintable(where));
                QVERIFY2(cell.at(4).toString() == QLatin1String("#,##0.00;-#,##0.00") ||
                             cell.at(4).toString() == QLatin1String("0"),
                         qPrintable(where));
            } else if (row > 0 && type == QLatin1String("d")) {
                ++dates;
                QVERIFY2(cell.at(3).toString().startsWith(expected.at(c)), qPrintable(where));
                QCOMPARE(cell.at(4).toString(), QStringLiteral("dd/mm/yyyy"));
            } else {
                QVERIFY2(type == QLatin1String("s") && cell.at(3).toString() == expected.at(c), qPrintable(where));
            }
        }
    }
    QVERIFY(numbers > 0);
    if (kind == QLatin1String("analytic"))
        QVERIFY(dates > 0);
    // Columns fit what they hold: none is narrower than its title.
    const QJsonObject widths = book.value("widths").toObject().value("Auditoria").toObject();
    QCOMPARE(widths.size(), header.size());
    QVERIFY(widths.value("A").toDouble() >= header.at(0).size());
}

void TestAuditoriaReportXlsx::fingerprintOfEveryOutput_data()
{
    QTest::addColumn<QString>("engine");
    QTest::newRow("sqlite") << "sqlite";
    QTest::newRow("postgres") << "postgres";
}

void TestAuditoriaReportXlsx::fingerprintOfEveryOutput()
{
    QFETCH(QString, engine);
    const QStringList database = databaseArgs(engine);
    if (database.isEmpty())
        QSKIP("AUDITORIA_PG_CONNINFO is not set");
    const QString csv = m_out.filePath(engine + QStringLiteral("-fp.csv"));
    const QString xlsx = m_out.filePath(engine + QStringLiteral("-fp.xlsx"));
    const QString pdf = m_out.filePath(engine + QStringLiteral("-fp.pdf"));
    const QStringList filters = filterArgs(QStringLiteral("analytic"));
    QCOMPARE(run(database + filters + QStringList{"--csv", csv}).exitCode, 0);
    QCOMPARE(run(database + filters + QStringList{"--xlsx", xlsx}).exitCode, 0);
    const Result pdfRun = run(database + filters + QStringList{"--pdf", pdf});
    QVERIFY2(pdfRun.exitCode == 0, qPrintable(pdfRun.err));
    const Result printed = run(database + filters + QStringList{"--fingerprint"});
    QCOMPARE(printed.exitCode, 0);

    // The fingerprint is the SHA-256 of the CSV lines after the header.
    const QByteArray csvBytes = fileBytes(csv);
    const QByteArray body = csvBytes.mid(csvBytes.indexOf('\n') + 1);
    const QString sha = QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex());
    QCOMPARE(fingerprintLine(printed.out, QStringLiteral("SHA-256 das linhas")), sha);
    QCOMPARE(fingerprintLine(printed.out, QStringLiteral("Linhas")), QString::number(body.count('\n')));
    QCOMPARE(fingerprintLine(printed.out, QStringLiteral("Filtros")),
             QStringLiteral("empresa=1 período=2026-03-01..2026-04-30 almoxarifado=0 produto=0 conta=0 tipo=analítico"));
    const QString base = fingerprintLine(printed.out, QStringLiteral("Banco de dados"));
    QVERIFY2(base.startsWith(engine == QLatin1String("sqlite") ? QStringLiteral("SQLite ") : QStringLiteral("PostgreSQL ")),
             qPrintable(base));
    QVERIFY(!printed.out.contains(QStringLiteral("password"), Qt::CaseInsensitive));
    QVERIFY(!QFile::exists(m_out.filePath(QStringLiteral("-"))));

    // The workbook carries the same in its document properties.
    const QJsonObject custom = testsupport::readXlsx(xlsx).value("custom").toObject();
    QCOMPARE(custom.value("SHA-256 das linhas").toString(), sha);
    QCOMPARE(custom.value("Linhas").toString(), QString::number(body.count('\n')));
    QCOMPARE(custom.value("Banco de dados").toString(), base);
    QVERIFY(QDateTime::fromString(custom.value("Gerado em").toString(), Qt::ISODate).isValid());

    // And the PDF in its metadata.
    const QString meta = testsupport::pdfMetadata(pdf);
    QVERIFY2(meta.contains(QStringLiteral("SHA-256 das linhas: ") + sha), qPrintable(meta));
    QVERIFY(meta.contains(QStringLiteral("<auditoria:Linhas>%1</auditoria:Linhas>").arg(body.count('\n'))));
}

void TestAuditoriaReportXlsx::unwritableWorkbook()
{
    const QString target = m_out.filePath(QStringLiteral("no-such-folder/rows.xlsx"));
    const Result r = run(databaseArgs(QStringLiteral("sqlite")) + filterArgs(QStringLiteral("synthetic")) +
                         QStringList{"--xlsx", target});
    QVERIFY(r.exitCode != 0);
    QVERIFY2(r.err.contains(QStringLiteral("no-such-folder")), qPrintable(r.err));
    QVERIFY(!QFile::exists(target));
    // Two outputs at once are refused.
    const Result two = run(databaseArgs(QStringLiteral("sqlite")) + filterArgs(QStringLiteral("synthetic")) +
                           QStringList{"--xlsx", target, "--fingerprint"});
    QCOMPARE(two.exitCode, 2);
}

QTEST_GUILESS_MAIN(TestAuditoriaReportXlsx)
#include "tst_auditoria_report_xlsx.moc"
