#pragma once
#include <platform/ui/Form.h>
#include <platform/ui/SpeedButton.h>
#include <QString>
#include <functional>
#include <memory>

class QLabel;
namespace db {
class Query;
}
namespace i18n {
class Translation;
}
namespace report {
class Report;
}
namespace ui {
class Bevel;
class Panel;
class PrintDialog;
class ToolBar;
class ToolDivider;
}

// The base of every report window: a small filter window with "&Visualiza" (show the
// report on screen) and "&Imprime" (print it). It supplies the frame and toolbar, a
// guard that runs the two report buttons one click at a time, Enter moving between
// fields, the print set-up dialog, showing a report in the preview window and the
// translation of its texts. A report button's run can be cancelled: while it runs the
// window shows "&Cancelar" (Esc does the same; closing the window cancels and closes),
// the statement is stopped on the server and the window comes back as it was, without
// a message (CancellableRun.h).
//
// A descendant binds its own handler to the buttons in its constructor (overriding
// B_VisualizaClick, which the base binds to B_Visualiza, or assigning B_Imprime's
// OnClick), and calls the base handler first. The guard takes the bound handlers
// over in FormCreate.
class TF_Print_Form5 : public ui::Form {
    Q_OBJECT
public:
    explicit TF_Print_Form5(QWidget *parent = nullptr);
    ~TF_Print_Form5() override;

    ui::Panel *Panel_ToolBar;
    ui::Panel *Panel_TopToolBar;
    ui::ToolBar *ToolBar1;
    ui::SpeedButton *B_Visualiza;
    ui::SpeedButton *B_Imprime;
    ui::SpeedButton *B_Exportar;
    ui::SpeedButton *B_Envia;
    ui::SpeedButton *B_Cancelar;   // shown while a report button's run goes on
    ui::SpeedButton *B_Sair;
    ui::ToolDivider *ToolButton1;
    QLabel *L_Progresso;   // while a report button's run goes on: how far it got
    ui::Bevel *Bevel_Panel;
    ui::PrintDialog *PrintDialog1;
    std::unique_ptr<i18n::Translation> siLang_F_Print_Form5;
    // The spreadsheet writer of exportar_excel2: it keeps its sheets from one export to
    // the next (the first one is rewritten, one empty sheet is added per export).
    struct XlsWriter {
        QString fileName;
        int sheetCount = 1;
    } XLS;

    // Slots for descendants; nothing in the base reads them.
    db::Query *MainTable = nullptr;
    report::Report *ppRelatorio = nullptr;
    int QuantidadeColunas = 0;
    int forma_exportar = 0;
    QString caminho;

    virtual void FormCreate(QObject *Sender);
    virtual void FormShow(QObject *Sender);
    virtual void FormKeyPress(QObject *Sender, QChar &Key);
    virtual void B_VisualizaClick(QObject *Sender);
    virtual void B_ImprimeClick(QObject *Sender);
    virtual void B_SairClick(QObject *Sender);
    virtual void ToolButton6Click(QObject *Sender);
    virtual void B_ConfiguraClick(QObject *Sender);
    // Shows `Report` in the preview window, modally, through the preview hook.
    virtual void Preview(QObject *Sender, report::Report *Report);

    // The preview window is its own unit. It installs this hook at start-up; the hook
    // creates the preview window (owned by the application object, kept in F_Preview),
    // runs its Execute with the report, which returns when the user closes it, and
    // releases the window, also when Execute fails (the failure then propagates).
    using PreviewHook = std::function<void(report::Report *Report)>;
    static void setPreviewHook(PreviewHook hook);
    static bool hasPreviewHook();

    bool clickInProgress() const { return BotaoClicado; }

    // Export (C_Print_Form5Exportar.cpp). The query must be open; the workbook writers move
    // it to its first row and leave it at its end.
    // The rows of the query as a workbook: a sheet "Relatório" with the field names and the
    // cells typed by field type, then the question whether to open it. Never asks before
    // overwriting; any failure is one information box.
    void exportar_excel2(db::Query *Q_Registro, const QString &caminho);
    // The first NumeroTotalColunas fields (0 = all) as a workbook whose cells are read from
    // the fields' texts (numbers and dates recognised), columns widened to fit; asks before
    // overwriting; failures propagate.
    void exportar_excel(db::Query *Q_Registro, const QString &caminho, int NumeroTotalColunas);
    // Prints the report into the PDF file; asks before overwriting; failures propagate.
    void exportar_pdf(report::Report *ppRelatorio, const QString &caminho);
    // The export window over the query and the report; returns when it is closed.
    void exportar_relatorio(db::Query *Q_Registro, report::Report *ppRelatorio, int NumeroTotalColunas);

    // How a written workbook is opened for the user. `excel` opens the file in the
    // desktop's default application for it, `openOffice` hands the office suite the
    // "file:///" address; each throws when it cannot. Tests install their own.
    struct SpreadsheetOpeners {
        std::function<void(const QString &file)> excel;
        std::function<void(const QString &address)> openOffice;
    };
    static void setSpreadsheetOpeners(SpreadsheetOpeners openers);   // empty members: the defaults
    // The address the office suite gets for a file.
    static QString enderecoOpenOffice(const QString &file);

protected:
    void loaded() override;

private:
    void ExecutaVisualizaFilho(QObject *Sender);
    void ExecutaImprimeFilho(QObject *Sender);
    void executaFilho(QObject *Sender, const ui::SpeedButton::Handler &handler);

    // Opens a written workbook: the default application, else the office suite, else a
    // warning; the file stays in any case. The second argument carries nothing.
    void abrir_planilha(const QString &arquivo, const QString & = QString());
    void abrir_excel(const QString &arquivo, const QString & = QString());
    void abrir_openoffice(const QString &arquivo, const QString & = QString());

    bool BotaoClicado = false;
    ui::SpeedButton::Handler EventoVisualizaFilho;
    ui::SpeedButton::Handler EventoImprimeFilho;
};

extern TF_Print_Form5 *F_Print_Form5;
