#pragma once
// The accounting inconsistency report: after a failed on-line accounting posting (an
// error whose message holds "CTB_ONLINE") the database records the inconsistencies in
// its work table, this window lists them (and prints them), and the work table is
// emptied again. The work table belongs to the database session: two users running the
// report at once each see and clear only their own rows.
#include <framework/C_Form5.h>
#include <memory>
#include <platform/db/Query.h>
#include <platform/report/DataPipeline.h>
#include <platform/report/Report.h>

class QLabel;

namespace ui {
class DBGrid;
class SpeedButton;
class ToolDivider;
}

class TF_ProcessarContabilizacaoInconsistencia : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_ProcessarContabilizacaoInconsistencia(QWidget *parent = nullptr);
    ~TF_ProcessarContabilizacaoInconsistencia() override;

    QString sEmpresaContabil;   // company in the report heading
    QString sPeriodoContabil;   // period in the report heading

    db::Query Q_Inconsistencia;
    QWidget *cxGrid1;                    // the grid with its footer
    ui::DBGrid *cxGrid1DBTableView1;     // over Q_Inconsistencia
    QLabel *cxGrid1Rodape;               // footer under "Empresa": the row count
    ui::ToolDivider *ToolButton1;
    ui::SpeedButton *B_Imprime;
    report::DataPipeline Q_Relatorio;    // over Q_Inconsistencia
    report::Report Relatorio;

    void FormCreate(QObject *Sender) override;
    void FormShow(QObject *Sender) override;
    void B_ImprimeClick(QObject *Sender);
    void RelatorioBeforePrint(report::Report &Sender);

    // Closes and re-opens Q_Inconsistencia and shows its rows in the grid.
    void AbreInconsistencias();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void posicionaRodape();
};

extern TF_ProcessarContabilizacaoInconsistencia *F_ProcessarContabilizacaoInconsistencia;

// The flow run for an accounting posting error, on the module's database:
//  1. the database records the inconsistencies (not caught: nothing else runs);
//  2. the window is created and Q_Inconsistencia re-opened;
//  3. with at least one row the window is shown modally;
//  4. always, also when 2 or 3 failed: the window is released and the package's record
//     and the work table are emptied; a failure of 2 or 3 is then passed on.
void ProcessarContabilizacaoInconsistencia();
