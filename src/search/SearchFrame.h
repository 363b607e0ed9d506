#pragma once
// The common look of the search dialogs: the white toolbar strip with its buttons
// (glyph above the caption, bold navy font), the pictures of the dialogs' buttons, and
// the case-mode radio buttons.
#include "SearchStatement.h"

#include <QIcon>
#include <QKeySequence>
#include <QString>

class QAction;
class QMenu;
class QRadioButton;
class QTableView;
class QWidget;

namespace ui {
class SpeedButton;
class ToolBar;
}

namespace search {

enum class SearchGlyph { Ok, Cancel, SelectAll, ClearAll, Invert };

QIcon searchGlyph(SearchGlyph which);

// The toolbar strip across the top of `form`: a white panel holding a toolbar and a
// line under it. Returns the toolbar; the strip is its parent widget.
ui::ToolBar *toolStrip(QWidget *form);

// A toolbar button: 65 x 26, glyph above the caption, bold navy font.
ui::SpeedButton *toolButton(ui::ToolBar *bar, const QString &name, const QString &caption, const QString &hint,
                            const QIcon &glyph);

// A context menu owned by `owner`, named as in the dialog's layout.
QMenu *popupMenu(QWidget *owner, const QString &name);
// A named item of `menu` with its caption and shortcut key.
QAction *menuItem(QMenu *menu, const QString &name, const QString &caption, const QKeySequence &key);

// Sizes the grid's columns to their content, none wider than a sensible width.
void fitColumns(QTableView *grid);

// The three case-mode radio buttons ("&Maiúsculas" checked) in a frame of their own.
struct CaseRadios {
    QWidget *frame;
    QRadioButton *RadioMaiuscula;
    QRadioButton *RadioMinuscula;
    QRadioButton *RadioIdentico;

    CaseMode mode() const;
};
CaseRadios caseRadios(QWidget *parent);

} // namespace search
