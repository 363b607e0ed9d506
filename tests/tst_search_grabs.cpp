// The four search dialogs opened over the demo database, grabbed as PNG files (in
// $AUDITORIA_GRAB_DIR, else the working directory), with checks of what a person sees:
// the toolbar strip with its buttons, the search panel, rows in the grid, and in the
// report search dialog the cursor's row in navy and inactive warehouses in red.
#include "support/WindowSuite.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>
#include <erpdb/SqliteErp.h>
#include <erpdb/demo/DemoData.h>
#include <erpdb/demo/SqliteSink.h>
#include <platform/db/Database.h>
#include <platform/db/FormatSettings.h>
#include <platform/db/Query.h>
#include <platform/ui/Application.h>
#include <platform/ui/DBGrid.h>
#include <platform/ui/SpeedButton.h>
#include <search/C_PesquisaGlobal.h>
#include <search/C_PesquisaGlobal2.h>
#include <search/C_PesquisaGlobal5.h>
#include <search/C_PesquisaGlobal5Report.h>
#include <search/SlotGrid.h>
#include <sqlite3.h>

#include "SearchFixture.h"

using testsupport::isWhite;

namespace {

// The area is clipped to the image first, so pixel() is never asked for a point outside it, and an
// area that misses the image counts 0. The predicate is a plain function pointer, so only lambdas
// without captures fit.
int countPixels(const QImage &image, const QRect &area, bool (*test)(QRgb))
{
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += test(image.pixel(x, y));
    return n;
}

// The origin is mapped to the top-level window, whose top left corner is pixel (0, 0) of an
// unscaled grab of the form.
QRect areaOf(const QWidget *w)
{
    return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
}

// The toolbar strip is white, each button shows navy caption pixels and a glyph.
void checkToolbar(const QImage &image, const QList<ui::SpeedButton *> &buttons)
{
    QVERIFY(isWhite(image.pixel(image.width() - 4, 4)));
    for (ui::SpeedButton *b : buttons) {
        const QRect r = areaOf(b);
        // The top 14 pixels are left out so that the glyph cannot stand in for the caption. The
        // navy (10, 36, 106) would pass: blue 106 > 90, red 10 < 60, green 36 < 60.
        QVERIFY2(countPixels(image, r.adjusted(0, 14, 0, 0),
                             [](QRgb p) { return qBlue(p) > 90 && qRed(p) < 60 && qGreen(p) < 60; }) > 5,
                 qPrintable(b->objectName()));
        // Cutting 20 pixels from each side and 14 from the bottom leaves the middle above the
        // caption: a button 60 wide is searched over 20 columns.
        QVERIFY2(countPixels(image, r.adjusted(20, 1, -20, -14), [](QRgb p) { return !isWhite(p); }) > 5,
                 qPrintable(b->objectName()));
    }
}

// The grid shows rows: dark text pixels across its upper rows.
void checkRowsShown(const QImage &image, const QWidget *grid)
{
    // The first 24 pixels are skipped so that the column titles cannot pass for rows; the next 60
    // are searched.
    const QRect r = areaOf(grid).adjusted(2, 24, -2, 0);
    QVERIFY(countPixels(image, QRect(r.topLeft(), QSize(r.width(), 60)), [](QRgb p) { return qGray(p) < 90; }) > 100);
}

// QVERIFY returns only from the function it stands in. A failed write marks the test as failed,
// yet the calling test goes on with its own checks; the same holds for the check helpers above.
void save(const QImage &image, const char *name)
{
    QVERIFY(image.save(QDir(testsupport::grabDir()).filePath(QString::fromLatin1(name))));
}

} // namespace

// The tests share one application and one generated database, set up once; each creates its own
// dialog and releases it at its end.
class TstSearchGrabs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void reportSearchWarehouses();
    void reportSearchMultiSelection();
    void searchProducts();
    void firstGenerationAccounts();
    void firstGenerationMaterials();

private:
    std::unique_ptr<ui::Application> m_app;
    QTemporaryDir m_dir;
    sqlite3 *m_connection = nullptr;
    std::unique_ptr<db::Database> m_database;
    int m_company = 0;
};

void TstSearchGrabs::initTestCase()
{
    m_app = testsupport::startWindowApplication();
    QVERIFY(m_dir.isValid());
    std::string error;
    sqlite3 *db = erpdb::sqlite::open(m_dir.filePath("erp").toStdString(), true, {}, &error);
    QVERIFY2(db, error.c_str());
    QVERIFY2(erpdb::sqlite::createSchema(db, &error), error.c_str());
    {
        erpdb::demo::Options options;
        options.scale = 0.02;
        erpdb::demo::SqliteSink sink(db);
        erpdb::demo::generate(options, sink);
    }
    m_connection = db;
    m_database = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
    m_database->setDriver(QStringLiteral("SQLITE"));
    m_database->attach(m_connection);
    db::Query q;
    // min() yields one row even when nothing matches, with null in it, so field 0 can be read
    // without a check for an empty result. A company with an inactive warehouse is needed for the
    // red rows.
    q.setSql(QStringLiteral("select min(codigo_empresa) from talvo_mat.almoxarifado where ativo = 0"));
    q.open();
    m_company = int(q.field(0).asInteger());
    QVERIFY(m_company > 0);
}

void TstSearchGrabs::cleanupTestCase()
{
    // The Database object goes first since it works on the connection closed next. sqlite3_close
    // accepts null, so this also works after a setup that stopped before the file was opened.
    m_database.reset();
    sqlite3_close(m_connection);
    m_app.reset();
}

void TstSearchGrabs::reportSearchWarehouses()
{
    auto *form = m_app->createForm<TF_PesquisaGlobal5Report>();
    // The warehouse lookup of the stock audit window.
    form->parametrosPesquisa.Sql = QStringLiteral(
        "SELECT NOME \"Descrição\", CODIGO_ALMOXARIFADO \"Código\", codigo_empresa, ativo"
        " FROM talvo_mat.almoxarifado WHERE CODIGO_EMPRESA = %1 ORDER BY CODIGO_EMPRESA").arg(m_company);
    form->parametrosPesquisa.ResultField = 2;
    QImage image;
    int redRows = 0;
    // The callback is registered before Open(), which does not hand control back until the window
    // closes; the callback therefore ends with a click on B_Cancela. What the checks need is
    // copied into locals while the window is up.
    searchtest::whenShown(form, [&] {
        // chkInativos starts unticked; the click adds the inactive warehouses that the red check
        // needs.
        QTest::mouseClick(form->chkInativos, Qt::LeftButton);
        search::SlotGrid *grid = form->cxGrid1DBTableView1;
        grid->setCurrentRow(1);
        // Column 4 holds ativo, and a value other than 1 counts as inactive. With redRows above 0,
        // a lack of red pixels points to the drawing and not to the data.
        for (int r = 0; r < grid->rowCount(); ++r)
            redRows += grid->cellText(r, 4) != QLatin1String("1");
        image = form->grab().toImage();
        form->B_Cancela->click();
    });
    form->Open();
    save(image, "search-report-warehouses.png");
    QCOMPARE(image.size(), QSize(526, 380));
    checkToolbar(image, {form->B_OK, form->B_Cancela});
    checkRowsShown(image, form->cxGrid1DBTableView1);
    QVERIFY(redRows > 0);
    const QRect grid = areaOf(form->cxGrid1DBTableView1);
    QVERIFY(countPixels(image, grid, [](QRgb p) { return qRed(p) > 180 && qGreen(p) < 80 && qBlue(p) < 80; }) > 20);
    QVERIFY(countPixels(image, grid, [](QRgb p) { return QColor(p) == QColor(10, 36, 106); }) > 100);
    form->release();
}

void TstSearchGrabs::reportSearchMultiSelection()
{
    auto *form = m_app->createForm<TF_PesquisaGlobal5Report>();
    form->parametrosPesquisa.Sql = QStringLiteral(
        "select 0 as SEL, m.descricao \"Descrição\", m.codigo_material \"Código\", m.unidade \"Unidade\","
        " m.tipo_material \"Tipo\" from talvo_mat.material m order by m.descricao");
    form->parametrosPesquisa.utilizaMultiplasSelecao = true;
    form->parametrosPesquisa.ResultField = 2;
    QImage image;
    searchtest::whenShown(form, [&] {
        search::SlotGrid *grid = form->cxGrid1DBTableView1;
        // Ticks rows 0, 2 and 3 and puts the cursor on 2, so the picture has a ticked row under
        // the cursor, ticked rows outside it and the unticked row 1 between them.
        for (int r : {0, 2, 3})
            grid->setTick(r, 1);
        grid->setCurrentRow(2);
        image = form->grab().toImage();
        form->B_Cancela->click();
    });
    form->Open();
    save(image, "search-report-multi.png");
    checkToolbar(image, {form->B_OK, form->B_Cancela});
    checkRowsShown(image, form->cxGrid1DBTableView1);
    // The command bar at the bottom shows its three pictures.
    for (ui::SpeedButton *b : {form->b_SelecionarTodos, form->b_DesmarcarTodos, form->b_InverterSelecao})
        QVERIFY2(countPixels(image, areaOf(b), [](QRgb p) { return qGray(p) < 100; }) > 5, qPrintable(b->objectName()));
    form->release();
}

void TstSearchGrabs::searchProducts()
{
    auto *form = m_app->createForm<TF_PesquisaGlobal5>();
    // The product lookup of the stock audit window.
    const QString sql = QStringLiteral(
        "select p.codigo_produto \"Código Produto\", p.descricao \"Descrição\""
        " from talvo_ven.produto p join talvo_ven.linha l on l.sequencial_linha = p.sequencial_linha"
        " union all select '0', '<Todos>' from dual order by 1");
    QImage image;
    searchtest::whenShown(form, [&] {
        // The word has to hit several rows. A search with exactly one hit closes this dialog by
        // itself, and the grab would come too late.
        form->Word_Search->setText(QStringLiteral("co"));
        form->ComboBox2->setCurrentText(QStringLiteral("Contendo"));
        QTest::keyClick(form->Word_Search, Qt::Key_Return);
        image = form->grab().toImage();
        form->B_Cancela->click();
    });
    form->Open(sql, 1, 2, 1, pgWordSearch, QString());
    save(image, "search-products.png");
    QCOMPARE(image.size(), QSize(540, 438));
    checkToolbar(image, {form->B_OK, form->B_Cancela, form->B_Localiza});
    checkRowsShown(image, form->DBGrid1);
    form->release();
}

void TstSearchGrabs::firstGenerationAccounts()
{
    auto *form = m_app->createForm<TF_PesquisaGlobal2>();
    QImage image;
    searchtest::whenShown(form, [&] {
        image = form->grab().toImage();
        form->B_Cancela->click();
    });
    form->Open(QStringLiteral("select conta \"Conta\", descricao \"Descrição\", classificacao \"Classificação\""
                              " from talvo_fis.conta_contabil order by classificacao"),
               1, 2, 1, pgWordSearch);
    save(image, "search-first-generation-accounts.png");
    QCOMPARE(image.size(), QSize(705, 440));
    checkToolbar(image, {form->B_OK, form->B_Cancela});
    checkRowsShown(image, form->DBGrid1);
    form->release();
}

void TstSearchGrabs::firstGenerationMaterials()
{
    auto *form = m_app->createForm<TF_PesquisaGlobal>();
    // This dialog gets its statement through Query instead of an Open() argument, and the
    // statement carries the :WordSearch parameter itself. Both Query and the WordSearch flag have
    // to be set before Open().
    form->Query->setSql(QStringLiteral(
        "select codigo_material \"Código\", descricao \"Descrição\", unidade \"Unidade\" from talvo_mat.material"
        " where upper(descricao) like :WordSearch order by descricao"));
    form->WordSearch = true;
    QImage image;
    searchtest::whenShown(form, [&] {
        image = form->grab().toImage();
        form->B_Cancela->click();
    });
    form->Open();
    save(image, "search-first-generation-materials.png");
    QCOMPARE(image.size(), QSize(426, 336));
    checkToolbar(image, {form->B_OK, form->B_Cancela});
    checkRowsShown(image, form->DBGrid1);
    form->release();
}

QTEST_MAIN(TstSearchGrabs)
#include "tst_search_grabs.moc"
