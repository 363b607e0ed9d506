/*
 * Extends the single-form window with toolbar buttons for query screens and sorts a grid by
 * rewriting its query's SQL. The sorting relies on marker comments within the SQL text:
 * CliqueTitulo finds the ordering marker, replaces everything from there on and opens the query
 * again. The markers therefore have to survive in the text from one click to the next.
 */
#include "C_Consult_Form5.h"
#include <QScopeGuard>
#include <stdexcept>
#include <platform/db/Query.h>
#include <platform/ui/DBGrid.h>
#include <platform/ui/Fonts.h>
#include <platform/ui/Glyphs.h>
#include <platform/ui/PrintDialog.h>
#include <platform/ui/SpeedButton.h>
#include <platform/ui/ToolBar.h>
#include <platform/ui/WaitCursor.h>

TF_Consult_Form5 *F_Consult_Form5 = nullptr;

namespace {

// Both are SQL comments, so the database ignores them and they can stay in the statement that is
// sent.
const QString kWhereMarker = QStringLiteral("/* Clausula WHERE */");
const QString kOrderByMarker = QStringLiteral("/* Clausula ORDER BY */");

// A toolbar button of this window: 65 x 26, glyph above the caption, bold navy font.
ui::SpeedButton *toolButton(ui::ToolBar *bar, const QString &name, const QString &caption, const QString &hint,
                            ui::Glyph glyph, const QPalette &look, const QFont &font)
{
    auto *b = new ui::SpeedButton(bar, name);
    b->setText(caption);
    b->setToolTip(hint);
    b->setFixedSize(65, 26);
    b->setGlyph(ui::glyph(glyph));
    b->setFont(font);
    b->setPalette(look);
    bar->addControl(b);
    return b;
}

} // namespace

TF_Consult_Form5::TF_Consult_Form5(QWidget *parent) : TF_Single_Form5(parent)
{
    setObjectName(QStringLiteral("F_Consult_Form5"));
    setWindowTitle(QStringLiteral("F_Consult_Form5"));
    setFrame(size(), Border::Sizeable, SystemMenu | Minimize | Maximize);
    B_Sair->setToolTip(QStringLiteral("Fechar a janela"));

    ToolButton1 = new ui::ToolDivider(ToolBar1, QStringLiteral("ToolButton1"), 8);
    ToolBar1->addControl(ToolButton1);
    // Taken from the inherited B_Sair, so the added buttons look like the one already on the bar.
    const QPalette look = B_Sair->palette();
    const QFont font = B_Sair->font();
    B_Localiza = toolButton(ToolBar1, QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"),
                            QStringLiteral("Localiza um registro"), ui::Glyph::Locate, look, font);
    b_detalhe = toolButton(ToolBar1, QStringLiteral("b_detalhe"), QStringLiteral("&Detalhes"),
                           QStringLiteral("Exibir detalhes do item selecionado"), ui::Glyph::Details, look, font);
    b_imprime = toolButton(ToolBar1, QStringLiteral("b_imprime"), QStringLiteral("&Imprime"),
                           QStringLiteral("Imprimir os dados da consulta"), ui::Glyph::Print, look, font);
    b_grafico = toolButton(ToolBar1, QStringLiteral("b_grafico"), QStringLiteral("&Gráfico"),
                           QStringLiteral("Exibir o gráfico da consulta"), ui::Glyph::Chart, look, font);
    // Created with the others but hidden until other code makes it visible.
    b_grafico->setVisible(false);

    PrintDialog1 = new ui::PrintDialog(this, QStringLiteral("PrintDialog1"));

    B_Localiza->OnClick = [this](QObject *s) { B_LocalizaClick(s); };
}

void TF_Consult_Form5::B_LocalizaClick(QObject *)
{
    setActiveControl(nullptr);
}

void TF_Consult_Form5::CliqueTitulo(ui::DBGridColumn *Column)
{
    ui::WaitCursor hourglass;
    ui::DBGrid *grid = Column->grid();
    db::Query *query = grid->dataSet();
    // A grid without a query cannot be sorted; the message names the grid so that the unlinked one
    // can be found.
    if (!query)
        throw std::runtime_error(
            QStringLiteral("A grade \"%1\" não está ligada a uma consulta.").arg(grid->objectName()).toStdString());
    // The grid shows what the query holds afterwards, also when re-opening failed.
    const auto refreshGrid = qScopeGuard([grid] { grid->refresh(); });

    QStringList lines = query->sql();
    int marker = -1;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines.at(i).contains(kOrderByMarker))
            marker = i;
    }
    // Without a marker the whole text is kept and the WHERE marker is added ahead of the ordering.
    // This happens once, as the next click finds the ordering marker.
    if (marker >= 0)
        lines = lines.mid(0, marker);
    else
        lines << kWhereMarker;
    // Doubling the quotes keeps the name a single quoted identifier: a"b becomes "a""b".
    QString field = Column->fieldName();
    field.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    lines << kOrderByMarker << QStringLiteral("ORDER BY \"%1\"").arg(field);
    query->setSql(lines);
    query->open();
}
