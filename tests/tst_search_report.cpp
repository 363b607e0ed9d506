// The report search dialog over the fixture's warehouses, on SQLite and PostgreSQL: the
// active column found and hidden, the situation filter and the red inactive rows,
// multi-selection, the result lists, the case mode with accented letters, the reset of
// the parameters, and failures while preparing and while searching.
#include "SearchFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QRadioButton>
#include <QSet>
#include <QtTest>
#include <platform/db/Query.h>
#include <platform/ui/Application.h>
#include <platform/ui/MessageRecorder.h>
#include <platform/ui/SpeedButton.h>
#include <search/C_PesquisaGlobal5Report.h>
#include <search/SlotGrid.h>

using searchtest::whenShown;

namespace {

// SEL is the tick column: a constant 0, so rows arrive unticked. Counting columns from 0 with SEL
// as 0, "Descrição" is 1 and "Código" is 2, which is why the tests set ResultField to 2. The order
// by code fixes the order of the result lists.
const QString kMultiStatement = QStringLiteral(
    "select 0 as SEL, nome \"Descrição\", codigo_almoxarifado \"Código\" from talvo_mat.almoxarifado"
    " where codigo_empresa = 1 order by codigo_almoxarifado");

QStringList comboItems(const QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// Reads the texts of one slot as numbers. Being a set, it ignores row order and duplicates, and a
// text that is not a number goes in as 0.
QSet<int> codesIn(const search::SlotGrid *grid, int slot)
{
    QSet<int> codes;
    for (int r = 0; r < grid->rowCount(); ++r)
        codes << grid->cellText(r, slot).toInt();
    return codes;
}

// First row whose text in `slot` is exactly `text`, or -1. Callers use the result unchecked, so
// the names they ask for must be in the rows being shown.
int rowWithText(const search::SlotGrid *grid, int slot, const QString &text)
{
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->cellText(r, slot) == text)
            return r;
    return -1;
}

// The margins accept red darkened or blended a little by font smoothing. Pure red (255, 0, 0)
// passes; red blended half with white (255, 128, 128) does not.
bool isRed(QRgb p)
{
    return qRed(p) > 180 && qGreen(p) < 80 && qBlue(p) < 80;
}

// Whether the cells of `row` show red text, as grabbed from the screen.
bool rowShowsRed(search::SlotGrid *grid, int row)
{
    // visualRect() gives viewport coordinates, so the viewport is grabbed and not the whole grid;
    // otherwise the header would shift the rows.
    const QImage image = grid->viewport()->grab().toImage();
    // Slot 0 holds the tick, so the text is looked for in slots 1 and 2, joined into one
    // rectangle.
    const QRect r = grid->visualRect(grid->model()->index(row, 1)).united(grid->visualRect(grid->model()->index(row, 2)));
    // One red pixel is enough. Points outside the grabbed image are skipped, so a row scrolled out
    // of view gives false.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (image.valid(x, y) && isRed(image.pixel(x, y)))
                return true;
    return false;
}

// Samples a single pixel of slot 1, two below the cell's top edge, where the background is not
// covered by the text in the middle. The colour must match exactly, and a cell whose centre is
// outside the viewport gives false.
bool rowHasBackground(search::SlotGrid *grid, int row, const QColor &colour)
{
    const QImage image = grid->viewport()->grab().toImage();
    const QRect r = grid->visualRect(grid->model()->index(row, 1));
    return image.valid(r.center()) && QColor(image.pixel(r.center().x(), r.top() + 2)) == colour;
}

// Replaces the whole word at once, without key events for its letters, then sends `key` to the
// edit. In these tests F3 searches and leaves the dialog open, while Return also accepts when a
// single row is found.
void type(QLineEdit *edit, const QString &text, Qt::Key key)
{
    edit->setFocus();
    edit->setText(text);
    QTest::keyClick(edit, key);
}

} // namespace

// The tests share one pattern: fill parametrosPesquisa, hand whenShown the steps to take in the
// dialog, then call Open(), during which those steps run. The steps only store what they see in
// locals, and the checks follow after Open(), because a failing QCOMPARE inside a lambda would
// leave only the lambda. Starting values such as -1 show that a step never ran.
class TstSearchReport : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void activeColumnFilterAndRedRows_data() { searchtest::addEngineRows(); }
    void activeColumnFilterAndRedRows();
    void lowerCaseActiveNameMatchesNoColumn_data() { searchtest::addEngineRows(); }
    void lowerCaseActiveNameMatchesNoColumn();
    void singleSelectionOkOnEmptyResult_data() { searchtest::addEngineRows(); }
    void singleSelectionOkOnEmptyResult();
    void emptyWordWithEqualFindsNothing_data() { searchtest::addEngineRows(); }
    void emptyWordWithEqualFindsNothing();
    void capitalsWithAccentedWord_data() { searchtest::addEngineRows(); }
    void capitalsWithAccentedWord();
    void multiSelectionCommandsAndTicks_data() { searchtest::addEngineRows(); }
    void multiSelectionCommandsAndTicks();
    void multiSelectionNothingTickedGivesEmptyList_data() { searchtest::addEngineRows(); }
    void multiSelectionNothingTickedGivesEmptyList();
    void multiSelectionDoubleClickTicksAndAccepts_data() { searchtest::addEngineRows(); }
    void multiSelectionDoubleClickTicksAndAccepts();
    void multiSelectionSingleHitClosesAtOnce_data() { searchtest::addEngineRows(); }
    void multiSelectionSingleHitClosesAtOnce();
    void cancelGivesNothingAndResets_data();
    void cancelGivesNothingAndResets();
    void noSituationCheckedAsksForOne_data() { searchtest::addEngineRows(); }
    void noSituationCheckedAsksForOne();
    void failingSearchLeavesWindowUsable_data() { searchtest::addEngineRows(); }
    void failingSearchLeavesWindowUsable();
    void unpreparableStatementGivesNothing_data();
    void unpreparableStatementGivesNothing();

private:
    // Declared first so that it is destroyed last, after the engines and the recorder.
    std::unique_ptr<ui::Application> m_app;
    std::unique_ptr<searchtest::Engines> m_engines;
    // No message box may stop a suite: every box is recorded.
    std::unique_ptr<ui::ScopedMessageRecorder> m_messages;
    // Created by m_app for each test and given up through release(), so it is never deleted here.
    TF_PesquisaGlobal5Report *m_form = nullptr;
};

// Runs once for the suite. The application and the engines are kept across the tests; only the
// form and the recorder are new each time.
void TstSearchReport::initTestCase()
{
    m_app = std::make_unique<ui::Application>();
    m_engines = std::make_unique<searchtest::Engines>();
}

void TstSearchReport::init()
{
    // The recorder comes before the form so that a box raised while the form is being created is
    // recorded too.
    m_messages = std::make_unique<ui::ScopedMessageRecorder>();
    m_form = m_app->createForm<TF_PesquisaGlobal5Report>();
}

// Qt Test also runs this after a failed test, so the next one gets a fresh form and attaches its
// own engine. The form is released before the module is detached from the engine.
void TstSearchReport::cleanup()
{
    m_messages.reset();
    m_form->release();
    m_form = nullptr;
    m_engines->detachModule();
}

void TstSearchReport::activeColumnFilterAndRedRows()
{
    QFETCH(QString, driver);
    ATTACH_ENGINE(*m_engines, driver);
    m_form->parametrosPesquisa.Sql = searchtest::warehouseStatement();
    // Has no effect on the list checked at the end: single selection gives the four columns of the
    // row, not just column 2.
    m_form->parametrosPesquisa.ResultField = 2;

    bool panelShown = false;
    QStringList offered;
    QString column, operador;
    QList<bool> shownSlots;
    QSet<int> activeOnly, both, inactiveOnly;
    QList<bool> redWithBoth;
    bool redOnActive = true, inactiveRowsRed = false, selectedRowPainted = false;
    QStringList statement;
    whenShown(m_form, [&] {
        search::SlotGrid *grid = m_form->cxGrid1DBTableView1;
        panelShown = m_form->pnlAtivo->isVisible();
        offered = comboItems(m_form->ComboBox1);
        column = m_form->ComboBox1->currentText();
        operador = m_form->ComboBox2->currentText();
        for (int s = 0; s < grid->slotCount(); ++s)
            shownSlots << !grid->isColumnHidden(s);
        // Nothing has been typed yet, so these are the rows of the search made on opening, with
        // only the active situation ticked.
        activeOnly = codesIn(grid, 2);
        // Ticking the second box searches again at once; the grid is read on the next line without
        // waiting.
        QTest::mouseClick(m_form->chkInativos, Qt::LeftButton);
        both = codesIn(grid, 2);
        for (int r = 0; r < grid->rowCount(); ++r) {
            QColor text, background;
            grid->rowColors(r, text, background);
            redWithBoth << (text == Qt::red);
        }
        // Row numbers are looked up by name after each search, since a change of the filter moves
        // the rows.
        const int expedicao = rowWithText(grid, 1, QStringLiteral("Expedição"));
        const int acougue = rowWithText(grid, 1, QStringLiteral("Açougue Central"));
        // The current row is painted in the selection colours, so it is put on a row that is not
        // one of the two examined for red text.
        grid->setCurrentRow(acougue);
        inactiveRowsRed = rowShowsRed(grid, expedicao);
        redOnActive = rowShowsRed(grid, rowWithText(grid, 1, QStringLiteral("Estoque Geral")));
        selectedRowPainted = rowHasBackground(grid, acougue, QColor(10, 36, 106));
        // Unticking the active box leaves only the inactive rows. The statement is read after this
        // click, so it ends with the condition for ATIVO = 0.
        QTest::mouseClick(m_form->chkAtivos, Qt::LeftButton);
        inactiveOnly = codesIn(grid, 2);
        statement = m_form->Query->sql();
        // Return in the grid accepts the current row, so "Expedição" must be made current first.
        grid->setCurrentRow(rowWithText(grid, 1, QStringLiteral("Expedição")));
        QTest::keyClick(grid, Qt::Key_Return);
    });
    const std::optional<QStringList> list = m_form->Open();

    QVERIFY(panelShown);
    // The active column is missing from the choices, though the statement returns it, so it cannot
    // be searched by name.
    QCOMPARE(offered, (QStringList{QStringLiteral("Descrição"), QStringLiteral("Código"), QStringLiteral("codigo_empresa")}));
    QCOMPARE(column, QStringLiteral("Código"));
    QCOMPARE(operador, QStringLiteral("Contendo"));
    // The tick slot and the active column's slot stay hidden; three display columns.
    QCOMPARE(shownSlots, (QList<bool>{false, true, true, true, false, false, false, false, false, false, false}));
    QCOMPARE(activeOnly, (QSet<int>{1, 2, 3, 6, 7, 8, 9, 10}));
    QCOMPARE(both, (QSet<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12}));
    // Three of the eleven rows are red: 4, 5 and 12, the codes that are missing from activeOnly.
    QCOMPARE(redWithBoth.count(true), 3);
    QVERIFY(inactiveRowsRed);
    QVERIFY(!redOnActive);
    QVERIFY(selectedRowPainted);
    QCOMPARE(inactiveOnly, (QSet<int>{4, 5, 12}));
    // The caller's statement becomes the subselect T, so the conditions can use its column
    // captions. The two headings are SQL comments, which is why the situation line can follow the
    // ORDER BY heading and still continue the WHERE clause with AND.
    QCOMPARE(statement,
             (QStringList{QStringLiteral("SELECT T.*  FROM ("), searchtest::warehouseStatement(), QStringLiteral(") T "),
                          QStringLiteral("/* Clausula WHERE */"),
                          QStringLiteral("WHERE Upper(CAST(\"Código\" AS VARCHAR)) LIKE :ValorPesquisa ESCAPE ''"),
                          QStringLiteral("/* Clausula ORDER BY */"), QStringLiteral(" AND ATIVO = 0 ")}));
    QVERIFY(list.has_value());
    // Single selection: every column of the row, the active flag included.
    QCOMPARE(*list, (QStringList{QStringLiteral("Expedição"), QStringLiteral("4"), QStringLiteral("1"), QStringLiteral("0")}));
}

// The result column is called "ativo", yet giving that same name in lower case does not mark it as
// the active column. It is then treated like an ordinary column: offered for searching and shown
// in the grid.
void TstSearchReport::lowerCaseActiveNameMatchesNoColumn()
{
    QFETCH(QString, driver);
    ATTACH_ENGINE(*m_engines, driver);
    m_form->parametrosPesquisa.Sql = searchtest::warehouseStatement();
    m_form->parametrosPesquisa.nomeCampoAtivo = QStringLiteral("ativo");

    QStringList offered;
    bool activeSlotShown = false;
    whenShown(m_form, [&] {
        offered = comboItems(m_form->ComboBox1);
        // Slots 1 to 3 hold the other columns, so slot 4 is the active one; with the name left at
        // its default it is hidden.
        activeSlotShown = !m_form->cxGrid1DBTableView1->isColumnHidden(4);
        m_form->B_Cancela->click();
    });
    QVERIFY(!m_form->Open().has_value());
    QVERIFY(offered.contains(QStringLiteral("ativo")));
    QVERIFY(activeSlotShown);
}

void TstSearchReport::singleSelectionOkOnEmptyResult()
{
    QFETCH(QString, driver);
    ATTACH_ENGINE(*m_engines, driver);
    m_form->parametrosPesquisa.Sql = searchtest::warehouseStatement();

    int rows = -1;
    whenShown(m_form, [&] {
        // DefaultField is left alone, so the word is looked for in "Código", and no code contains
        // 999.
        type(m_form->Word_Search, QStringLiteral("999"), Qt::Key_F3);
        rows = m_form->cxGrid1DBTableView1->rowCount();
        m_form->B_OK->click();
    });
    const std::optional<QStringList> list = m_form->Open();
    QCOMPARE(rows, 0);
    QVERIFY(list.has_value());
    // OK without a row still counts as accepted: the list holds one empty text for each of the
    // statement's four columns. Only the optional tells this apart from a cancel, which gives no
    // list at all.
    QCOMPARE(*list, QStringList(4, QString()));
}

void TstSearchReport::emptyWordWithEqualFindsNothing()
{
    QFETCH(QString, driver);
    ATTACH_ENGINE(*m_engines, driver);
    m_form->parametrosPesquisa.Sql = searchtest::warehouseStatement();
    m_form->parametrosPesquisa.DefaultField = 1;
    // Operators are counted from 1 here: 4 selects "=", 3 is "Contendo" and 1 matches the
    // beginning of the text.
    m_form->parametrosPesquisa.DefaultOperator = 4;

    int rows = -1;
    QString operador;
    whenShown(m_form, [&] {
        operador = m_form->ComboBox2->currentText();
        m_form->RadioIdentico->setChecked(true);
        // With "=" an empty word is compared as it stands and does not mean "no filter". No
        // warehouse has an empty name, so the grid must end up with 0 rows.
        type(m_form->Word_Search, QString(), Qt::Key_F3);
        rows = m_form->cxGrid1DBTableView1->rowCount();
    });
    m_form->Open();
    QCOMPARE(operador, QStringLiteral("="));
    QCOMPARE(rows, 0);
}

void TstSearchReport::capitalsWithAccentedWord()
{
    QFETCH(QString, driver);
    ATTACH_ENGINE(*m_engines, driver);
    m_form->parametrosPesquisa.Sql = searchtest::warehouseStatement();
    m_form->parametrosPesquisa.DefaultField = 1;
    m_form->parametrosPesquisa.DefaultOperator = 1;

    QString line;
    db::Value bound;
    QSet<int> found;
    whenShown(m_form, [&] {
        type(m_form->Word_Search, QStringLiteral("câmara"), Qt::Key_F3);
        line = m_form->Query->sql().value(4);
        // Operator 1 adds the % only at the end, so "câmara" is bound as "CÂMARA%" and matches
        // names that begin with it.
        bound = m_form->Query->paramByName(QStringLiteral("ValorPesquisa")).value();
        found = codesIn(m_form->cxGrid1DBTableView1, 2);
    });
    m_form->Open();
    QCOMPARE(line, QStringLiteral("WHERE Upper(CAST(\"Descrição\" AS VARCHAR)) LIKE :ValorPesquisa ESCAPE ''"));
    // Every letter in capitals, the accented one too, as the database folds the column.
    QCOMPARE(bound.toText(), QStringLiteral("CÂMARA%"));
    QCOMPARE(found, (QSet<int>{1, 2}));
}

void TstSearchReport::multiSelectionCommandsAndTicks()
{
    QFETCH(QString, driver);
    ATTACH_ENGINE(*m_engines, driver);
    m_form->parametrosPesquisa.Sql = kMultiStatement;
    m_form->parametrosPesquisa.utilizaMultiplasSelecao = true;
    m_form->parametrosPesquisa.ResultField = 2;

    bool barShown = false, tickShown = false;
    QString tickCaption;
    QStringList offered;
    int tickedAfterAll = -1, tickedAfterInvert = -1, tickedAfterSearch = -1;
    QList<int> ticks;
    whenShown(m_form, [&] {
        search::SlotGrid *grid = m_form->cxGrid1DBTableView1;
        barShown = m_form->pnlMultiplasSelecao->isVisible();
        // Slot 0 is shown only in multiple selection; the single-selection test expects it hidden.
        tickShown = !grid->isColumnHidden(0);
        tickCaption = grid->model()->headerData(0, Qt::Horizontal).toString();
        offered = comboItems(m_form->ComboBox1);
        // A ticked row has the text "1" in slot 0; each comparison adds 1 or 0 to the count.
        const auto ticked = [grid] {
            int n = 0;
            for (int r = 0; r < grid->rowCount(); ++r)
                n += grid->cellText(r, 0) == QLatin1String("1");
            return n;
        };
        // Selecting all ticks the eleven rows, so the invert that follows must bring the count
        // down to 0.
        m_form->b_SelecionarTodos->click();
        tickedAfterAll = ticked();
        m_form->b_InverterSelecao->click();
        tickedAfterInvert = ticked();
        // Ticks are local: a new search starts again from the statement's SEL values.
        grid->model()->setData(grid->model()->index(0, 0), Qt::Checked, Qt::CheckStateRole);
        // The word is still empty, so the same rows come back, but the tick just set on row 0 is
        // gone.
        QTest::keyClick(m_form->Word_Search, Qt::Key_F3);
        tickedAfterSearch = ticked();
        // Tick "Expedição" (4) by clicking its box, "Açougue Central" (3) by the invert of all but it.
        m_form->b_SelecionarTodos->click();
        // "Estoque Geral" is current but not ticked. Its code 10 must not reach the result, which
        // shows that the ticks decide and not the current row.
        grid->setCurrentRow(rowWithText(grid, 1, QStringLiteral("Estoque Geral")));
        // Clears the ticks so that both rows start unticked before their boxes are clicked.
        m_form->b_DesmarcarTodos->click();
        // Both rows are ticked by a click in the middle of their box. Code 4 is clicked before
        // code 3, yet the result is 3, 4, because the list follows the rows and not the order of
        // ticking.
        for (const char *name : {"Expedição", "Açougue Central"}) {
            const QModelIndex box = grid->model()->index(rowWithText(grid, 1, QString::fromUtf8(name)), 0);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(box).center());
        }
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->cellText(r, 0) == QLatin1String("1"))
                ticks << grid->cellText(r, 2).toInt();
        QTest::keyClick(grid, Qt::Key_Return);
    });
    const std::optional<QStringList> list = m_form->Open();

    QVERIFY(barShown);
    QVERIFY(tickShown);
    QCOMPARE(tickCaption, QString());
    // SEL is shown in the grid as the tick but is not offered as a column to search.
    QCOMPARE(offered, (QStringList{QStringLiteral("Descrição"), QStringLiteral("Código")}));
    QCOMPARE(tickedAfterAll, int(searchtest::warehouses().size()));
    QCOMPARE(tickedAfterInvert, 0);
    QCOMPARE(tickedAfterSearch, 0);
    QCOMPARE(ticks, (QList<int>{3, 4}));
    QVERIFY(list.has_value());
    // The ticked rows' "Código" (column 2), in the rows' order.
    QCOMPARE(*list, (QStringList{QStringLiteral("3"), QStringLiteral("4")}));
}

void TstSearchReport::multiSelectionNothingTickedGivesEmptyList()
{
    QFETCH(QString, driver);
    ATTACH_ENGINE(*m_engines, driver);
    m_form->parametrosPesquisa.Sql = kMultiStatement;
    m_form->parametrosPesquisa.utilizaMultiplasSelecao = true;

    // The grid has rows, but none is ticked. OK then gives a list without entries: the current row
    // does not stand in for a tick, and the result is not a cancel.
    whenShown(m_form, [&] { m_form->B_OK->click(); });
    const std::optional<QStringList> list = m_form->Open();
    QVERIFY(list.has_value());
    QVERIFY(list->isEmpty());
}

void TstSearchReport::multiSelectionDoubleClickTicksAndAccepts()
{
    QFETCH(QString, driver);
    ATTACH_ENGINE(*m_engines, driver);
    m_form->parametrosPesquisa.Sql = kMultiStatement;
    m_form->parametrosPesquisa.utilizaMultiplasSelecao = true;
    m_form->parametrosPesquisa.ResultField = 2;

    whenShown(m_form, [&] {
        search::SlotGrid *grid = m_form->cxGrid1DBTableView1;
        // The point is in the name cell, slot 1, and not on the tick box in slot 0. The row must
        // still be ticked and accepted, giving only its "Código".
        const QPoint cell =
            grid->visualRect(grid->model()->index(rowWithText(grid, 1, QStringLiteral("Estoque Geral")), 1)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
    });
    const std::optional<QStringList> list = m_form->Open();
    QVERIFY(list.has_value());
    QCOMPARE(*list, QStringList{QStringLiteral("10")});
}

void TstSearchReport::multiSelectionSingleHitClosesAtOnce()
{
    QFETCH(QString, driver);
    ATTACH_ENGINE(*m_engines, driver);
    m_form->parametrosPesquisa.Sql = kMultiStatement;
    m_form->parametrosPesquisa.utilizaMultiplasSelecao = true;
    m_form->parametrosPesquisa.ResultField = 2;
    m_form->parametrosPesquisa.DefaultField = 1;

    bool closed = false;
    whenShown(m_form, [&] {
        // "açougue" is found in one name only, so Return accepts that row without a tick or a
        // further key.
        type(m_form->Word_Search, QStringLiteral("açougue"), Qt::Key_Return);
        // Read inside the step, to show that the key itself closed the dialog.
        closed = !m_form->isVisible();
    });
    const std::optional<QStringList> list = m_form->Open();
    QVERIFY(closed);
    QVERIFY(list.has_value());
    // One row: every column of it, SEL first, ticked or not.
    QCOMPARE(*list, (QStringList{QStringLiteral("0"), QStringLiteral("Açougue Central"), QStringLiteral("3")}));
}

// Two rows for each engine, one for each way of cancelling. addEngineRow fills the driver, so
// "driver" must be the first column and the streamed value goes into "escape".
void TstSearchReport::cancelGivesNothingAndResets_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<bool>("escape");
    for (const QString &driver : searchtest::engineDrivers()) {
        searchtest::addEngineRow(driver, "Esc") << true;
        searchtest::addEngineRow(driver, "Cancela") << false;
    }
}

void TstSearchReport::cancelGivesNothingAndResets()
{
    QFETCH(QString, driver);
    QFETCH(bool, escape);
    ATTACH_ENGINE(*m_engines, driver);
    // A reference into the form, so the checks after Open() read what the dialog itself has left
    // there.
    TParametrosPesquisa &p = m_form->parametrosPesquisa;
    // Each field gets a value other than its default, for example ResultField 2 against 1 and
    // DefaultOperator 1 against 3, so a field missed by the reset would be noticed.
    p.Sql = kMultiStatement;
    p.ResultField = 2;
    p.DefaultField = 1;
    p.DefaultOperator = 1;
    p.nomeCampoAtivo = QStringLiteral("SEL");
    p.Style = pgSingle;
    p.utilizaMultiplasSelecao = true;

    whenShown(m_form, [&] {
        if (escape)
            QTest::keyClick(m_form->Word_Search, Qt::Key_Escape);
        else
            m_form->B_Cancela->click();
    });
    QVERIFY(!m_form->Open().has_value());
    QCOMPARE(p.Sql, QString());
    QCOMPARE(p.ResultField.toInt(), 1);
    QCOMPARE(p.DefaultField.toInt(), 2);
    QCOMPARE(p.DefaultOperator.toInt(), 3);
    QCOMPARE(p.nomeCampoAtivo, QString());
    QCOMPARE(p.Style, pgWordSearch);
    QVERIFY(!p.utilizaMultiplasSelecao);

    // The next use starts from the defaults: single selection, "Contendo" on the second column.
    p.Sql = searchtest::warehouseStatement();
    bool multi = true;
    QString column, operador;
    whenShown(m_form, [&] {
        multi = m_form->pnlMultiplasSelecao->isVisible();
        column = m_form->ComboBox1->currentText();
        operador = m_form->ComboBox2->currentText();
        m_form->B_Cancela->click();
    });
    m_form->Open();
    QVERIFY(!multi);
    QCOMPARE(column, QStringLiteral("Código"));
    QCOMPARE(operador, QStringLiteral("Contendo"));
}

void TstSearchReport::noSituationCheckedAsksForOne()
{
    QFETCH(QString, driver);
    ATTACH_ENGINE(*m_engines, driver);
    m_form->parametrosPesquisa.Sql = searchtest::warehouseStatement();

    // A second recorder on top of the one from init(), so the count covers only boxes raised from
    // here on. Being a local, it is gone before cleanup() removes the outer one.
    ui::ScopedMessageRecorder messages;
    int rowsBefore = -1, rowsAfter = -1;
    whenShown(m_form, [&] {
        rowsBefore = m_form->cxGrid1DBTableView1->rowCount();
        // This is the only situation ticked on opening, so the click leaves none. The dialog asks
        // for one and keeps the rows it had.
        QTest::mouseClick(m_form->chkAtivos, Qt::LeftButton);
        rowsAfter = m_form->cxGrid1DBTableView1->rowCount();
        m_form->B_Cancela->click();
    });
    m_form->Open();
    QCOMPARE(messages->count(), 1);
    QCOMPARE(messages->last().message.text, QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"));
    QCOMPARE(messages->last().message.icon, ui::MsgIcon::Information);
    QCOMPARE(rowsAfter, rowsBefore);
}

void TstSearchReport::failingSearchLeavesWindowUsable()
{
    QFETCH(QString, driver);
    ATTACH_ENGINE(*m_engines, driver);
    // "inativo" in the statement names an active column that the result does not have, so
    // the search's situation line fails until both situations are ticked.
    m_form->parametrosPesquisa.Sql = QStringLiteral(
        "select nome \"Descrição\", codigo_almoxarifado \"Código\" from talvo_mat.almoxarifado"
        " where codigo_empresa = 1 and nome <> 'inativo'");

    // Records the errors that reach the application, which are separate from the message boxes
    // recorded by m_messages.
    testsupport::ErrorRecorder errors(*m_app);
    int failures = -1, rows = -1;
    bool open = false;
    whenShown(m_form, [&] {
        // Taken before any click, so it counts only the failure of the search made on opening.
        failures = int(errors.messages().size());
        open = m_form->isVisible();
        // With both situations ticked no situation line is added, so the search succeeds and all
        // the warehouses appear.
        QTest::mouseClick(m_form->chkInativos, Qt::LeftButton);
        rows = m_form->cxGrid1DBTableView1->rowCount();
        // Only one code contains "12", so Return accepts that row, and the window is shown to work
        // normally after the failure.
        type(m_form->Word_Search, QStringLiteral("12"), Qt::Key_Return);
    });
    const std::optional<QStringList> list = m_form->Open();
    // Checked first: if nothing was recorded the test stops here, before first() is called on an
    // empty list.
    QCOMPARE(failures, 1);
    QVERIFY2(errors.messages().first().contains(QStringLiteral("ativo"), Qt::CaseInsensitive),
             qPrintable(errors.messages().first()));
    QVERIFY(open);
    QCOMPARE(rows, int(searchtest::warehouses().size()));
    QVERIFY(list.has_value());
    QCOMPARE(*list, (QStringList{QStringLiteral("Túnel de Congelamento"), QStringLiteral("12")}));
}

void TstSearchReport::unpreparableStatementGivesNothing_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("sql");
    // Valid SQL with eleven columns. The grid has eleven slots, but slot 0 is kept for the tick,
    // so only ten are left and a11 does not fit.
    const QString tooWide = QStringLiteral(
        "select nome a1, nome a2, nome a3, nome a4, nome a5, nome a6, nome a7, nome a8, nome a9, nome a10,"
        " codigo_almoxarifado a11 from talvo_mat.almoxarifado");
    for (const QString &driver : searchtest::engineDrivers()) {
        searchtest::addEngineRow(driver, "invalid statement") << QStringLiteral("select nada from tabela_que_nao_existe");
        searchtest::addEngineRow(driver, "more columns than slots") << tooWide;
    }
}

// When the statement cannot be prepared, Open() returns no list without showing the window or
// reporting an error to the application. The parameters are reset even so: ResultField goes from 5
// back to 1.
void TstSearchReport::unpreparableStatementGivesNothing()
{
    QFETCH(QString, driver);
    QFETCH(QString, sql);
    ATTACH_ENGINE(*m_engines, driver);
    m_form->parametrosPesquisa.Sql = sql;
    m_form->parametrosPesquisa.ResultField = 5;

    testsupport::ErrorRecorder errors(*m_app);
    bool shown = false;
    whenShown(m_form, [&] { shown = true; });
    QVERIFY(!m_form->Open().has_value());
    // Lets pending events run, so that a late showing of the window would still be caught by the
    // next check.
    QCoreApplication::processEvents();
    QVERIFY(!shown);
    QVERIFY(errors.messages().isEmpty());
    QCOMPARE(m_form->parametrosPesquisa.ResultField.toInt(), 1);
    QCOMPARE(m_form->parametrosPesquisa.Sql, QString());
}

// Creates the QApplication before initTestCase() needs it. The .moc file is included below because
// the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TstSearchReport)
#include "tst_search_report.moc"
