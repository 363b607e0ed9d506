#include "SearchFrame.h"

#include <QAction>
#include <QMenu>

#include <QButtonGroup>
#include <QTableView>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QVBoxLayout>
#include <platform/ui/Fonts.h>
#include <platform/ui/Panel.h>
#include <platform/ui/SpeedButton.h>
#include <platform/ui/ToolBar.h>

namespace search {

namespace {

const QColor kNavy(0, 0, 128);
const QColor kOutline(40, 40, 40);

// Each picture is drawn on a 32 x 32 grid.
void drawOk(QPainter &p)
{
    p.setPen(QPen(QColor(20, 130, 40), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF{{5, 17}, {13, 25}, {28, 7}});
}

void drawCancel(QPainter &p)
{
    p.setPen(QPen(QColor(200, 30, 30), 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(7, 7), QPointF(25, 25));
    p.drawLine(QPointF(25, 7), QPointF(7, 25));
}

void drawBox(QPainter &p, const QRectF &r, bool ticked)
{
    p.setPen(QPen(kOutline, 1.5));
    p.setBrush(Qt::white);
    p.drawRect(r);
    if (ticked) {
        p.setPen(QPen(QColor(20, 130, 40), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF{{r.left() + 2, r.center().y()},
                                 {r.left() + r.width() * 0.4, r.bottom() - 2},
                                 {r.right() - 2, r.top() + 2}});
    }
}

// Three boxes in a column, ticked as the command leaves them.
void drawBoxes(QPainter &p, bool first, bool second, bool third)
{
    drawBox(p, QRectF(4, 2, 9, 8), first);
    drawBox(p, QRectF(4, 12, 9, 8), second);
    drawBox(p, QRectF(4, 22, 9, 8), third);
    p.setPen(QPen(kOutline, 2));
    for (qreal y : {6.0, 16.0, 26.0})
        p.drawLine(QPointF(16, y), QPointF(29, y));
}

void drawInvert(QPainter &p)
{
    drawBoxes(p, true, false, true);
    p.setPen(QPen(QColor(40, 100, 200), 2));
    p.drawLine(QPointF(22, 3), QPointF(22, 29));
}

QPixmap render(SearchGlyph which, int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    switch (which) {
    case SearchGlyph::Ok: drawOk(p); break;
    case SearchGlyph::Cancel: drawCancel(p); break;
    case SearchGlyph::SelectAll: drawBoxes(p, true, true, true); break;
    case SearchGlyph::ClearAll: drawBoxes(p, false, false, false); break;
    case SearchGlyph::Invert: drawInvert(p); break;
    }
    return pm;
}

} // namespace

QIcon searchGlyph(SearchGlyph which)
{
    QIcon icon;
    for (int size : {12, 13, 14, 16, 32})
        icon.addPixmap(render(which, size));
    return icon;
}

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

void fitColumns(QTableView *grid)
{
    constexpr int kWidest = 320;
    grid->resizeColumnsToContents();
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (grid->columnWidth(c) > kWidest)
            grid->setColumnWidth(c, kWidest);
}

CaseMode CaseRadios::mode() const
{
    if (RadioMinuscula->isChecked())
        return CaseMode::Lower;
    if (RadioIdentico->isChecked())
        return CaseMode::Exact;
    return CaseMode::Upper;
}

CaseRadios caseRadios(QWidget *parent)
{
    CaseRadios r;
    r.frame = new QWidget(parent);
    r.frame->setObjectName(QStringLiteral("RadioGroup_Caixa"));
    auto *row = new QHBoxLayout(r.frame);
    row->setContentsMargins(0, 0, 0, 0);
    r.RadioMaiuscula = new QRadioButton(QStringLiteral("&Maiúsculas"), r.frame);
    r.RadioMaiuscula->setObjectName(QStringLiteral("RadioMaiuscula"));
    r.RadioMinuscula = new QRadioButton(QStringLiteral("Mi&núsculas"), r.frame);
    r.RadioMinuscula->setObjectName(QStringLiteral("RadioMinuscula"));
    r.RadioIdentico = new QRadioButton(QStringLiteral("&Idêntico"), r.frame);
    r.RadioIdentico->setObjectName(QStringLiteral("RadioIdentico"));
    auto *group = new QButtonGroup(r.frame);
    for (QRadioButton *b : {r.RadioMaiuscula, r.RadioMinuscula, r.RadioIdentico}) {
        group->addButton(b);
        row->addWidget(b);
    }
    row->addStretch(1);
    r.RadioMaiuscula->setChecked(true);
    return r;
}

QMenu *popupMenu(QWidget *owner, const QString &name)
{
    auto *menu = new QMenu(owner);
    menu->setObjectName(name);
    return menu;
}

QAction *menuItem(QMenu *menu, const QString &name, const QString &caption, const QKeySequence &key)
{
    QAction *item = menu->addAction(caption);
    item->setObjectName(name);
    item->setShortcut(key);
    return item;
}

} // namespace search
