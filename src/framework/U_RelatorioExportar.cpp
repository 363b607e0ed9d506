/*
 * Asks for a format and a path, then leaves the writing of the file to a TF_Print_Form5 instance
 * that the window keeps for itself. FormCreate makes that instance and also publishes it in the
 * global F_Print_Form5. B_LocalizaClick dereferences it without a check, so saving must fall
 * between FormCreate and FormDestroy. FormDestroy gives the instance up, and the destructor does
 * so when FormDestroy has not run.
 */
#include "U_RelatorioExportar.h"
#include "C_Print_Form5.h"
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <platform/ui/Application.h>
#include <platform/ui/Glyphs.h>
#include <platform/ui/Messages.h>
#include <platform/ui/SaveDialog.h>
#include <platform/ui/SpeedButton.h>

TF_RelatorioExportar *F_RelatorioExportar = nullptr;

namespace {

QLabel *rightAligned(QWidget *parent, const QString &name, const QString &text, const QRect &geometry)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setGeometry(geometry);
    return l;
}

} // namespace

TF_RelatorioExportar::TF_RelatorioExportar(QWidget *parent) : TF_Consult_Form5(parent)
{
    setObjectName(QStringLiteral("F_RelatorioExportar"));
    setWindowTitle(QStringLiteral("Exportar"));
    setFrame(QSize(489, 168), Border::Sizeable, SystemMenu | Minimize | Maximize);

    // B_Localiza serves as the save button here: its OnClick, set at the end of the constructor,
    // starts the export.
    B_Localiza->setText(QStringLiteral("&Salvar"));
    B_Localiza->setToolTip(QStringLiteral("Salvar"));
    B_Localiza->setGlyph(ui::glyph(ui::Glyph::Save));
    b_detalhe->setVisible(false);
    b_imprime->setVisible(false);
    b_grafico->setVisible(false);

    Label1 = rightAligned(this, QStringLiteral("Label1"), QStringLiteral("Formato"), QRect(16, 66, 60, 21));
    cxComboFormaExportar = new QComboBox(this);
    cxComboFormaExportar->setObjectName(QStringLiteral("cxComboFormaExportar"));
    // The order matters: B_LocalizaClick decides by index, with 0 for Excel, and FormShow selects
    // index 0.
    cxComboFormaExportar->addItems({QStringLiteral("Excel"), QStringLiteral("PDF")});
    cxComboFormaExportar->setGeometry(84, 66, 219, 21);

    Label11 = rightAligned(this, QStringLiteral("Label11"), QStringLiteral("Caminho"), QRect(16, 104, 60, 21));
    caminho = new QLineEdit(this);
    caminho->setObjectName(QStringLiteral("caminho"));
    caminho->setGeometry(84, 104, 331, 21);

    b_arquivo = new ui::SpeedButton(this, QStringLiteral("b_arquivo"));
    b_arquivo->setGlyph(ui::glyph(ui::Glyph::Folder));
    b_arquivo->setFlat(true);
    b_arquivo->setGeometry(418, 103, 20, 22);
    b_arquivo->setToolTip(QStringLiteral("Escolher o arquivo"));

    SaveDialog1 = new ui::SaveDialog(this, QStringLiteral("SaveDialog1"));
    SaveDialog1->setDefaultExt(QStringLiteral("xlsx"));

    setTabOrder(cxComboFormaExportar, caminho);
    b_arquivo->OnClick = [this](QObject *s) { b_arquivoClick(s); };
    B_Localiza->OnClick = [this](QObject *s) { B_LocalizaClick(s); };
}

TF_RelatorioExportar::~TF_RelatorioExportar()
{
    // When the window goes without its destroy handler, the hidden instance goes with it.
    if (m_exportador && F_Print_Form5 == m_exportador)
        F_Print_Form5 = nullptr;
    // After FormDestroy the pointer is null and this delete does nothing.
    delete m_exportador.data();
}

void TF_RelatorioExportar::FormCreate(QObject *Sender)
{
    TF_Consult_Form5::FormCreate(Sender);
    ui::Application *application = ui::Application::instance();
    // Without an application object the form comes from makeForm instead.
    m_exportador = application ? application->createForm<TF_Print_Form5>() : ui::makeForm<TF_Print_Form5>();
    F_Print_Form5 = m_exportador;
}

void TF_RelatorioExportar::FormShow(QObject *Sender)
{
    TF_Consult_Form5::FormShow(Sender);
    // Each showing starts again at Excel, whatever was chosen before; the path is not reset here.
    cxComboFormaExportar->setCurrentIndex(0);
}

void TF_RelatorioExportar::FormDestroy(QObject *Sender)
{
    TF_Consult_Form5::FormDestroy(Sender);
    // The global is cleared only while it still points to this window's instance, so one published
    // later by other code stays. The test must come before m_exportador is set to null.
    if (F_Print_Form5 == m_exportador)
        F_Print_Form5 = nullptr;
    if (m_exportador)
        m_exportador->release();
    // Keeps the destructor from deleting an instance that was already released.
    m_exportador = nullptr;
}

void TF_RelatorioExportar::b_arquivoClick(QObject *)
{
    // When Execute returns false, the path already in the field stays.
    if (SaveDialog1->Execute())
        caminho->setText(SaveDialog1->fileName());
}

void TF_RelatorioExportar::B_LocalizaClick(QObject *Sender)
{
    TF_Consult_Form5::B_LocalizaClick(Sender);
    // Only a wholly empty path is refused; one made of spaces passes.
    if (caminho->text().isEmpty()) {
        ui::information(this, windowTitle(),
                        QStringLiteral("Não foi informado o caminho para salvar o arquivo. Por favor, verifique!"));
        caminho->setFocus();
        return;
    }
    // With "vendas" in the field, index 1 exports ppRelatorio to "vendas.pdf", while index 0
    // passes "vendas" unchanged along with Q_Registro.
    if (cxComboFormaExportar->currentIndex() != 0)
        m_exportador->exportar_pdf(ppRelatorio, caminho->text() + QStringLiteral(".pdf"));
    else
        m_exportador->exportar_excel2(Q_Registro, caminho->text());
}
