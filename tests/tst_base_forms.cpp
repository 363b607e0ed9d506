// The base windows: the frame and toolbar, Enter moving between fields, Esc closing,
// "Localizar" taking the focus away, and the re-sorting of a grid's query by a
// clicked column title, re-opened on a real SQLite database.
#include "support/WindowSuite.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>
#include <framework/C_Consult_Form5.h>
#include <framework/NumEdit.h>
#include <platform/db/Database.h>
#include <platform/db/FormatSettings.h>
#include <platform/db/Query.h>
#include <platform/ui/Application.h>
#include <platform/ui/Beep.h>
#include <platform/ui/DBGrid.h>
#include <platform/ui/MessageRecorder.h>
#include <platform/ui/Navigation.h>
#include <platform/ui/Panel.h>
#include <platform/ui/PrintDialog.h>
#include <platform/ui/SpeedButton.h>
#include <platform/ui/ToolBar.h>
#include <memory>

namespace {

// A consultation window as descendants build it: fields, a grid, and its own close handler.
class SampleConsult : public TF_Consult_Form5 {
public:
    // The creation order of the fields is part of the tests: Qt's default tab order follows it,
    // and the Enter data expects Edit1, Num1, Button1, Edit2 in that sequence. Insert a new field
    // only where that chain may change.
    SampleConsult()
    {
        Edit1 = new QLineEdit(this);
        Edit1->setObjectName(QStringLiteral("Edit1"));
        Edit1->setGeometry(8, 44, 120, 21);
        Num1 = new TNumEdit(this, QStringLiteral("Num1"));
        Num1->setGeometry(136, 44, 80, 21);
        // The button gets no object name here, unlike the edits, so a test that looks it up as
        // "Button1" has to name it first.
        Button1 = new QPushButton(QStringLiteral("OK"), this);
        Button1->setGeometry(224, 44, 60, 23);
        Edit2 = new QLineEdit(this);
        Edit2->setObjectName(QStringLiteral("Edit2"));
        Edit2->setGeometry(292, 44, 90, 21);
        Grid = new ui::DBGrid(this, QStringLiteral("DBGrid1"));
        Grid->setGeometry(8, 72, 380, 90);
        // The grid reports a title click through this callback, which hands the column to the
        // inherited CliqueTitulo. A simulated click on the header thus runs the same path as a
        // direct call.
        Grid->OnTitleClick = [this](ui::DBGridColumn *c) { CliqueTitulo(c); };
        Memo = new QPlainTextEdit(this);
        Memo->setGeometry(8, 166, 180, 40);
        RichMemo = new QTextEdit(this);
        RichMemo->setGeometry(196, 166, 190, 40);
        resize(398, 212);
    }

    // Counts before handing over to the base handler, which does the closing. The count lets a
    // test tell that closing went through this override and not around it.
    void B_SairClick(QObject *Sender) override
    {
        ++closings;
        TF_Consult_Form5::B_SairClick(Sender);
    }

    QLineEdit *Edit1, *Edit2;
    TNumEdit *Num1;
    QPushButton *Button1;
    ui::DBGrid *Grid;
    QPlainTextEdit *Memo;
    QTextEdit *RichMemo;
    int closings = 0;
};

// Both markers are SQL comments, so the database ignores them. They split the statement:
// conditions stand between the two, the ordering after the second. The expected statements below
// are built from them, so they must match the text CliqueTitulo writes exactly.
const QString kWhere = QStringLiteral("/* Clausula WHERE */");
const QString kOrderBy = QStringLiteral("/* Clausula ORDER BY */");

} // namespace

// The application and the database are built once for the run, while the window, its query and the
// message recorder are rebuilt around each test and each data row. Tests may therefore change the
// window and the statement freely, but must leave the table's rows alone.
class BaseFormsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void frameAndToolbar();
    void enterInAFieldMovesToTheNext_data();
    void enterInAFieldMovesToTheNext();
    void enterInAGridSelectsTheNextColumn_data();
    void enterInAGridSelectsTheNextColumn();
    void enterInAMemoInsertsALine_data();
    void enterInAMemoInsertsALine();
    void enterInAToolkitGridIsLeftToIt();
    void escClosesTheWindow_data();
    void escClosesTheWindow();
    void localizarTakesTheFocusAway();

    void cliqueTituloOrdersTheQuery_data();
    void cliqueTituloOrdersTheQuery();
    void cliqueTituloTwiceReplacesOnlyTheOrdering();
    void cliqueTituloFailureKeepsTheEditedStatement();

private:
    void showForm();
    QStringList gridNames();
    void clickTitle(int column);

    std::unique_ptr<ui::Application> m_app;
    std::unique_ptr<ui::ScopedMessageRecorder> m_messages;
    // Declared before the database, so the folder that holds the SQLite file is destroyed after
    // the connection to it.
    QTemporaryDir m_dir;
    std::unique_ptr<db::Database> m_database;
    std::unique_ptr<db::Query> m_query;
    // Not owned through a smart pointer: init creates the window through the application and
    // cleanup gives it back with release().
    SampleConsult *m_form = nullptr;
};

void BaseFormsTest::initTestCase()
{
    m_app = testsupport::startWindowApplication();
    // The rows are chosen so that each column sorts them differently: codigo gives 3, 5, 7, 12
    // (Expedição, Abate, Desossa, Câmara fria), nome starts with Abate, and saldo gives 88,
    // 310.25, 1520.5, 2000. None of these is the insertion order, so the names alone show which
    // column ordered the query.
    m_database = testsupport::openSqliteDataBase(
        m_dir.filePath(QStringLiteral("consulta.db")),
        QStringLiteral("CREATE TABLE almoxarifado (codigo INTEGER, nome TEXT, saldo REAL, ativo TEXT);"
                                "INSERT INTO almoxarifado VALUES (12, 'Câmara fria', 1520.5, 'S'),"
                                " (3, 'Expedição', 88, 'S'), (7, 'Desossa', 310.25, 'N'), (5, 'Abate', 2000, 'S')"));
}

void BaseFormsTest::cleanupTestCase()
{
    m_database.reset();
    m_app.reset();
}

void BaseFormsTest::init()
{
    // The recorder comes first, so that a message raised while the window is being built is
    // recorded too.
    m_messages = std::make_unique<ui::ScopedMessageRecorder>();
    m_query = std::make_unique<db::Query>();
    m_form = m_app->createForm<SampleConsult>();
    // The query has no statement yet. A test sets the SQL, opens it and then calls refresh() on
    // the grid.
    m_form->Grid->setDataSet(m_query.get());
}

void BaseFormsTest::cleanup()
{
    // The grid was given the query's address, so the window is released before the query is
    // destroyed.
    m_form->release();
    m_query.reset();
    m_messages.reset();
}

void BaseFormsTest::showForm()
{
    QVERIFY(testsupport::showActive(m_form));
}

// Reads column 1 of each row, which is the name column in the statements this is used with, so the
// result is the row order as the grid shows it and not as the query reports it.
QStringList BaseFormsTest::gridNames()
{
    QStringList out;
    for (int r = 0; r < m_form->Grid->rowCount(); ++r)
        out << m_form->Grid->cellText(r, 1);
    return out;
}

// A click on the column's title, as the user does it.
void BaseFormsTest::clickTitle(int column)
{
    // A header receives its mouse events on its viewport, so the point is in viewport coordinates.
    // It is the middle of the section, clear of the edges where a press would start a resize: a
    // section at 100 that is 60 wide is clicked at 130. The window must be shown first.
    QHeaderView *header = m_form->Grid->horizontalHeader();
    const QPoint title(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
}

void BaseFormsTest::frameAndToolbar()
{
    showForm();
    QCOMPARE(m_form->windowTitle(), QStringLiteral("F_Consult_Form5"));
    // The toolbar area is 37 pixels high: the top strip takes rows 0 to 4, the toolbar 5 to 34 and
    // the bevel 34 to 36, so the last two share row 34.
    QCOMPARE(m_form->Panel_ToolBar->geometry(), QRect(0, 0, m_form->width(), 37));
    QCOMPARE(m_form->Panel_TopToolBar->geometry(), QRect(0, 0, m_form->width(), 5));
    QCOMPARE(m_form->ToolBar1->geometry(), QRect(0, 5, m_form->width(), 30));
    QCOMPARE(m_form->Bevel_Panel->geometry(), QRect(0, 34, m_form->width(), 3));
    QCOMPARE(m_form->Panel_Separator_1->geometry(), QRect(0, 2, 1, 26));
    QCOMPARE(m_form->B_Sair->geometry(), QRect(1, 2, 65, 26));
    QCOMPARE(m_form->B_Sair->toolTip(), QStringLiteral("Fechar a janela"));
    QCOMPARE(m_form->B_Sair->focusPolicy(), Qt::NoFocus);
    const QList<ui::SpeedButton *> buttons{m_form->B_Localiza, m_form->b_detalhe, m_form->b_imprime};
    const QStringList captions{"&Localizar", "&Detalhes", "&Imprime"};
    // The first button starts after the 1 pixel separator, the 65 pixel B_Sair and a gap of 8, at
    // 74; the next two follow without a gap at 139 and 204.
    int x = 1 + 65 + 8;
    for (int i = 0; i < buttons.size(); ++i) {
        QCOMPARE(buttons[i]->text(), captions[i]);
        QCOMPARE(buttons[i]->geometry(), QRect(x, 2, 65, 26));
        x += 65;
    }
    // The window is already shown, so a false result here means the button itself is hidden and
    // not merely that its window is.
    QVERIFY(!m_form->b_grafico->isVisible());
    QCOMPARE(m_form->b_grafico->text(), QStringLiteral("&Gráfico"));
    QVERIFY(m_form->findChild<ui::PrintDialog *>(QStringLiteral("PrintDialog1")));
    QCOMPARE(m_form->Sair1->shortcut(), QKeySequence(Qt::Key_Escape));

    // The ordinary window keeps its own hint and caption.
    auto *single = m_app->createForm<TF_Single_Form5>();
    QCOMPARE(single->windowTitle(), QStringLiteral("<Inserir um Título>"));
    QCOMPARE(single->size(), QSize(398, 210));
    QCOMPARE(single->B_Sair->toolTip(), QStringLiteral("Fechar a tela"));
    // cleanup releases only m_form, so this second window is released here.
    single->release();
}

void BaseFormsTest::enterInAFieldMovesToTheNext_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::newRow("single-line edit") << "Edit1" << "Num1";
    QTest::newRow("numeric edit") << "Num1" << "Button1";
    QTest::newRow("button") << "Button1" << "Edit2";
}

void BaseFormsTest::enterInAFieldMovesToTheNext()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    // Both the lookup of the source and the check of the focused widget go by object name, and the
    // constructor leaves this button unnamed.
    m_form->Button1->setObjectName(QStringLiteral("Button1"));
    int pressed = 0;
    // Enter on a focused button should move on without pressing it, so this counter must still be
    // 0 at the end.
    QObject::connect(m_form->Button1, &QPushButton::clicked, m_form, [&] { ++pressed; });
    showForm();
    m_form->Edit1->setText(QStringLiteral("abc"));
    m_form->Num1->setValue(42);
    auto *source = m_form->findChild<QWidget *>(from);
    source->setFocus(Qt::TabFocusReason);
    QVERIFY(source->hasFocus());
    // The counter belongs to the whole program, so the test compares it with its value just before
    // the key instead of with 0.
    const quint64 beeps = ui::beepCount();
    QTest::keyClick(source, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget()->objectName(), to);
    QCOMPARE(ui::beepCount(), beeps);
    QCOMPARE(m_form->Edit1->text(), QStringLiteral("abc"));
    // The value 42 is shown with a decimal comma and two decimals. Finding it unchanged shows that
    // Enter left the field's content alone.
    QCOMPARE(m_form->Num1->text(), QStringLiteral("42,00"));
    QCOMPARE(pressed, 0);
}

void BaseFormsTest::enterInAGridSelectsTheNextColumn_data()
{
    QTest::addColumn<bool>("dataGrid");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("next");
    QTest::newRow("data grid, first column") << true << 0 << 1;
    // Three columns are numbered 0 to 2, so Enter on column 2 wraps to 0.
    QTest::newRow("data grid, last column") << true << 2 << 0;
    QTest::newRow("table, middle column") << false << 1 << 2;
    QTest::newRow("table, last column") << false << 2 << 0;
}

void BaseFormsTest::enterInAGridSelectsTheNextColumn()
{
    QFETCH(bool, dataGrid);
    QFETCH(int, column);
    QFETCH(int, next);
    // The data grid and the plain table are both QTableViews, so one pointer lets the same key
    // press and checks serve both.
    QTableView *grid = m_form->Grid;
    if (dataGrid) {
        m_query->setSql(QStringLiteral("SELECT codigo, nome, saldo FROM almoxarifado ORDER BY codigo"));
        m_query->open();
        m_form->Grid->refresh();
    } else {
        auto *table = new QTableWidget(2, 3, m_form);
        table->setGeometry(m_form->Grid->geometry());
        m_form->Grid->hide();
        table->show();
        grid = table;
    }
    showForm();
    grid->setFocus();
    // Starting on row 1 makes a wrong row visible: from (1, 2) Enter must reach (1, 0), neither
    // the next row nor the first one.
    grid->setCurrentIndex(grid->model()->index(1, column));
    QTest::keyClick(grid, Qt::Key_Return);
    QVERIFY(grid->hasFocus());
    QCOMPARE(grid->currentIndex().column(), next);
    QCOMPARE(grid->currentIndex().row(), 1);
}

void BaseFormsTest::enterInAMemoInsertsALine_data()
{
    QTest::addColumn<bool>("plain");
    QTest::newRow("plain text memo") << true;
    QTest::newRow("rich text memo") << false;
}

void BaseFormsTest::enterInAMemoInsertsALine()
{
    QFETCH(bool, plain);
    showForm();
    // The two memo classes are unrelated pointer types to the conditional operator, so one side is
    // cast to QWidget to give both a common type.
    QWidget *memo = plain ? static_cast<QWidget *>(m_form->Memo) : m_form->RichMemo;
    memo->setFocus();
    QTest::keyClicks(memo, QStringLiteral("linha 1"));
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, QStringLiteral("linha 2"));
    QVERIFY(memo->hasFocus());
    // toPlainText() separates paragraphs with a newline in both classes, so one expected text
    // serves the plain and the rich memo.
    const QString text = plain ? m_form->Memo->toPlainText() : m_form->RichMemo->toPlainText();
    QCOMPARE(text, QStringLiteral("linha 1\nlinha 2"));
}

void BaseFormsTest::enterInAToolkitGridIsLeftToIt()
{
    m_query->setSql(QStringLiteral("SELECT codigo, nome, saldo FROM almoxarifado"));
    m_query->open();
    m_form->Grid->refresh();
    // The mark exempts this grid from the column stepping that the same grid shows in the previous
    // grid test; the key then reaches the view, which emits activated.
    ui::markToolkitGrid(m_form->Grid);
    int activated = 0;
    QObject::connect(m_form->Grid, &QAbstractItemView::activated, m_form, [&] { ++activated; });
    showForm();
    m_form->Grid->setFocus();
    m_form->Grid->setSelectedIndex(1);
    QTest::keyClick(m_form->Grid, Qt::Key_Return);
    QVERIFY(m_form->Grid->hasFocus());
    QCOMPARE(m_form->Grid->selectedIndex(), 1);
    QCOMPARE(activated, 1);   // the grid's own Enter handling
}

void BaseFormsTest::escClosesTheWindow_data()
{
    QTest::addColumn<QString>("focus");
    QTest::newRow("edit") << "Edit1";
    QTest::newRow("numeric edit") << "Num1";
    QTest::newRow("button") << "Button1";
}

void BaseFormsTest::escClosesTheWindow()
{
    QFETCH(QString, focus);
    m_form->Button1->setObjectName(QStringLiteral("Button1"));
    showForm();
    auto *w = m_form->findChild<QWidget *>(focus);
    w->setFocus();
    const quint64 beeps = ui::beepCount();
    QTest::keyClick(w, Qt::Key_Escape);
    // Closing hides the window without destroying it, so the counter can still be read and cleanup
    // can still release it.
    QVERIFY(!m_form->isVisible());
    QCOMPARE(m_form->closings, 1);   // the descendant's own close handler ran
    QCOMPARE(ui::beepCount(), beeps);
}

void BaseFormsTest::localizarTakesTheFocusAway()
{
    int exits = 0;
    m_form->Num1->OnExit = [&](QObject *) { ++exits; };
    showForm();
    m_form->Num1->setFocus();
    QTest::mouseClick(m_form->B_Localiza, Qt::LeftButton);
    // Exactly one exit means the numeric field lost the focus once, and the null active control
    // below shows that no other field received it.
    QCOMPARE(exits, 1);
    QCOMPARE(m_form->activeControl(), nullptr);
    QVERIFY(m_form->isVisible());
}

void BaseFormsTest::cliqueTituloOrdersTheQuery_data()
{
    QTest::addColumn<QStringList>("statement");
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("edited");
    QTest::addColumn<QStringList>("names");

    // The third field's name itself contains quotes, Saldo "atual". Inside a quoted SQL identifier
    // each of them is doubled, and the ordering built from the field name has to double them
    // again.
    const QString select = QStringLiteral("SELECT codigo, nome AS \"Nome do Almoxarifado\", saldo AS \"Saldo \"\"atual\"\"\"");
    const QString from = QStringLiteral("  FROM almoxarifado");
    QTest::newRow("statement without markers")
        << QStringList{select, from} << 0
        << QStringList{select, from, kWhere, kOrderBy, QStringLiteral("ORDER BY \"codigo\"")}
        << QStringList{"Expedição", "Abate", "Desossa", "Câmara fria"};
    // The condition between the markers stays and only the text after the second marker is
    // replaced. ativo = 'S' drops Desossa, and ordering the rest by saldo gives 88, 1520.5, 2000.
    QTest::newRow("statement with markers")
        << QStringList{select, from, kWhere, QStringLiteral(" WHERE ativo = 'S'"), kOrderBy,
                       QStringLiteral(" ORDER BY codigo")}
        << 2
        << QStringList{select, from, kWhere, QStringLiteral(" WHERE ativo = 'S'"), kOrderBy,
                       QStringLiteral("ORDER BY \"Saldo \"\"atual\"\"\"")}
        << QStringList{"Expedição", "Câmara fria", "Abate"};
    QTest::newRow("field name with blanks and lower case")
        << QStringList{select, from} << 1
        << QStringList{select, from, kWhere, kOrderBy, QStringLiteral("ORDER BY \"Nome do Almoxarifado\"")}
        << QStringList{"Abate", "Câmara fria", "Desossa", "Expedição"};
}

void BaseFormsTest::cliqueTituloOrdersTheQuery()
{
    QFETCH(QStringList, statement);
    QFETCH(int, column);
    QFETCH(QStringList, edited);
    QFETCH(QStringList, names);
    m_query->setSql(statement);
    m_query->open();
    m_form->Grid->refresh();
    showForm();
    clickTitle(column);
    // CliqueTitulo edits the query's own statement, so the lines are compared first; the checks
    // below then show that it was opened again, that the grid followed and that no wait cursor was
    // left behind.
    QCOMPARE(m_query->sql(), edited);
    QVERIFY(m_query->isActive());
    QCOMPARE(gridNames(), names);
    QVERIFY(!QGuiApplication::overrideCursor());
    QCOMPARE((*m_messages)->count(), 0);
}

void BaseFormsTest::cliqueTituloTwiceReplacesOnlyTheOrdering()
{
    const QStringList statement{QStringLiteral("SELECT codigo, nome, saldo"), QStringLiteral("  FROM almoxarifado")};
    m_query->setSql(statement);
    m_query->open();
    m_form->Grid->refresh();
    // Calls the handler directly, so the window need not be shown. The second call must replace
    // the ordering by nome, leaving one pair of markers and one ORDER BY line.
    m_form->CliqueTitulo(m_form->Grid->column(1));
    m_form->CliqueTitulo(m_form->Grid->column(2));
    QCOMPARE(m_query->sql(), (statement + QStringList{kWhere, kOrderBy, QStringLiteral("ORDER BY \"saldo\"")}));
    QCOMPARE(gridNames(), (QStringList{"Expedição", "Desossa", "Câmara fria", "Abate"}));
    m_form->CliqueTitulo(m_form->Grid->column(2));   // the same title again: the same statement
    QCOMPARE(m_query->sql(), (statement + QStringList{kWhere, kOrderBy, QStringLiteral("ORDER BY \"saldo\"")}));
}

void BaseFormsTest::cliqueTituloFailureKeepsTheEditedStatement()
{
    // The error arises inside the handling of a mouse click, where the test can't catch it as an
    // exception, so it is collected through the application.
    auto recorder = std::make_unique<testsupport::ErrorRecorder>(*m_app);
    // Through a union, the database orders only by result columns: a grid column
    // whose field is not one of them cannot be ordered by.
    const QStringList statement{QStringLiteral("SELECT codigo, nome FROM almoxarifado"),
                                QStringLiteral("UNION ALL SELECT 0, 'Todos'")};
    m_query->setSql(statement);
    m_query->open();
    m_form->Grid->addColumn(QStringLiteral("codigo"));
    m_form->Grid->addColumn(QStringLiteral("nome"));
    // Columns are added by hand so that the grid has a title whose field is missing from the
    // result. In a plain SELECT on this table the ordering would work, since saldo is a column of
    // the table.
    m_form->Grid->addColumn(QStringLiteral("saldo"));
    // Four rows of the table plus the one added by the union.
    QCOMPARE(m_form->Grid->rowCount(), 5);
    showForm();
    clickTitle(2);
    // The messages are copied out before the recorder is destroyed on the next line.
    const QStringList errors = recorder->messages();
    recorder.reset();
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().contains(QStringLiteral("ORDER BY")), qPrintable(errors.first()));
    // After the failure the edited statement remains in the query, which is left closed with an
    // empty grid; the original ordering is not brought back.
    QCOMPARE(m_query->sql(), (statement + QStringList{kWhere, kOrderBy, QStringLiteral("ORDER BY \"saldo\"")}));
    QVERIFY(!m_query->isActive());
    QCOMPARE(m_form->Grid->rowCount(), 0);
    QVERIFY(!QGuiApplication::overrideCursor());
}

QTEST_MAIN(BaseFormsTest)
#include "tst_base_forms.moc"
