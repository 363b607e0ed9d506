#pragma once
#include "C_Consult_Form5.h"
#include <QPointer>

class TF_Print_Form5;

class QComboBox;
class QLabel;
class QLineEdit;
namespace db {
class Query;
}
namespace report {
class Report;
}
namespace ui {
class SaveDialog;
}

// The export window: the user picks "Excel" (the query's rows as a workbook) or "PDF"
// (the report printed into a file) and a path, and presses "&Salvar". The export runs on a
// hidden report window base that this window owns. Its texts are Portuguese in every
// language.
class TF_RelatorioExportar : public TF_Consult_Form5 {
    Q_OBJECT
public:
    explicit TF_RelatorioExportar(QWidget *parent = nullptr);
    ~TF_RelatorioExportar() override;

    QLabel *Label1;
    QComboBox *cxComboFormaExportar;
    QLabel *Label11;
    QLineEdit *caminho;
    ui::SpeedButton *b_arquivo;
    ui::SaveDialog *SaveDialog1;

    // Set by the opener before the window is shown.
    db::Query *Q_Registro = nullptr;
    report::Report *ppRelatorio = nullptr;
    int NumeroTotalColunas = 0;

    void FormCreate(QObject *Sender) override;
    void FormShow(QObject *Sender) override;
    void FormDestroy(QObject *Sender) override;
    void b_arquivoClick(QObject *Sender);
    // "&Salvar": the PDF path gets ".pdf" appended; the workbook path is used as typed.
    void B_LocalizaClick(QObject *Sender) override;

    // The hidden report window base that runs the exports (also in F_Print_Form5).
    TF_Print_Form5 *exportador() const { return m_exportador; }

private:
    QPointer<TF_Print_Form5> m_exportador;
};

extern TF_RelatorioExportar *F_RelatorioExportar;
