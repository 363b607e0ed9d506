#pragma once
#include <platform/ui/Form.h>
#include <Qt>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QSplitter;
class QTabWidget;
class TNumEdit;
namespace report {
class OutlinePane;
class Report;
class ThumbnailPane;
class Viewer;
}
namespace ui {
class Panel;
class SpeedButton;
class ToolBar;
class ToolDivider;
}

// The preview of a report: its pages in the report viewer, with paging, zoom, printing and
// a status line; beside the pages a pane with the report's outline (pages and product
// groups) and its thumbnails, and a find field over every page's text. The caller creates the window, hands it a report whose data is ready
// through Execute (which returns when the user closes the window) and releases it.
// The report generates its pages once per showing, when the page field first takes the
// focus: page 1 shows as soon as it is laid out, and the window answers while the rest
// come ("Página 1 de 37 (contando...)"). Meanwhile "Cancelar", Esc, "Sair" and closing
// the window stop the generation (and the statement that feeds it) and close the window;
// printing waits for the last page. While it prints the window answers too: "Cancelar"
// stops the print, and a second print is ignored. Its texts are Portuguese in every
// language.
class TF_Preview : public ui::Form {
    Q_OBJECT
public:
    explicit TF_Preview(QWidget *Owner = nullptr);
    ~TF_Preview() override;

    ui::ToolBar *ToolBar1;
    ui::SpeedButton *B_Sair;
    ui::SpeedButton *B_Imprime;
    ui::SpeedButton *B_Cancelar;   // shown while the pages are generated
    ui::ToolDivider *ToolButton7;
    QWidget *Panel4;
    QFrame *Panel2;
    QLabel *Label2;
    ui::SpeedButton *SpeedButton3;
    ui::SpeedButton *SpeedButton4;
    TNumEdit *NumEdit1;
    ui::SpeedButton *SpeedButton5;
    ui::SpeedButton *SpeedButton6;
    QFrame *Panel3;
    QLabel *Label3;
    QComboBox *AdrockComboBox1;
    // Text search: the field, previous / next hit and "n de m".
    QFrame *PanelLocalizar;
    QLabel *LabelLocalizar;
    QLineEdit *EditLocalizar;
    QCheckBox *CB_PalavraInteira;   // whole words (checked) or inside words too
    ui::SpeedButton *B_OcorrenciaAnterior;
    ui::SpeedButton *B_ProximaOcorrencia;
    QLabel *L_Ocorrencias;
    // The side pane (outline and thumbnails) beside the viewer; hidden and resized by the user.
    QSplitter *Splitter1;
    QTabWidget *PainelLateral;
    report::OutlinePane *Estrutura;
    report::ThumbnailPane *Miniaturas;
    report::Viewer *ppViewer1;
    ui::Panel *Panel1;
    QLabel *L_Status;
    QMenu *PopupMenu1;
    QAction *Imprime1;
    QAction *N1;
    QAction *Irparapgina1;
    QAction *Zoom1;
    QAction *N3;
    QAction *Sair1;
    // Window shortcuts besides the pop-up menu's.
    QAction *Localizar1;            // Ctrl+F: the find field
    QAction *ProximaOcorrencia1;    // F3
    QAction *OcorrenciaAnterior1;   // Shift+F3
    QAction *MostrarPainel1;        // F6: shows or hides the side pane

    // Shows `Report` modally; returns when the window is closed.
    void Execute(report::Report *Report);

    void FormShow(QObject *Sender);
    void NumEdit1Enter(QObject *Sender);
    void NumEdit1Exit(QObject *Sender);
    // Key is a Qt key code; the key is never consumed.
    void NumEdit1KeyDown(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift);
    void SpeedButton3Click(QObject *Sender);
    void SpeedButton4Click(QObject *Sender);
    void SpeedButton5Click(QObject *Sender);
    void SpeedButton6Click(QObject *Sender);
    void ppViewer1PageChange(QObject *Sender);
    void ppViewer1StatusChange(QObject *Sender);
    void AdrockComboBox1Change(QObject *Sender);
    void B_ImprimeClick(QObject *Sender);
    void B_SairClick(QObject *Sender);
    void B_CancelarClick(QObject *Sender);
    void Imprime1Click(QObject *Sender);
    void Sair1Click(QObject *Sender);
    void Irparapgina1Click(QObject *Sender);
    void Zoom1Click(QObject *Sender);
    // Searches the field's text (a new text) or goes to its next hit (the same text).
    void EditLocalizarReturn(QObject *Sender);
    void B_ProximaOcorrenciaClick(QObject *Sender);
    void B_OcorrenciaAnteriorClick(QObject *Sender);
    void ppViewer1SearchChange(QObject *Sender);

    // Whether the report has generated its pages during the current showing.
    bool executed() const { return Executed; }
    // Whether the report is generating its pages now.
    bool generating() const { return Gerando; }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // The page field's font made smaller when the page number would not fit (10,000 on).
    void ajustaCampoPagina();
    // Shows or hides what a generation or a print in progress changes: "Cancelar", printing.
    void mostraGeracao(bool gerando);

    bool Executed = false;
    // The window generated (or tried to) since it was shown: becoming active again (after
    // a message, the print dialog) does not start a generation; only the user entering the
    // page field after a failed one does.
    bool Tentado = false;
    bool Gerando = false;
    bool Imprimindo = false;
    bool FecharAoParar = false;   // the window closes once the generation stops
};

extern TF_Preview *F_Preview;

// Makes the report window base show its reports here: a TF_Preview owned by the
// application object (by nobody when the module has none), kept in F_Preview while it
// shows, released after Execute, also when Execute fails. The module's start-up calls it.
void installPreviewHook();
