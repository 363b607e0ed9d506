// The two search dialogs of the first generation over the fixture's data, on SQLite and
// PostgreSQL: the column search without single-hit accepting and the single style of
// one; the WordSearch parameter, the toggling title order with its "Erro no filtro!"
// path, the kept results and the keys of the other.
#include "SearchFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QtTest>
#include <platform/db/Query.h>
#include <platform/ui/Application.h>
#include <platform/ui/DBGrid.h>
#include <platform/ui/MessageRecorder.h>
#include <platform/ui/SpeedButton.h>
#include <search/C_PesquisaGlobal.h>
#include <search/C_PesquisaGlobal2.h>

using searchtest::clickTitle;
using searchtest::gridCodes;
using searchtest::whenShown;

namespace {

// The quoted aliases keep their case and accents on both engines and are the names the generated
// conditions and orders refer to. There is no "order by", so a test that needs a fixed order adds
// its own.
const QString kWarehouses = QStringLiteral(
    "select codigo_almoxarifado \"Código\", nome \"Nome\" from talvo_mat.almoxarifado where codigo_empresa = 1");

} // namespace

// Each test hands whenShown() a script that runs while Open() is showing the dialog, and the
// script ends by closing it so that Open() can return. Scripts only store what they see in locals.
// The checks come after Open(), because a failing QCOMPARE merely returns from the function it
// stands in: inside the lambda it would skip the closing step and leave the dialog open.
class TstSearchFirstGeneration : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // The one-line _data slots add the engine rows, whose "driver" column each test fetches to
    // choose its connection.
    void columnSearchKeepsWindowOpen_data() { searchtest::addEngineRows(); }
    void columnSearchKeepsWindowOpen();
    void singleStyleHasNoSearch_data() { searchtest::addEngineRows(); }
    void singleStyleHasNoSearch();
    void columnSearchFailureLeavesWindowUsable_data() { searchtest::addEngineRows(); }
    void columnSearchFailureLeavesWindowUsable();

    void wordSearchStartsWithEmptyPattern_data() { searchtest::addEngineRows(); }
    void wordSearchStartsWithEmptyPattern();
    void wordSearchModes_data();
    void wordSearchModes();
    void titleClickToggles_data() { searchtest::addEngineRows(); }
    void titleClickToggles();
    void ownOrderOnTheColumnIsDropped_data() { searchtest::addEngineRows(); }
    void ownOrderOnTheColumnIsDropped();
    void firstWhereIsTheOneSplitOn_data() { searchtest::addEngineRows(); }
    void firstWhereIsTheOneSplitOn();
    void failingOrderRestoresStatement_data() { searchtest::addEngineRows(); }
    void failingOrderRestoresStatement();
    void resultsKeysAndCancel_data() { searchtest::addEngineRows(); }
    void resultsKeysAndCancel();

private:
    std::unique_ptr<ui::Application> m_app;
    std::unique_ptr<searchtest::Engines> m_engines;
    std::unique_ptr<ui::ScopedMessageRecorder> m_messages;
    // The forms are created in init() and released in cleanup(), so these pointers are valid only
    // while a test row runs.
    TF_PesquisaGlobal2 *m_form2 = nullptr;
    TF_PesquisaGlobal *m_form1 = nullptr;
};

// Runs once: the application and the engines serve all rows, while the dialogs and the message
// recorder are made anew for each.
void TstSearchFirstGeneration::initTestCase()
{
    m_app = std::make_unique<ui::Application>();
    m_engines = std::make_unique<searchtest::Engines>();
}

// New dialogs for each row keep a statement, flag or result of one row from reaching the next, and
// a new recorder makes message counts start at zero.
void TstSearchFirstGeneration::init()
{
    m_messages = std::make_unique<ui::ScopedMessageRecorder>();
    m_form1 = m_app->createForm<TF_PesquisaGlobal>();
    m_form2 = m_app->createForm<TF_PesquisaGlobal2>();
}

// Qt Test calls this after a failed row too, so a check that returns early still releases its
// dialogs. They go before the module is detached.
void TstSearchFirstGeneration::cleanup()
{
    m_form1->release();
    m_form2->release();
    m_messages.reset();
    m_engines->detachModule();
}

void TstSearchFirstGeneration::columnSearchKeepsWindowOpen()
{
    QFETCH(QString, driver);
    ATTACH_ENGINE(*m_engines, driver);

    QString operador;
    QWidget *focusAtStart = nullptr, *focusAfterSearch = nullptr;
    bool openAfterSingleHit = false;
    QList<int> afterSearch, afterTitle;
    QStringList statement;
    whenShown(m_form2, [&] {
        operador = m_form2->ComboBox2->currentText();
        focusAtStart = QApplication::focusWidget();
        // Typed in lower case, yet it must find "Açougue Central", code 3: the condition compares
        // upper-cased text. It is the only hit, which is the case where the window must not accept
        // by itself.
        m_form2->Word_Search->setText(QStringLiteral("açougue"));
        QTest::keyClick(m_form2->Word_Search, Qt::Key_Return);
        openAfterSingleHit = m_form2->isVisible();
        focusAfterSearch = QApplication::focusWidget();
        afterSearch = gridCodes(m_form2->DBGrid1);
        // F3 searches from anywhere in the window; the title click keeps the condition.
        m_form2->Word_Search->setText(QStringLiteral("câmara"));
        QTest::keyClick(m_form2->ComboBox1, Qt::Key_F3);
        // Column index 1 is "Nome". The click must add the order and keep the "câmara" condition,
        // hence codes 1 and 2 rather than the full list.
        clickTitle(m_form2->DBGrid1, 1);
        afterTitle = gridCodes(m_form2->DBGrid1);
        statement = m_form2->Query->sql();
        m_form2->DBGrid1->setFocus();
        // Row index 1 is the second row, code 2, so Return must give 2 and not the value of the
        // first row.
        m_form2->DBGrid1->setCurrentIndex(m_form2->DBGrid1->model()->index(1, 1));
        QTest::keyClick(m_form2->DBGrid1, Qt::Key_Return);
    });
    // The number after the statement selects the result column, counted from one: 1 returns the
    // code here, and 2 in singleStyleHasNoSearch returns the name.
    const db::Value result = m_form2->Open(kWarehouses, 1, 2, 1, pgWordSearch);

    QCOMPARE(operador, QStringLiteral("Contendo"));
    QCOMPARE(focusAtStart, m_form2->Word_Search);
    QVERIFY(openAfterSingleHit);
    QCOMPARE(focusAfterSearch, m_form2->DBGrid1);
    QCOMPARE(afterSearch, QList<int>{3});
    QCOMPARE(afterTitle, (QList<int>{1, 2}));
    // The caller's statement becomes the derived table T, so the outer WHERE and ORDER BY can use
    // its alias "Nome". The word searched for stays out of the text and goes in as :ValorPesquisa.
    QCOMPARE(statement, (QStringList{QStringLiteral("SELECT * FROM ("), kWarehouses, QStringLiteral(") T"),
                                     QStringLiteral("/* Clausula WHERE */"),
                                     QStringLiteral("WHERE Upper(CAST(\"Nome\" AS VARCHAR)) LIKE :ValorPesquisa ESCAPE ''"),
                                     QStringLiteral("/* Clausula ORDER BY */"), QStringLiteral("ORDER BY \"Nome\"")}));
    QCOMPARE(result.toInt(), 2);

    // Esc anywhere in the window cancels.
    whenShown(m_form2, [&] { QTest::keyClick(m_form2->ComboBox2, Qt::Key_Escape); });
    // The same form has just returned 2, so a null here shows that a cancelled use does not hand
    // back the earlier value.
    QVERIFY(m_form2->Open(kWarehouses, 1, 2, 1, pgWordSearch).isNull());
}

void TstSearchFirstGeneration::singleStyleHasNoSearch()
{
    QFETCH(QString, driver);
    ATTACH_ENGINE(*m_engines, driver);

    bool panelHidden = false;
    QWidget *focus = nullptr;
    QStringList before, afterF3;
    whenShown(m_form2, [&] {
        // Read while the dialog is on screen. isHidden() tells that the panel itself was hidden,
        // whatever the state of its parents.
        panelHidden = m_form2->Panel1->isHidden();
        focus = QApplication::focusWidget();
        before = m_form2->Query->sql();
        // F3 is the search key of the other style. Here it must leave the statement as it was,
        // which the two copies of the text prove.
        QTest::keyClick(m_form2->DBGrid1, Qt::Key_F3);
        afterF3 = m_form2->Query->sql();
        QTest::keyClick(m_form2->DBGrid1, Qt::Key_Return);
    });
    // The order by code puts warehouse 1 first. The script never moves in the grid, so Return
    // accepts that first row.
    const db::Value result = m_form2->Open(kWarehouses + QStringLiteral(" order by codigo_almoxarifado"), 2, 2, 1,
                                           pgSingle);
    QVERIFY(panelHidden);
    QCOMPARE(focus, m_form2->DBGrid1);
    QCOMPARE(afterF3, before);
    QCOMPARE(result.toText(), QStringLiteral("Câmara Fria 1"));
}

void TstSearchFirstGeneration::columnSearchFailureLeavesWindowUsable()
{
    QFETCH(QString, driver);
    ATTACH_ENGINE(*m_engines, driver);
    // A connection apart from the dialog's own query, used to change the table while the window is
    // open.
    erptest::HostConnection &admin = m_engines->admin(driver);
    const QString create = QStringLiteral("create table talvo_mat.pesquisa_temporaria (codigo integer, nome varchar(60))");
    const QString fill = QStringLiteral(
        "insert into talvo_mat.pesquisa_temporaria (codigo, nome) values (1, 'Linha um'), (2, 'Linha dois')");
    admin.exec(create);
    admin.exec(fill);

    // Collects the errors that reach the application, and must exist before the script provokes
    // one.
    testsupport::ErrorRecorder errors(*m_app);
    int rowsAfterFailure = -1;
    bool open = false;
    whenShown(m_form2, [&] {
        // The dialog has already opened on this table. Dropping it now makes the next search fail
        // in the database, not in the form.
        admin.exec(QStringLiteral("drop table talvo_mat.pesquisa_temporaria"));
        m_form2->B_Pesquisa->click();
        rowsAfterFailure = m_form2->DBGrid1->rowCount();
        open = m_form2->isVisible();
        // The table returns with the same rows, so the second search can succeed if the failure
        // left the form in order.
        admin.exec(create);
        admin.exec(fill);
        // Matches "Linha um" and not "Linha dois", so B_OK accepts code 1.
        m_form2->Word_Search->setText(QStringLiteral("um"));
        m_form2->B_Pesquisa->click();
        m_form2->B_OK->click();
    });
    const db::Value result =
        m_form2->Open(QStringLiteral("select codigo, nome from talvo_mat.pesquisa_temporaria"), 1, 2, 1, pgWordSearch);
    // Dropped before the checks: a failing one returns at once, and a table left behind would make
    // "create table" fail in a later run on the same database.
    admin.exec(QStringLiteral("drop table talvo_mat.pesquisa_temporaria"));

    // One error for the two searches: the second one raised none.
    QCOMPARE(errors.messages().size(), 1);
    QVERIFY(open);
    QCOMPARE(rowsAfterFailure, 0);
    QCOMPARE(result.toInt(), 1);
}

void TstSearchFirstGeneration::wordSearchStartsWithEmptyPattern()
{
    QFETCH(QString, driver);
    ATTACH_ENGINE(*m_engines, driver);
    // This dialog takes its statement through Query before Open(), whereas the other receives it
    // as an argument. The statement must contain :WordSearch when the WordSearch flag is set.
    m_form1->Query->setSql(QStringLiteral(
        "select codigo_empresa \"Código\", razao_social \"Razão Social\" from talvo_fis.empresa"
        " where upper(nome_fantasia) like :WordSearch"));
    m_form1->WordSearch = true;
    // Counted from one, so 2 is "Razão Social", the text expected from Open().
    m_form1->ResultField = 2;
    // Left over on purpose: Open() must clear the field, and must not search for this text.
    m_form1->Word_Search->setText(QStringLiteral("texto de antes"));

    QString field, pattern;
    bool panelShown = false, searchEnabled = false;
    QWidget *focus = nullptr;
    QList<int> rows;
    whenShown(m_form1, [&] {
        field = m_form1->Word_Search->text();
        // Read before anything is typed, so it is the value Open() itself bound: an empty word
        // between the two wildcards.
        pattern = m_form1->Query->paramByName(QStringLiteral("WordSearch")).value().toText();
        panelShown = m_form1->Panel1->isVisible();
        searchEnabled = m_form1->Pesquisar1->isEnabled();
        focus = QApplication::focusWidget();
        rows = gridCodes(m_form1->DBGrid1);
        QTest::keyClick(m_form1->DBGrid1, Qt::Key_Return);
    });
    const db::Value result = m_form1->Open();
    QCOMPARE(field, QString());
    QCOMPARE(pattern, QStringLiteral("%%"));
    QVERIFY(panelShown);
    QVERIFY(searchEnabled);
    QCOMPARE(focus, m_form1->Word_Search);
    // Company 2 has no trade name: "%%" lists only the rows whose column is not null.
    QCOMPARE(rows, QList<int>{1});
    QCOMPARE(result.toText(), QStringLiteral("Frigorífico Modelo Ltda"));
}

void TstSearchFirstGeneration::wordSearchModes_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QList<int>>("codes");
    // The patterns are in upper case because the statement compares upper(nome). " câm " with mode
    // 2 must lose its outer blanks and become "CÂM%", which finds 1 and 2. The row with quotes
    // must find only warehouse 7, whose name contains that text; if the word were pasted into the
    // SQL, it could change the condition instead.
    const struct {
        const char *name;
        int mode;   // 1 "Conteúdo", 2 "Iniciado por", 3 "Finalizado por"
        const char *word;
        const char *pattern;
        QList<int> codes;
    } cases[] = {
        {"content", 1, "fria", "%FRIA%", {1, 2}},
        {"starting with an accented word", 2, " câm ", "CÂM%", {1, 2}},
        {"ending with", 3, "geral", "%GERAL", {10}},
        {"quotes stay text", 1, "' or '1'='1", "%' OR '1'='1%", {7}},
    };
    // Every case runs on every engine with the same expected pattern and codes.
    for (const QString &driver : searchtest::engineDrivers())
        for (const auto &c : cases)
            searchtest::addEngineRow(driver, c.name) << c.mode << QString::fromUtf8(c.word) << QString::fromUtf8(c.pattern) << c.codes;
}

void TstSearchFirstGeneration::wordSearchModes()
{
    QFETCH(QString, driver);
    QFETCH(int, mode);
    QFETCH(QString, word);
    QFETCH(QString, pattern);
    QFETCH(QList<int>, codes);
    ATTACH_ENGINE(*m_engines, driver);
    // The company condition follows the LIKE, and the order by code makes the list of codes
    // comparable as it stands.
    m_form1->Query->setSql(QStringLiteral(
        "select codigo_almoxarifado \"Código\", nome \"Nome\" from talvo_mat.almoxarifado"
        " where upper(nome) like :WordSearch and codigo_empresa = 1 order by codigo_almoxarifado"));
    m_form1->WordSearch = true;

    QString bound;
    QList<int> found;
    QWidget *focus = nullptr;
    whenShown(m_form1, [&] {
        // Modes 1 and 2 map to their own button and any other value to the third. The choice is
        // made before Return, since the pattern is built when the search runs.
        QRadioButton *radio = mode == 1 ? m_form1->RadioButton1 : mode == 2 ? m_form1->RadioButton2 : m_form1->RadioButton3;
        radio->setChecked(true);
        m_form1->Word_Search->setText(word);
        QTest::keyClick(m_form1->Word_Search, Qt::Key_Return);
        // The bound value is checked apart from the rows, so a wrong pattern that happens to find
        // the right warehouses still fails.
        bound = m_form1->Query->paramByName(QStringLiteral("WordSearch")).value().toText();
        found = gridCodes(m_form1->DBGrid1);
        focus = QApplication::focusWidget();
        QTest::keyClick(m_form1->DBGrid1, Qt::Key_Escape);
    });
    m_form1->Open();
    QCOMPARE(bound, pattern);
    QCOMPARE(found, codes);
    QCOMPARE(focus, m_form1->DBGrid1);
}

void TstSearchFirstGeneration::titleClickToggles()
{
    QFETCH(QString, driver);
    ATTACH_ENGINE(*m_engines, driver);
    m_form1->Query->setSql(kWarehouses);
    // The statement has no :WordSearch parameter, so the dialog must not try to fill one.
    m_form1->WordSearch = false;

    QList<QList<int>> orders;
    QStringList statements;
    whenShown(m_form1, [&] {
        // Three clicks on the same title: ascending, descending and ascending again, to show that
        // the third starts the cycle over.
        for (int click = 0; click < 3; ++click) {
            clickTitle(m_form1->DBGrid1, 1);
            orders << gridCodes(m_form1->DBGrid1);
            statements << m_form1->Query->sqlText();
        }
        QTest::keyClick(m_form1->DBGrid1, Qt::Key_Escape);
    });
    m_form1->Open();

    // One list for both engines, so they must agree on where accented names sort: "Açougue
    // Central" (3) comes before the "Câmara" names (1 and 2).
    const QList<int> byName{3, 1, 2, 6, 5, 10, 4, 7, 12, 8, 9};
    QList<int> byNameDescending(byName.rbegin(), byName.rend());
    QCOMPARE(orders, (QList<QList<int>>{byName, byNameDescending, byName}));
    // The text before "where" keeps its blank and gains the one before the new " where ".
    const auto statement = [](int blanks, const char *direction) {
        // kWarehouses has one blank before "where" and each click adds another, so the three
        // clicks leave 2, 3 and 4. The previous "order by" is replaced, not followed by a second
        // one.
        return QStringLiteral("select codigo_almoxarifado \"Código\", nome \"Nome\" from talvo_mat.almoxarifado") +
               QString(blanks, QLatin1Char(' ')) + QStringLiteral("where codigo_empresa = 1 order by \"Nome\" ") +
               QString::fromLatin1(direction);
    };
    QCOMPARE(statements, (QStringList{statement(2, "ASC /* ORDER ASC */"), statement(3, "DESC /* ORDER DESC */"),
                                      statement(4, "ASC /* ORDER ASC */")}));
}

void TstSearchFirstGeneration::ownOrderOnTheColumnIsDropped()
{
    QFETCH(QString, driver);
    ATTACH_ENGINE(*m_engines, driver);
    // The caller's own order on the clicked column, without the comment that the dialog puts after
    // the orders it writes.
    m_form1->Query->setSql(kWarehouses + QStringLiteral(" order by \"Nome\""));

    QString statement;
    int rows = -1;
    whenShown(m_form1, [&] {
        clickTitle(m_form1->DBGrid1, 1);
        statement = m_form1->Query->sqlText();
        rows = m_form1->DBGrid1->rowCount();
        QTest::keyClick(m_form1->DBGrid1, Qt::Key_Escape);
    });
    m_form1->Open();
    // The click removes that order and writes none in its place, so the statement ends at the
    // condition. The second blank before "where" shows that the text was still split and joined.
    QCOMPARE(statement, QStringLiteral("select codigo_almoxarifado \"Código\", nome \"Nome\" from talvo_mat.almoxarifado "
                                       " where codigo_empresa = 1"));
    // Only the count is compared, because without an "order by" the sequence of rows is up to the
    // engine.
    QCOMPARE(rows, int(searchtest::warehouses().size()));
}

void TstSearchFirstGeneration::firstWhereIsTheOneSplitOn()
{
    QFETCH(QString, driver);
    ATTACH_ENGINE(*m_engines, driver);
    // Wrapping kWarehouses puts one "where" inside the subquery and another outside, so the test
    // can tell which of them the dialog splits on.
    m_form1->Query->setSql(QStringLiteral("select * from (") + kWarehouses +
                           QStringLiteral(") t where \"Código\" < 5"));

    QString statement;
    QList<int> order;
    whenShown(m_form1, [&] {
        clickTitle(m_form1->DBGrid1, 1);
        statement = m_form1->Query->sqlText();
        order = gridCodes(m_form1->DBGrid1);
        QTest::keyClick(m_form1->DBGrid1, Qt::Key_Escape);
    });
    m_form1->Open();
    // The extra blank lands before the inner "where", while the new order goes to the end of the
    // whole statement and so sorts the outer result.
    QCOMPARE(statement,
             QStringLiteral("select * from (select codigo_almoxarifado \"Código\", nome \"Nome\" from talvo_mat.almoxarifado "
                            " where codigo_empresa = 1) t where \"Código\" < 5 order by \"Nome\" ASC /* ORDER ASC */"));
    // "Código" < 5 keeps 1 to 4, and by name these come as 3, 1, 2, 4, the same relative order as
    // in titleClickToggles.
    QCOMPARE(order, (QList<int>{3, 1, 2, 4}));
}

void TstSearchFirstGeneration::failingOrderRestoresStatement()
{
    QFETCH(QString, driver);
    ATTACH_ENGINE(*m_engines, driver);
    // The first "where" is inside a text literal: the edited statement leaves it open.
    const QString sql = QStringLiteral(
        "select nome \"Nome\", 'where' \"Onde\" from talvo_mat.almoxarifado where upper(nome) like :WordSearch");
    m_form1->Query->setSql(sql);
    m_form1->WordSearch = true;

    // Expected to stay empty: the dialog must report the failed order with its own message and not
    // let the error reach the application.
    testsupport::ErrorRecorder errors(*m_app);
    QString statement;
    int rowsBefore = -1, rowsAfter = -1;
    whenShown(m_form1, [&] {
        m_form1->Word_Search->setText(QStringLiteral("fria"));
        // A search first, so that the parameter has a value worth restoring: "fria" finds two
        // rows.
        m_form1->B_Pesquisa->click();
        rowsBefore = m_form1->DBGrid1->rowCount();
        // In this statement "Nome" is the first column, hence index 0.
        clickTitle(m_form1->DBGrid1, 0);
        statement = m_form1->Query->sqlText();
        rowsAfter = m_form1->DBGrid1->rowCount();
        m_form1->B_Cancela->click();
    });
    m_form1->Open();
    QCOMPARE(rowsBefore, 2);
    QCOMPARE((*m_messages)->count(), 1);
    QCOMPARE((*m_messages)->last().message.text, QStringLiteral("Erro no filtro!"));
    QCOMPARE((*m_messages)->last().message.icon, ui::MsgIcon::Error);
    QVERIFY(errors.messages().isEmpty());
    // The previous statement came back, with its parameter.
    QCOMPARE(statement, sql);
    // The row count proves that the parameter's value came back as well: with an empty pattern the
    // statement would list more than the two "fria" rows.
    QCOMPARE(rowsAfter, 2);
}

void TstSearchFirstGeneration::resultsKeysAndCancel()
{
    QFETCH(QString, driver);
    ATTACH_ENGINE(*m_engines, driver);
    m_form1->Query->setSql(kWarehouses + QStringLiteral(" order by codigo_almoxarifado"));
    m_form1->WordSearch = false;
    // Open() returns the name, while GetResults() still gives access to the other columns of the
    // accepted row.
    m_form1->ResultField = 2;

    bool openAfterEscInField = false, searchEnabled = true;
    whenShown(m_form1, [&] {
        // With WordSearch off there is no parameter to search by, so the search action must be
        // disabled.
        searchEnabled = m_form1->Pesquisar1->isEnabled();
        // Esc and Enter belong to the grid's menu: in the search field they do nothing.
        QTest::keyClick(m_form1->Word_Search, Qt::Key_Escape);
        openAfterEscInField = m_form1->isVisible();
        // A double click: press and release, then the second press.
        const QPoint cell = m_form1->DBGrid1->visualRect(m_form1->DBGrid1->model()->index(2, 0)).center();
        // Row index 2 under the order by code is warehouse 3. The double click alone must accept
        // it, since the script presses no key afterwards.
        QTest::mouseClick(m_form1->DBGrid1->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(m_form1->DBGrid1->viewport(), Qt::LeftButton, {}, cell);
    });
    const db::Value result = m_form1->Open();
    QVERIFY(!searchEnabled);
    QVERIFY(openAfterEscInField);
    QCOMPARE(result.toText(), QStringLiteral("Açougue Central"));
    // GetResults() counts columns from one, like ResultField: 1 is the code and 2 the name.
    QCOMPARE(m_form1->GetResults(1).toInt(), 3);
    QCOMPARE(m_form1->GetResults(2).toText(), QStringLiteral("Açougue Central"));

    // A cancelled use returns null and keeps the results of the last accepted one.
    whenShown(m_form1, [&] { QTest::keyClick(m_form1->DBGrid1, Qt::Key_Escape); });
    QVERIFY(m_form1->Open().isNull());
    // Still 3 from the double click, although the use in between was cancelled. A caller has to
    // test the value of Open() for null before relying on GetResults().
    QCOMPARE(m_form1->GetResults(1).toInt(), 3);
}

// QTEST_MAIN and not the guiless variant, because the tests show widgets and send them keys and
// clicks.
QTEST_MAIN(TstSearchFirstGeneration)
#include "tst_search_first_generation.moc"
