#pragma once
// The frame of the search dialogs, built once for all four: the form with its query on
// Data_Base; from top to bottom the white toolbar strip with "&OK" and "&Cancela", the
// search panel `Panel1` with the search field, the grid and, in the report search dialog,
// a bottom bar; the context menus `PopupMenu1` (search F3, OK Enter, cancel Esc) and
// `PopupMenu2` (one entry, Enter: search and move to the grid) with their keys.
//
// A dialog passes in the names, captions and size of its layout, asks for the parts only
// some dialogs have (the toolbar's "&Localizar", the panel's "&Pesquisar", the data grid),
// places its own controls in the search panel and says which controls own which menu.
// What it does with its statement, its ordering and its result stays in the dialog.
#include "SearchStatement.h"

#include <QScopeGuard>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <platform/ui/Form.h>

class QAction;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QMenu;
class QRadioButton;
class QTableView;
class QVBoxLayout;

namespace db {
class Query;
}
namespace ui {
class DBGrid;
class SpeedButton;
class ToolBar;
}

namespace search {

class MenuKeys;

// What a dialog's layout names and measures.
struct FrameLayout {
    QString formName;            // the form's name ("F_PesquisaGlobal5")
    QSize clientSize;            // its client area
    QString searchCaption;       // caption of `Pesquisar1`, the search entry of `PopupMenu1`
    QString panelSearchName;     // name and caption of the entry of `PopupMenu2`
    QString panelSearchCaption;
};

// Sizes the grid's columns to their content, none wider than a sensible width.
void fitColumns(QTableView *grid);

class SearchFrame : public ui::Form {
    Q_OBJECT
public:
    ~SearchFrame() override;

    ui::SpeedButton *B_OK;
    ui::SpeedButton *B_Cancela;
    QWidget *Panel1;
    QLineEdit *Word_Search;
    db::Query *Query;
    QMenu *PopupMenu1;
    QAction *Pesquisar1;
    QAction *OK1;
    QAction *Cancela1;
    QMenu *PopupMenu2;

    // `B_OK`, `OK1`: result OK. `B_Cancela`, `Cancela1`: result Cancel.
    void B_OKClick(QObject *Sender);
    void B_CancelaClick(QObject *Sender);
    // Where the focus goes as the window shows, and what runs then.
    virtual void FormShow(QObject *Sender) = 0;

protected:
    SearchFrame(QWidget *parent, const FrameLayout &layout);

    // The entry of `PopupMenu2`, named and captioned as the layout says.
    QAction *panelSearchEntry() const { return m_panelSearch; }
    // "&Localizar" (hint "Localiza um registro") on the toolbar after a divider; disabled.
    ui::SpeedButton *locateButton();
    // "&Pesquisar", a raised button at the left of the search panel.
    ui::SpeedButton *searchButton();
    // The read-only data grid `DBGrid1` over the query, bold titles, tab navigation,
    // below the search panel; a double click accepts.
    ui::DBGrid *dataGrid();

    // Shows (or hides) the search button `button` and the search panel, and enables (or
    // disables) the search entry `Pesquisar1`.
    void offerSearch(QWidget *button, bool on);

    // Reads the query's rows into the grid again.
    virtual void refreshGrid() = 0;
    // Closes the query and empties the grid when the returned guard goes (the end of Open).
    [[nodiscard]] QScopeGuard<std::function<void()>> closingQuery();
    // Closes and opens the query; the grid is read again also when opening fails (the
    // list is then empty).
    void reopen();
    // After the window closed with OK: puts the query on `row` (the grid's current row)
    // and returns true; false when the list is empty because the last search failed (no
    // value then). Throws std::out_of_range when the result has no column `resultField`
    // (1-based).
    bool toAcceptedRow(int row, int resultField);

    QVBoxLayout *m_column;       // toolbar strip, search panel, grid, bottom bar
    QGridLayout *m_panel;        // the search panel's cells
    MenuKeys *m_keys;

private:
    std::unique_ptr<db::Query> m_query;
    ui::ToolBar *m_toolBar;
    QAction *m_panelSearch;
};

// The frame of the dialogs that search by column: under the search field the list of
// searchable columns `ComboBox1`, the operator list `ComboBox2` and the case-mode radio
// buttons ("&Maiúsculas" checked); the typed word goes into the statement between its
// marker lines as a bound parameter.
class ColumnSearchFrame : public SearchFrame {
    Q_OBJECT
public:
    QComboBox *ComboBox1;
    QComboBox *ComboBox2;
    QRadioButton *RadioMaiuscula;
    QRadioButton *RadioMinuscula;
    QRadioButton *RadioIdentico;

protected:
    // `operators`: the dialog's operator list; `columnListWidth`: the least width of
    // the column list.
    ColumnSearchFrame(QWidget *parent, const FrameLayout &layout, const QStringList &operators,
                      int columnListWidth);

    // The frame that holds the three radio buttons.
    QWidget *caseFrame() const { return m_caseFrame; }
    // The search panel's usual arrangement from panel column `first` on: the search
    // field across the first row, the two lists and the case buttons in the second.
    void placeColumnChoice(int first);
    CaseMode caseMode() const;

    // Puts the condition of the typed word (the chosen column, operator and case mode)
    // between the statement's marker lines, appends `tail`, and binds the word to
    // `ValorPesquisa`. The query is left closed.
    void putCondition(const QStringList &tail = {});
    // Puts the ordering by `fieldName` after the ORDER BY marker line; the query is left
    // closed.
    void putOrdering(const QString &fieldName);

private:
    QWidget *m_caseFrame;
};

} // namespace search
