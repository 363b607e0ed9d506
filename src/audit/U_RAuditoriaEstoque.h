#pragma once
// The stock audit window: the user picks a company, a period, optionally one warehouse,
// one product and one stock account, and the kind of report (synthetic or analytic); the
// window runs the audit statement of that kind with these filters (audit::AuditRun, the
// run the command line shares) and shows the report in the preview window or prints
// it. The host opens it through Ex_F_RAuditoriaEstoque, which creates it and calls Executa.
#include "AuditReport.h"
#include "AuditStatements.h"
#include "FilterLookups.h"

#include <framework/C_Print_Form5.h>
#include <platform/db/Query.h>
#include <QDate>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QRadioButton;
class TNumEdit;
namespace ui {
class DateEdit;
}

class TF_RAuditoriaEstoque : public TF_Print_Form5 {
    Q_OBJECT
public:
    explicit TF_RAuditoriaEstoque(QWidget *parent = nullptr);
    ~TF_RAuditoriaEstoque() override;

    QLabel *lblEmpresa;
    QComboBox *dbLookEmpresa;   // key value: codigo_empresa of the chosen row (item data)
    QLabel *lblPeriodo;
    ui::DateEdit *cxDataInicial;   // dd/mm/aaaa as typed, with a calendar
    ui::DateEdit *cxDataFinal;
    QLabel *Label3;
    TNumEdit *NumAlmoxarifado;
    ui::SpeedButton *spd_Almoxarifado;
    QLabel *LblAlmoxarifado;
    QLabel *Label2;
    TNumEdit *NumProduto;
    ui::SpeedButton *spd_produto;
    QLabel *LblProduto;
    QLabel *Label1;
    TNumEdit *NumConta;
    ui::SpeedButton *bconta;
    QLabel *lblConta;
    QRadioButton *rbSintetico;
    QRadioButton *rbAnalitico;
    QRadioButton *rbMovimentos;   // the summary by movement type

    // The companies the user may see; its current row follows the combo's selection.
    db::Query Q_Empresa{QStringLiteral("Data_Base")};
    db::Query Q_RelatorioAnalitico{QStringLiteral("Data_Base")};
    db::Query Q_RelatorioSintetico{QStringLiteral("Data_Base")};
    db::Query Q_RelatorioMovimentos{QStringLiteral("Data_Base")};
    // The two layouts with their pipelines (ppRelatorioAnalitico, ppRelatorioSntético) and
    // the print-start and row handlers wired.
    audit::AuditReport Analitico{audit::ReportKind::Analitico, Q_RelatorioAnalitico};
    audit::AuditReport Sintetico{audit::ReportKind::Sintetico, Q_RelatorioSintetico};
    audit::AuditReport Movimentos{audit::ReportKind::Movimentos, Q_RelatorioMovimentos};
    report::Report &ppReport_Analitico;
    report::Report &ppReport_Sintetico;
    report::Report &ppReport_Movimentos;

    // The clocks the modal opening compares (days since 30/12/1899): the database
    // server's (DataHoraServidor) and the local one. Replaceable for tests.
    std::function<double()> relogioServidor;
    std::function<double()> relogioLocal;

    // Modal: the clock check, then the window modally; the window is destroyed before
    // Executa returns. Not modal: the window is shown and Executa returns at once.
    void Executa(bool Modal);

    void FormShow(QObject *Sender) override;
    void B_VisualizaClick(QObject *Sender) override;
    void NumAlmoxarifadoKeyDown(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift);
    void NumProdutoKeyDown(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift);
    void NumContaKeyDown(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift);
    void spd_AlmoxarifadoClick(QObject *Sender);
    void spd_produtoClick(QObject *Sender);
    void bcontaClick(QObject *Sender);
    void NumAlmoxarifadoExit(QObject *Sender);
    void NumProdutoExit(QObject *Sender);
    void NumContaExit(QObject *Sender);
    // A date field's text that is no date (31/06/2026, half typed) is refused: a message,
    // the focus back to the field, and a report button's click ends there.
    void cxDataInicialExit(QObject *Sender);
    void cxDataFinalExit(QObject *Sender);

    // The filters a run binds, read from the controls. The company is the combo's key
    // value (an error when none is chosen); an emptied product field means all products.
    audit::AuditFilters filtros() const;
    // The header's filter echo, as the fields and labels show it now (and, when the last
    // run read a hot standby, the replica and its lag at that run).
    audit::FilterEcho ecoDosFiltros() const;
    // codigo_empresa of the current row of Q_Empresa; 0 when there is none.
    qint64 empresaSelecionada() const;

private:
    QString m_replica;   // FilterEcho::replica of the last run
    void empresaEscolhida(int index);
    void verificaCodigo(audit::FilterField campo, TNumEdit *numero, QLabel *rotulo);
    void verificaData(ui::DateEdit *campo);
    // A lost connection of the module's own is opened again before a run (a host's one
    // fails the run with what to do).
    void reconectaSePerdida();
    void mensagem(const QString &text);
};

// The stock audit window most recently created by Ex_F_RAuditoriaEstoque; emptied when
// that window is destroyed.
extern TF_RAuditoriaEstoque *F_RAuditoriaEstoque;
