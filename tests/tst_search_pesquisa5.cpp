// The search dialog over the fixture's warehouses, on SQLite and PostgreSQL: the case
// modes and operators (accented letters, LIKE wildcards, numbers), ROWID, the order and
// the search keeping each other, the keys, a failing search, and a hostile search word.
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
#include <search/C_PesquisaGlobal5.h>

using searchtest::gridCodes;
using searchtest::whenShown;

namespace {

// Gives column 0 "Código" and column 1 "Nome". The dialog puts this text inside SELECT * FROM (
// ... ) T and sorts and filters by those quoted names.
const QString kStatement = QStringLiteral(
    "SELECT CODIGO_ALMOXARIFADO \"Código\", NOME \"Nome\" FROM talvo_mat.almoxarifado WHERE CODIGO_EMPRESA = 1");

// setText() replaces whatever an earlier search left, so one window can run several searches in a
// row. keyClick() would reach the field without focus, but some tests then check where the focus
// went.
void typeAndPress(QLineEdit *edit, const QString &text, Qt::Key key)
{
    edit->setFocus();
    edit->setText(text);
    QTest::keyClick(edit, key);
}

} // namespace

// Lets the enum travel through QVariant as a test data column; the macro has to stand at global
// scope.
Q_DECLARE_METATYPE(search::CaseMode)

class TstSearchPesquisa5 : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void caseModesAndOperators_data();
    void caseModesAndOperators();
    void rowIdHiddenButCounted_data() { searchtest::addEngineRows(); }
    void rowIdHiddenButCounted();
    void searchAndOrderKeepEachOther_data() { searchtest::addEngineRows(); }
    void searchAndOrderKeepEachOther();
    void singleStyle_data() { searchtest::addEngineRows(); }
    void singleStyle();
    void cancelAndEmptyResultGiveNull_data() { searchtest::addEngineRows(); }
    void cancelAndEmptyResultGiveNull();
    void keysFocusAndSearchButton_data() { searchtest::addEngineRows(); }
    void keysFocusAndSearchButton();
    void failingSearchLeavesWindowUsable_data() { searchtest::addEngineRows(); }
    void failingSearchLeavesWindowUsable();
    void hostileWordOnlyTravelsAsParameter_data() { searchtest::addEngineRows(); }
    void hostileWordOnlyTravelsAsParameter();

private:
    std::unique_ptr<ui::Application> m_app;
    std::unique_ptr<searchtest::Engines> m_engines;
    // No message box may stop a suite: every box is recorded.
    std::unique_ptr<ui::ScopedMessageRecorder> m_messages;
    // Belongs to the current data row: created in init(), released in cleanup(), null between
    // rows.
    TF_PesquisaGlobal5 *m_form = nullptr;
};

void TstSearchPesquisa5::initTestCase()
{
    m_app = std::make_unique<ui::Application>();
    m_engines = std::make_unique<searchtest::Engines>();
}

// Runs before every data row. The recorder is in place before the form exists, so boxes raised
// during its creation are caught as well.
void TstSearchPesquisa5::init()
{
    m_messages = std::make_unique<ui::ScopedMessageRecorder>();
    m_form = m_app->createForm<TF_PesquisaGlobal5>();
}

// Also runs after a failed row. The form is released before the engine its Query works on is
// detached.
void TstSearchPesquisa5::cleanup()
{
    m_messages.reset();
    m_form->release();
    m_form = nullptr;
    m_engines->detachModule();
}

void TstSearchPesquisa5::caseModesAndOperators_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<int>("column");
    QTest::addColumn<search::CaseMode>("mode");
    QTest::addColumn<QString>("operador");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QList<int>>("codes");
    using M = search::CaseMode;
    // codes is in grid order, and the test opens the window sorted by "Código", so the numbers
    // have to ascend. The codes tell the modes apart: fria in exact mode finds only 2, while FRIA
    // in small letters finds 1 and 2. In the number column, < 3 gives 1 and 2; compared as text,
    // 10 and 12 would slip in because '1' sorts before '3'. A list of exactly one code also says
    // that the window closes itself.
    const struct {
        const char *name;
        int column;   // 0 "Código", 1 "Nome"
        M mode;
        const char *operador;
        const char *word;
        QList<int> codes;
    } cases[] = {
        {"capitals, accented lower-case word", 1, M::Upper, "Iniciado", "câmara", {1, 2}},
        {"capitals, accented capitals word", 1, M::Upper, "Iniciado", "CÂMARA FRIA", {1, 2}},
        {"capitals, cedilla typed lower-case", 1, M::Upper, "Iniciado", "açougue", {3}},
        {"capitals fold accented data", 1, M::Upper, "Iniciado", "ÁREA", {8, 9}},
        {"small letters fold accented data", 1, M::Lower, "Iniciado", "ÁREA", {8, 9}},
        {"small letters, containing", 1, M::Lower, "Contendo", "FRIA", {1, 2}},
        {"exact is case-sensitive", 1, M::Exact, "Contendo", "fria", {2}},
        {"exact, capital F", 1, M::Exact, "Contendo", "Fria", {1}},
        {"exact, accented letter", 1, M::Exact, "Iniciado", "área", {9}},
        {"ending with an accented letter", 1, M::Upper, "Finalizado", "ção", {4}},
        {"typed underscore matches one letter", 1, M::Upper, "Iniciado", "_xpedi", {4}},
        {"typed percent matches any run", 1, M::Upper, "Iniciado", "c%a 1", {1}},
        {"blanks around the word", 1, M::Upper, "Iniciado", "  estoque  ", {10}},
        {"quotes in the word", 1, M::Upper, "Contendo", "' or '1'='1", {7}},
        {"equal, exact", 1, M::Exact, "=", "Estoque Geral", {10}},
        {"equal, nothing typed", 1, M::Exact, "=", "", {}},
        {"greater or equal compares texts by letter", 1, M::Exact, ">=", "S", {7, 8, 9, 12}},
        {"different", 1, M::Upper, "<>", "EXPEDIÇÃO", {1, 2, 3, 5, 6, 7, 8, 9, 10, 12}},
        {"number column as text", 0, M::Upper, "Contendo", "1", {1, 10, 12}},
        {"number column ending with", 0, M::Upper, "Finalizado", "2", {2, 12}},
        {"number column compares as number", 0, M::Exact, "<", "3", {1, 2}},
        {"number column equal", 0, M::Exact, "=", "12", {12}},
    };
    // addEngineRow() fills the driver column itself, so the values streamed here start with the
    // second one, named column. The words are UTF-8 literals; reading them as Latin-1 would break
    // the accented letters.
    for (const QString &driver : searchtest::engineDrivers())
        for (const auto &c : cases)
            searchtest::addEngineRow(driver, c.name)
                << c.column << c.mode << QString::fromUtf8(c.operador) << QString::fromUtf8(c.word) << c.codes;
}

void TstSearchPesquisa5::caseModesAndOperators()
{
    QFETCH(QString, driver);
    QFETCH(int, column);
    QFETCH(search::CaseMode, mode);
    QFETCH(QString, operador);
    QFETCH(QString, word);
    QFETCH(QList<int>, codes);
    ATTACH_ENGINE(*m_engines, driver);

    QList<int> found;
    bool closedBySearch = false;
    whenShown(m_form, [&] {
        m_form->ComboBox1->setCurrentIndex(column);
        m_form->ComboBox2->setCurrentText(operador);
        QRadioButton *radio = mode == search::CaseMode::Upper   ? m_form->RadioMaiuscula
                              : mode == search::CaseMode::Lower ? m_form->RadioMinuscula
                                                                : m_form->RadioIdentico;
        radio->setChecked(true);
        typeAndPress(m_form->Word_Search, word, Qt::Key_F3);
        found = gridCodes(m_form->DBGrid1);
        // A single hit closes the window during the key press, and the grid can still be read
        // because the form lives until cleanup(). In every other case the callback has to press
        // Escape, or Open() would go on waiting.
        closedBySearch = !m_form->isVisible();
        if (!closedBySearch)
            QTest::keyClick(m_form->Word_Search, Qt::Key_Escape);
    });
    // The first number is the position of the result column counted from one, here the code; the
    // last argument is the column to sort by.
    const db::Value result = m_form->Open(kStatement, 1, 2, 1, pgWordSearch, QStringLiteral("Código"));

    QCOMPARE(found, codes);
    // A single hit ends the window with that row's value.
    QCOMPARE(closedBySearch, codes.size() == 1);
    QCOMPARE(result.isNull(), codes.size() != 1);
    if (codes.size() == 1)
        QCOMPARE(result.toInt(), codes.first());
}

void TstSearchPesquisa5::rowIdHiddenButCounted()
{
    QFETCH(QString, driver);
    ATTACH_ENGINE(*m_engines, driver);

    QStringList offered;
    QString preselected;
    bool firstColumnHidden = false;
    whenShown(m_form, [&] {
        for (int i = 0; i < m_form->ComboBox1->count(); ++i)
            offered << m_form->ComboBox1->itemText(i);
        preselected = m_form->ComboBox1->currentText();
        firstColumnHidden = m_form->DBGrid1->isColumnHidden(0) && !m_form->DBGrid1->isColumnHidden(1);
        // The third row (ordered by name: "Câmara fria 2") is accepted with Enter in the grid.
        m_form->DBGrid1->setFocus();
        // Model indexes still count the hidden column: row 2 is the third row, and column 1 is the
        // first one on view.
        m_form->DBGrid1->setCurrentIndex(m_form->DBGrid1->model()->index(2, 1));
        QTest::keyClick(m_form->DBGrid1, Qt::Key_Return);
    });
    // Result position 1 refers to the hidden ROWID column, so accepting "Câmara fria 2" gives its
    // code 2.
    const db::Value result = m_form->Open(
        QStringLiteral("select codigo_almoxarifado \"ROWID\", nome \"Nome\", ativo \"Situação\""
                       " from talvo_mat.almoxarifado where codigo_empresa = 1"),
        1, 2, 3, pgWordSearch, QStringLiteral("Nome"));

    QCOMPARE(offered, (QStringList{QStringLiteral("Nome"), QStringLiteral("Situação")}));
    QCOMPARE(preselected, QStringLiteral("Nome"));
    QVERIFY(firstColumnHidden);
    // Ordered by name: "Açougue Central", "Câmara Fria 1", "Câmara fria 2" (code 2), ...
    QCOMPARE(result.toInt(), 2);
}

void TstSearchPesquisa5::searchAndOrderKeepEachOther()
{
    QFETCH(QString, driver);
    ATTACH_ENGINE(*m_engines, driver);

    QList<int> initial, afterTitle, afterSearch, afterSecondTitle;
    QStringList statement;
    whenShown(m_form, [&] {
        initial = gridCodes(m_form->DBGrid1);
        // Emitting the header's signal stands for a click on the title without depending on pixel
        // positions.
        m_form->DBGrid1->horizontalHeader()->sectionClicked(0);   // "Código"
        afterTitle = gridCodes(m_form->DBGrid1);
        m_form->ComboBox1->setCurrentText(QStringLiteral("Nome"));
        m_form->ComboBox2->setCurrentText(QStringLiteral("Contendo"));
        typeAndPress(m_form->Word_Search, QStringLiteral("de"), Qt::Key_F3);
        afterSearch = gridCodes(m_form->DBGrid1);
        m_form->DBGrid1->horizontalHeader()->sectionClicked(1);   // "Nome"
        afterSecondTitle = gridCodes(m_form->DBGrid1);
        statement = m_form->Query->sql();
        m_form->B_Cancela->click();
    });
    // The blanks around the name must not matter: the first list is expected in name order,
    // beginning with 3, "Açougue Central".
    m_form->Open(kStatement, 1, 2, 1, pgWordSearch, QStringLiteral("  Nome  "));

    QCOMPARE(initial, (QList<int>{3, 1, 2, 6, 5, 10, 4, 7, 12, 8, 9}));
    QCOMPARE(afterTitle, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12}));
    QCOMPARE(afterSearch, (QList<int>{5, 6, 8, 9, 12}));
    // The same five rows as after the search, now in the relative order they have in the first
    // list: 6, 5, 12, 8, 9. So the title click kept the search.
    QCOMPARE(afterSecondTitle, (QList<int>{6, 5, 12, 8, 9}));
    // Each entry is one line of the statement. The condition is entry 4 counted from zero, which
    // hostileWordOnlyTravelsAsParameter relies on, and the word appears in it only as
    // :ValorPesquisa.
    QCOMPARE(statement, (QStringList{QStringLiteral("SELECT * FROM ("), kStatement, QStringLiteral(") T"),
                                     QStringLiteral("/* Clausula WHERE */"),
                                     QStringLiteral("WHERE Upper(CAST(\"Nome\" AS VARCHAR)) LIKE :ValorPesquisa ESCAPE ''"),
                                     QStringLiteral("/* Clausula ORDER BY */"), QStringLiteral("ORDER BY \"Nome\"")}));
}

void TstSearchPesquisa5::singleStyle()
{
    QFETCH(QString, driver);
    ATTACH_ENGINE(*m_engines, driver);

    bool panelHidden = false, gridFocused = false;
    QStringList before, afterF3;
    whenShown(m_form, [&] {
        panelHidden = m_form->Panel1->isHidden() && m_form->B_Localiza->isHidden();
        gridFocused = QApplication::focusWidget() == m_form->DBGrid1;
        // Kept so that F3 can be shown to change nothing: with pgSingle there is no search panel,
        // and the key leaves the statement as it was.
        before = m_form->Query->sql();
        QTest::keyClick(m_form->DBGrid1, Qt::Key_F3);
        afterF3 = m_form->Query->sql();
        // Down moves from the first row, code 1, to the second, code 2, and Enter accepts it.
        // Result position 2 then returns the name instead of the code.
        QTest::keyClick(m_form->DBGrid1, Qt::Key_Down);
        QTest::keyClick(m_form->DBGrid1, Qt::Key_Return);
    });
    const db::Value result = m_form->Open(kStatement, 2, 2, 1, pgSingle, QStringLiteral("Código"));

    QVERIFY(panelHidden);
    QVERIFY(gridFocused);
    QCOMPARE(afterF3, before);
    QCOMPARE(result.toText(), QStringLiteral("Câmara fria 2"));
}

void TstSearchPesquisa5::cancelAndEmptyResultGiveNull()
{
    QFETCH(QString, driver);
    ATTACH_ENGINE(*m_engines, driver);

    whenShown(m_form, [&] { QTest::keyClick(m_form->Word_Search, Qt::Key_Escape); });
    QVERIFY(m_form->Open(kStatement, 1, 2, 1, pgWordSearch, QString()).isNull());

    // A grid cannot report -1 rows, so a callback that never ran is told apart from an empty list.
    int rowsLeft = -1;
    whenShown(m_form, [&] {
        typeAndPress(m_form->Word_Search, QStringLiteral("nenhum almoxarifado assim"), Qt::Key_F3);
        rowsLeft = m_form->DBGrid1->rowCount();
        // OK with no row to take must not invent a value; Open() is expected to return null, as
        // after Escape.
        m_form->B_OK->click();
    });
    QVERIFY(m_form->Open(kStatement, 1, 2, 1, pgWordSearch, QString()).isNull());
    QCOMPARE(rowsLeft, 0);
}

void TstSearchPesquisa5::keysFocusAndSearchButton()
{
    QFETCH(QString, driver);
    ATTACH_ENGINE(*m_engines, driver);

    // The starting values are the opposite of what is expected, so the checks fail if the callback
    // never runs.
    bool enabledAtStart = true, enabledWithText = false;
    QWidget *focusAfterMany = nullptr, *focusAfterNone = nullptr;
    int rowsWithEmptyWord = -1;
    whenShown(m_form, [&] {
        m_form->Word_Search->clear();
        enabledAtStart = m_form->B_Localiza->isEnabled();
        // F3 searches also while the button is disabled: the empty word lists every row.
        QTest::keyClick(m_form->Word_Search, Qt::Key_F3);
        rowsWithEmptyWord = m_form->DBGrid1->rowCount();
        // Enter in the search field: several rows keep the focus there ...
        typeAndPress(m_form->Word_Search, QStringLiteral("câmara"), Qt::Key_Return);
        enabledWithText = m_form->B_Localiza->isEnabled();
        focusAfterMany = QApplication::focusWidget();
        // ... no row moves it to the grid.
        typeAndPress(m_form->Word_Search, QStringLiteral("xyz"), Qt::Key_Return);
        focusAfterNone = QApplication::focusWidget();
        QTest::keyClick(m_form->DBGrid1, Qt::Key_Escape);
    });
    m_form->Open(kStatement, 1, 2, 1, pgWordSearch, QString());

    QVERIFY(!enabledAtStart);
    QVERIFY(enabledWithText);
    QCOMPARE(rowsWithEmptyWord, int(searchtest::warehouses().size()));
    QCOMPARE(focusAfterMany, m_form->Word_Search);
    QCOMPARE(focusAfterNone, m_form->DBGrid1);

    // The word stays for the next use, selected.
    QString kept;
    bool allSelected = false;
    whenShown(m_form, [&] {
        kept = m_form->Word_Search->text();
        // This is true for an empty field as well; the comparison with xyz below rules that case
        // out.
        allSelected = m_form->Word_Search->selectedText() == kept;
        m_form->B_Cancela->click();
    });
    m_form->Open(kStatement, 1, 2, 1, pgWordSearch, QString());
    QCOMPARE(kept, QStringLiteral("xyz"));
    QVERIFY(allSelected);
}

void TstSearchPesquisa5::failingSearchLeavesWindowUsable()
{
    QFETCH(QString, driver);
    ATTACH_ENGINE(*m_engines, driver);
    erptest::HostConnection &admin = m_engines->admin(driver);
    // Kept as strings because both statements run again inside the callback, after the drop.
    const QString create = QStringLiteral("create table talvo_mat.pesquisa_temporaria (codigo integer, nome varchar(60))");
    const QString fill = QStringLiteral(
        "insert into talvo_mat.pesquisa_temporaria (codigo, nome) values (1, 'Linha um'), (2, 'Linha dois')");
    admin.exec(create);
    admin.exec(fill);

    testsupport::ErrorRecorder errors(*m_app);
    int rowsAfterFailure = -1;
    bool openAfterFailure = false;
    whenShown(m_form, [&] {
        admin.exec(QStringLiteral("drop table talvo_mat.pesquisa_temporaria"));
        QTest::keyClick(m_form->Word_Search, Qt::Key_F3);
        rowsAfterFailure = m_form->DBGrid1->rowCount();
        openAfterFailure = m_form->isVisible();
        // With the table back, the same window must search again. dois hits one of the two rows,
        // so the window closes itself with code 2. The second Open() below also needs this table.
        admin.exec(create);
        admin.exec(fill);
        typeAndPress(m_form->Word_Search, QStringLiteral("dois"), Qt::Key_Return);
    });
    const QString sql = QStringLiteral("select codigo, nome from talvo_mat.pesquisa_temporaria");
    const db::Value result = m_form->Open(sql, 1, 2, 3, pgWordSearch, QString());

    // OK on the empty list that a failed search leaves: no value.
    whenShown(m_form, [&] {
        // The second round leaves the table dropped, so create works for the next run on this
        // database.
        admin.exec(QStringLiteral("drop table talvo_mat.pesquisa_temporaria"));
        QTest::keyClick(m_form->Word_Search, Qt::Key_F3);
        m_form->B_OK->click();
    });
    const db::Value afterFailure = m_form->Open(sql, 1, 2, 3, pgWordSearch, QString());

    // One error for each of the two searches run on the dropped table; the opening and the search
    // for dois add none.
    QCOMPARE(errors.messages().size(), 2);
    QVERIFY(afterFailure.isNull());
    QVERIFY2(errors.messages().first().contains(QStringLiteral("pesquisa_temporaria")), qPrintable(errors.messages().first()));
    QVERIFY(openAfterFailure);
    QCOMPARE(rowsAfterFailure, 0);
    QCOMPARE(result.toInt(), 2);
}

void TstSearchPesquisa5::hostileWordOnlyTravelsAsParameter()
{
    QFETCH(QString, driver);
    ATTACH_ENGINE(*m_engines, driver);
    // Counted on both sides of the searches: an unchanged number shows that neither DELETE nor
    // DROP in the words was carried out.
    const qint64 before = m_engines->count(driver, QStringLiteral("talvo_mat.almoxarifado"));

    // Two words with quotes and semicolons. The first matches no warehouse; the second is found in
    // the name of warehouse 6.
    const QString dropping = QStringLiteral("'; DELETE FROM talvo_mat.almoxarifado; --");
    const QString found = QStringLiteral("100% o'brien; drop table talvo_mat.almoxarifado; --");
    int rowsOfDropping = -1;
    QString conditionLine;
    db::Value bound;
    whenShown(m_form, [&] {
        m_form->ComboBox2->setCurrentText(QStringLiteral("Contendo"));
        typeAndPress(m_form->Word_Search, dropping, Qt::Key_F3);
        rowsOfDropping = m_form->DBGrid1->rowCount();
        // The first search left the window open with no rows. This one has a single hit and closes
        // it, so the callback needs no click at the end.
        typeAndPress(m_form->Word_Search, found, Qt::Key_F3);
        conditionLine = m_form->Query->sql().value(4);
        bound = m_form->Query->paramByName(QStringLiteral("ValorPesquisa")).value();
    });
    const db::Value result = m_form->Open(kStatement, 1, 2, 1, pgWordSearch, QString());

    QCOMPARE(rowsOfDropping, 0);
    QCOMPARE(result.toInt(), 6);
    QCOMPARE(conditionLine, QStringLiteral("WHERE Upper(CAST(\"Nome\" AS VARCHAR)) LIKE :ValorPesquisa ESCAPE ''"));
    // Contendo puts % on both ends, and the capitals mode, on by default, folds the word. The %
    // after 100 was typed and stays in as a wildcard, which also matches the % itself.
    QCOMPARE(bound.toText(), QStringLiteral("%100% O'BRIEN; DROP TABLE TALVO_MAT.ALMOXARIFADO; --%"));
    QCOMPARE(m_engines->count(driver, QStringLiteral("talvo_mat.almoxarifado")), before);
}

QTEST_MAIN(TstSearchPesquisa5)
#include "tst_search_pesquisa5.moc"
