/*
 * Builds the common body of the search dialogs and the query steps they share. The SearchFrame
 * constructor creates the query, the toolbar, the search panel and the menus, and wires OK and
 * cancel to done; derived dialogs then add optional parts such as the grid or the locate button.
 * ColumnSearchFrame adds the choice of column, operator and case, and rewrites the statement held
 * by the query from those controls. Rewriting only sets text and parameter; reopen runs the
 * statement, and after acceptance toAcceptedRow places the query on the chosen row.
 */
#include "SearchFrame.h"

#include "MenuKeys.h"
#include "SearchGlyphs.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTableView>
#include <QVBoxLayout>
#include <platform/db/Query.h>
#include <platform/ui/DBGrid.h>
#include <platform/ui/Fonts.h>
#include <platform/ui/Glyphs.h>
#include <platform/ui/Guard.h>
#include <platform/ui/Panel.h>
#include <platform/ui/SpeedButton.h>
#include <platform/ui/ToolBar.h>
#include <stdexcept>

namespace search {

namespace {

const QColor kNavy(0, 0, 128);

// The toolbar strip across the top of `form`: a white panel holding a toolbar and a
// line under it. Returns the toolbar; the strip is its parent widget.
ui::ToolBar *toolStrip(QWidget *form)
{
    auto *strip = new ui::Panel(form, QStringLiteral("Panel_ToolBar"));
    strip->setColor(Qt::white);
    strip->setFixedHeight(37);
    auto *column = new QVBoxLayout(strip);
    column->setContentsMargins(4, 5, 4, 0);
    column->setSpacing(0);
    auto *bar = new ui::ToolBar(strip, QStringLiteral("ToolBar1"));
    bar->setColor(Qt::white);
    bar->setFixedHeight(29);
    column->addWidget(bar);
    auto *line = new ui::Bevel(strip, QStringLiteral("Bevel_Panel"));
    line->setFixedHeight(3);
    column->addWidget(line);
    return bar;
}

// A toolbar button: 65 x 26, glyph above the caption, bold navy font.
ui::SpeedButton *toolButton(ui::ToolBar *bar, const QString &name, const QString &caption, const QString &hint,
                            const QIcon &glyph)
{
    auto *b = new ui::SpeedButton(bar, name);
    b->setText(caption);
    b->setToolTip(hint);
    b->setFixedSize(65, 26);
    b->setGlyph(glyph);
    b->setFont(ui::msSansSerif(8, true));
    QPalette look = b->palette();
    look.setColor(QPalette::ButtonText, kNavy);
    b->setPalette(look);
    bar->addControl(b);
    return b;
}

// A context menu owned by `owner`, named as in the dialog's layout.
QMenu *popupMenu(QWidget *owner, const QString &name)
{
    auto *menu = new QMenu(owner);
    menu->setObjectName(name);
    return menu;
}

// A named entry of `menu` with its caption and shortcut key.
QAction *menuItem(QMenu *menu, const QString &name, const QString &caption, const QKeySequence &key)
{
    QAction *item = menu->addAction(caption);
    item->setObjectName(name);
    item->setShortcut(key);
    return item;
}

QRadioButton *radioButton(QWidget *parent, const QString &name, const QString &caption)
{
    auto *b = new QRadioButton(caption, parent);
    b->setObjectName(name);
    return b;
}

} // namespace

// Fits first and caps afterwards, because fitting sets each width anew: a column whose content
// needs 500 pixels ends at 320, one that needs 120 keeps 120. The grid must already have a model,
// since its column count is read without a check.
void fitColumns(QTableView *grid)
{
    constexpr int kWidest = 320;
    grid->resizeColumnsToContents();
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (grid->columnWidth(c) > kWidest)
            grid->setColumnWidth(c, kWidest);
}

SearchFrame::SearchFrame(QWidget *parent, const FrameLayout &layout)
    : ui::Form(parent), m_query(std::make_unique<db::Query>(QStringLiteral("Data_Base")))
{
    setObjectName(layout.formName);
    setWindowTitle(QStringLiteral("Pesquisa "));
    setFrame(layout.clientSize, Border::Sizeable, SystemMenu);
    setPosition(Position::ScreenCenter);
    setFont(ui::msSansSerif(8));
    // Query is a plain pointer for the dialogs to work with; m_query keeps the ownership, so
    // nobody else may delete it.
    Query = m_query.get();

    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    m_toolBar = toolStrip(this);
    // toolStrip returns the inner toolbar, so the strip that belongs in the layout is reached as
    // its parent.
    m_column->addWidget(m_toolBar->parentWidget());
    B_OK = toolButton(m_toolBar, QStringLiteral("B_OK"), QStringLiteral("&OK"), QString(),
                      searchGlyph(SearchGlyph::Ok));
    B_Cancela = toolButton(m_toolBar, QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), QString(),
                           searchGlyph(SearchGlyph::Cancel));

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    m_panel = new QGridLayout(Panel1);
    m_panel->setContentsMargins(6, 6, 6, 4);
    m_panel->setHorizontalSpacing(6);
    m_panel->setVerticalSpacing(4);
    Word_Search = new QLineEdit(Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    m_column->addWidget(Panel1);

    PopupMenu1 = popupMenu(this, QStringLiteral("PopupMenu1"));
    Pesquisar1 = menuItem(PopupMenu1, QStringLiteral("Pesquisar1"), layout.searchCaption, Qt::Key_F3);
    PopupMenu1->addSeparator();
    OK1 = menuItem(PopupMenu1, QStringLiteral("OK1"), QStringLiteral("OK"), Qt::Key_Return);
    Cancela1 = menuItem(PopupMenu1, QStringLiteral("Cancela1"), QStringLiteral("Cancela"), Qt::Key_Escape);
    PopupMenu2 = popupMenu(this, QStringLiteral("PopupMenu2"));
    m_panelSearch = menuItem(PopupMenu2, layout.panelSearchName, layout.panelSearchCaption, Qt::Key_Return);
    // No menu is attached here. Until a dialog pairs its controls with the menus through attach,
    // the shortcut keys set above run nothing.
    m_keys = new MenuKeys(this);

    // Button and menu entry share one handler and pass themselves as sender, so both ways of
    // accepting or cancelling end in the same done call.
    B_OK->OnClick = [this](QObject *s) { B_OKClick(s); };
    B_Cancela->OnClick = [this](QObject *s) { B_CancelaClick(s); };
    ui::connect(OK1, &QAction::triggered, this, [this] { B_OKClick(OK1); });
    ui::connect(Cancela1, &QAction::triggered, this, [this] { B_CancelaClick(Cancela1); });
    // FormShow is pure virtual in this class. The call sits in a lambda that runs when the window
    // shows, by which time the derived dialog is fully constructed.
    OnShow = [this](QObject *s) { FormShow(s); };
}

// Defined here, where db::Query is a complete type; the header only forward-declares it, and the
// unique_ptr needs the full type to delete it.
SearchFrame::~SearchFrame() = default;

void SearchFrame::B_OKClick(QObject *)
{
    done(Accepted);
}

void SearchFrame::B_CancelaClick(QObject *)
{
    done(Rejected);
}

// Controls join the toolbar in call order, so the divider has to be added before the button to
// stand between it and the cancel button.
ui::SpeedButton *SearchFrame::locateButton()
{
    m_toolBar->addControl(new ui::ToolDivider(m_toolBar, QStringLiteral("ToolButton1"), 8));
    ui::SpeedButton *b = toolButton(m_toolBar, QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"),
                                    QStringLiteral("Localiza um registro"), ui::glyph(ui::Glyph::Locate));
    b->setEnabled(false);
    return b;
}

ui::SpeedButton *SearchFrame::searchButton()
{
    auto *b = new ui::SpeedButton(Panel1, QStringLiteral("B_Pesquisa"));
    b->setText(QStringLiteral("&Pesquisar"));
    b->setGlyph(ui::glyph(ui::Glyph::Locate));
    b->setFlat(false);
    b->setFixedSize(75, 42);
    return b;
}

ui::DBGrid *SearchFrame::dataGrid()
{
    auto *grid = new ui::DBGrid(this, QStringLiteral("DBGrid1"));
    grid->setDataSet(Query);
    grid->horizontalHeader()->setFont(ui::msSansSerif(8, true));
    grid->setTabKeyNavigation(true);
    // The stretch factor of 1 gives the grid the spare height when the window grows; the strip and
    // the panel are added without one.
    m_column->addWidget(grid, 1);
    ui::connect(grid, &QAbstractItemView::doubleClicked, this, [this, grid] { B_OKClick(grid); });
    return grid;
}

void SearchFrame::offerSearch(QWidget *button, bool on)
{
    button->setVisible(on);
    Panel1->setVisible(on);
    // Hiding the panel does not silence F3, as the menu entry is separate from it. Disabling the
    // entry makes the key lookup pass it over.
    Pesquisar1->setEnabled(on);
}

// The caller must keep the returned guard in a local variable. Its lambda then runs on every way
// out of that scope, early returns and exceptions included, and closes the query before the grid
// is read, so that the grid finds no rows.
QScopeGuard<std::function<void()>> SearchFrame::closingQuery()
{
    return QScopeGuard<std::function<void()>>([this] {
        Query->close();
        refreshGrid();
    });
}

void SearchFrame::reopen()
{
    // Declared before the query is touched, so the grid is refreshed after open has finished or
    // while its exception leaves this function.
    const auto reread = qScopeGuard([this] { refreshGrid(); });
    Query->close();
    Query->open();
}

bool SearchFrame::toAcceptedRow(int row, int resultField)
{
    // A failed search leaves the list empty, as an empty result does: no value.
    if (!Query->isActive())
        return false;
    // Columns count from 1: with four fields, 1 to 4 pass, while 0 and 5 throw. The check comes
    // before the move, so a bad column leaves the query's position alone.
    if (resultField < 1 || resultField > Query->fieldCount())
        throw std::out_of_range(QStringLiteral("A pesquisa não tem a coluna %1 (o resultado tem %2 colunas).")
                                    .arg(resultField)
                                    .arg(Query->fieldCount())
                                    .toStdString());
    // A row outside the result, such as -1 for no current row, leaves the query where it stands,
    // and the function still returns true. Callers therefore can't take true as proof that a row
    // exists.
    if (row >= 0 && row < Query->recordCount())
        Query->moveTo(row);
    return true;
}

ColumnSearchFrame::ColumnSearchFrame(QWidget *parent, const FrameLayout &layout, const QStringList &operators,
                                     int columnListWidth)
    : SearchFrame(parent, layout)
{
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setMinimumWidth(columnListWidth);
    ComboBox2 = new QComboBox(Panel1);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->addItems(operators);

    m_caseFrame = new QWidget(Panel1);
    m_caseFrame->setObjectName(QStringLiteral("RadioGroup_Caixa"));
    auto *row = new QHBoxLayout(m_caseFrame);
    row->setContentsMargins(0, 0, 0, 0);
    RadioMaiuscula = radioButton(m_caseFrame, QStringLiteral("RadioMaiuscula"), QStringLiteral("&Maiúsculas"));
    RadioMinuscula = radioButton(m_caseFrame, QStringLiteral("RadioMinuscula"), QStringLiteral("Mi&núsculas"));
    RadioIdentico = radioButton(m_caseFrame, QStringLiteral("RadioIdentico"), QStringLiteral("&Idêntico"));
    // The group makes the three buttons exclusive, so checking one clears the others and caseMode
    // finds at most one checked.
    auto *group = new QButtonGroup(m_caseFrame);
    for (QRadioButton *b : {RadioMaiuscula, RadioMinuscula, RadioIdentico}) {
        group->addButton(b);
        row->addWidget(b);
    }
    row->addStretch(1);
    RadioMaiuscula->setChecked(true);
}

void ColumnSearchFrame::placeColumnChoice(int first)
{
    // With first = 1 the search field spans panel columns 1 to 3, the lists take 1 and 2 and the
    // case buttons 3, which also takes the spare width; column 0 stays free for a dialog's own
    // control.
    m_panel->addWidget(Word_Search, 0, first, 1, 3);
    m_panel->addWidget(ComboBox1, 1, first);
    m_panel->addWidget(ComboBox2, 1, first + 1);
    m_panel->addWidget(m_caseFrame, 1, first + 2);
    m_panel->setColumnStretch(first + 2, 1);
}

CaseMode ColumnSearchFrame::caseMode() const
{
    if (RadioMinuscula->isChecked())
        return CaseMode::Lower;
    if (RadioIdentico->isChecked())
        return CaseMode::Exact;
    // Upper case is also the answer when no button is checked, matching the initial choice.
    return CaseMode::Upper;
}

// Works on a copy of the statement's lines and puts it back whole. The typed text reaches the
// query as a bound value, apart from the condition line, and is bound after setSql so that it
// belongs to the new statement. The tail lands after the statement's last line, so its text must
// be valid there.
void ColumnSearchFrame::putCondition(const QStringList &tail)
{
    const Condition c = condition(ComboBox1->currentText(), caseMode(), ComboBox2->currentText(), Word_Search->text());
    QStringList lines = Query->sql();
    replaceCondition(lines, c.line);
    Query->setSql(lines + tail);
    Query->paramByName(kWordParameter).setValue(c.value);
}

// Starts from the statement as it stands in the query, so a condition placed earlier by
// putCondition is carried along. The new order shows only once the query is opened again.
void ColumnSearchFrame::putOrdering(const QString &fieldName)
{
    QStringList lines = Query->sql();
    replaceOrdering(lines, orderingLine(fieldName));
    Query->setSql(lines);
}

} // namespace search
