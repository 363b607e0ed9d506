/*
 * Runs a report window's two main buttons through one guard. The constructor builds the controls
 * and binds provisional handlers, a descendant's constructor may replace them, and FormCreate then
 * stores what it finds and puts its own wrappers on the buttons. A click therefore goes from the
 * wrapper to executaFilho, which settles the focused field, refuses overlapping clicks, shows
 * progress and cancellation, and calls the stored handler. Showing a report is left to a hook
 * shared by all windows of this class.
 */
#include "C_Print_Form5.h"
#include "CancellableRun.h"
#include "EnterKey.h"
#include "ToolBarStrip.h"
#include <QLabel>
#include <QScopeGuard>
#include <QTableView>
#include <platform/i18n/Dispatcher.h>
#include <platform/i18n/Translation.h>
#include <platform/ui/Application.h>
#include <platform/ui/Fonts.h>
#include <platform/ui/Glyphs.h>
#include <platform/ui/Guard.h>
#include <platform/ui/Keys.h>
#include <platform/ui/Navigation.h>
#include <platform/ui/Panel.h>
#include <platform/ui/PrintDialog.h>
#include <platform/ui/ToolBar.h>
#include <stdexcept>

TF_Print_Form5 *F_Print_Form5 = nullptr;

namespace {

// The static is built on the first call, so the hook can be installed during start-up whatever
// order the units initialise in.
TF_Print_Form5::PreviewHook &previewHook()
{
    static TF_Print_Form5::PreviewHook hook;
    return hook;
}

ui::SpeedButton *reportButton(ui::ToolBar *bar, const QString &name, const QString &caption, const QString &hint,
                              ui::Glyph glyph)
{
    return addToolButton(bar, name, caption, hint, glyph, QSize(65, 26));
}

// The window and button entries list their texts in the order Portuguese, Spanish, English. The
// buttons are dereferenced here, so they must exist before the call.
void addTranslations(i18n::Translation &t, TF_Print_Form5 *w)
{
    using i18n::StandardText;
    t.add(w, "windowTitle", {"Relatorio", "Reporte", "Report"});
    t.add(w->B_Visualiza, "text", {"&Visualiza", "&Ver", "&View"});
    t.add(w->B_Imprime, "text", {"&Imprime", "&Imprime", "&Print"});
    t.add(w->B_Envia, "text", {"&Envia", "&Envia", "&Send"});
    t.add(w->B_Sair, "text", {"&Sair", "&Salir", "E&xit"});
    t.add(w->B_Cancelar, "text", {"&Cancelar", "&Cancelar", "&Cancel"});
    t.add(w->B_Cancelar, "toolTip",
          {QStringLiteral("Cancelar a execução (Esc)"), QStringLiteral("Cancelar la ejecución (Esc)"),
           "Cancel the run (Esc)"});
    t.add(w->B_Visualiza, "toolTip",
          {QStringLiteral("Exibir o relatório em vídeo"), "Vea el informe en video", "View the report on video"});
    t.add(w->B_Imprime, "toolTip", {QStringLiteral("Imprimir o relatório"), "Imprimir el informe", "Print the report"});
    t.add(w->B_Envia, "toolTip", {"Enviar E-mail", "Enviar correo", "Send E-mail"});
    t.add(w->B_Sair, "toolTip", {"Fechar a janela", "Cierre la ventana", "Close the window"});

    t.addStandardText(StandardText::Warning, {"Warning", "Advertencia", "Warning"});
    t.addStandardText(StandardText::Error, {"Error", "Error", "Error"});
    t.addStandardText(StandardText::Information, {"Information", QStringLiteral("Información"), "Information"});
    t.addStandardText(StandardText::Confirm, {"Confirm", "Confirmar", "Confirm"});
    t.addStandardText(StandardText::Yes, {"&Yes", QStringLiteral("&Sí"), "&Yes"});
    t.addStandardText(StandardText::No, {"&No", "&No", "&No"});
    t.addStandardText(StandardText::OK, {"OK", "OK", "OK"});
    t.addStandardText(StandardText::Cancel, {"Cancel", "Cancelar", "Cancel"});
    t.addStandardText(StandardText::Abort, {"&Abort", "&Abortar", "&Abort"});
    t.addStandardText(StandardText::Retry, {"&Retry", "&Reintente", "&Retry"});
    t.addStandardText(StandardText::Ignore, {"&Ignore", "&Pasar por alto", "&Ignore"});
    t.addStandardText(StandardText::All, {"&All", "&Todo", "&All"});
    t.addStandardText(StandardText::NoToAll, {"N&o to All", "N&o a todo", "N&o to All"});
    t.addStandardText(StandardText::YesToAll, {"Yes to &All", QStringLiteral("Sí &a todo"), "Yes to &All"});
    t.addStandardText(StandardText::Help, {"&Help", "&Ayudar", "&Help"});
}

} // namespace

TF_Print_Form5::TF_Print_Form5(QWidget *parent) : ui::Form(parent)
{
    setObjectName(QStringLiteral("F_Print_Form5"));
    setWindowTitle(QStringLiteral("Relatorio"));
    setFrame(QSize(481, 199), Border::Single, SystemMenu);
    setPosition(Position::ScreenCenter);
    setKeyPreview(true);
    setFont(ui::msSansSerif(8));
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);

    const ToolBarStrip strip = addToolBarStrip(this);
    Panel_ToolBar = strip.panel;
    Panel_TopToolBar = strip.topStrip;
    ToolBar1 = strip.toolBar;
    Bevel_Panel = strip.bevel;

    B_Visualiza = reportButton(ToolBar1, QStringLiteral("B_Visualiza"), QStringLiteral("&Visualiza"),
                               QStringLiteral("Exibir o relatório em vídeo"), ui::Glyph::Preview);
    B_Imprime = reportButton(ToolBar1, QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                             QStringLiteral("Imprimir o relatório"), ui::Glyph::Print);
    B_Exportar = reportButton(ToolBar1, QStringLiteral("B_Exportar"), QStringLiteral("E&xportar"),
                              QStringLiteral("Exportar"), ui::Glyph::Export);
    // Created hidden, like B_Envia below; a descendant that offers the operation has to make its
    // button visible.
    B_Exportar->setVisible(false);
    B_Envia = reportButton(ToolBar1, QStringLiteral("B_Envia"), QStringLiteral("&Envia"),
                           QStringLiteral("Enviar E-mail"), ui::Glyph::Send);
    B_Envia->setVisible(false);
    B_Cancelar = reportButton(ToolBar1, QStringLiteral("B_Cancelar"), QStringLiteral("&Cancelar"),
                              QStringLiteral("Cancelar a execução (Esc)"), ui::Glyph::Cancel);
    B_Cancelar->setVisible(false);
    B_Sair = reportButton(ToolBar1, QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                          QStringLiteral("Fechar a janela"), ui::Glyph::Exit);
    ToolButton1 = new ui::ToolDivider(ToolBar1, QStringLiteral("ToolButton1"), 8);
    ToolBar1->addControl(ToolButton1);
    L_Progresso = new QLabel(ToolBar1);
    L_Progresso->setObjectName(QStringLiteral("L_Progresso"));
    L_Progresso->setFont(ui::msSansSerif(8, true));
    L_Progresso->setFixedSize(200, 26);
    L_Progresso->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    L_Progresso->setVisible(false);
    ToolBar1->addControl(L_Progresso);

    PrintDialog1 = new ui::PrintDialog(this, QStringLiteral("PrintDialog1"));
    PrintDialog1->setPageRange(true);

    siLang_F_Print_Form5 = std::make_unique<i18n::Translation>(QStringLiteral("siLang_F_Print_Form5"));
    addTranslations(*siLang_F_Print_Form5, this);

    OnCreate = [this](QObject *s) { FormCreate(s); };
    OnShow = [this](QObject *s) { FormShow(s); };
    OnKeyPress = [this](QObject *s, QChar &key) { FormKeyPress(s, key); };
    // Provisional binding: a descendant's constructor runs after this one and may assign another
    // handler before FormCreate takes it over.
    B_Visualiza->OnClick = [this](QObject *s) { B_VisualizaClick(s); };
    B_Imprime->OnClick = [this](QObject *s) { B_ImprimeClick(s); };
    B_Sair->OnClick = [this](QObject *s) { B_SairClick(s); };
    // The request is static and names no window. The run it stops ends with db::Cancelled, which
    // executaFilho catches.
    B_Cancelar->OnClick = [](QObject *) { db::CancellableWork::requestCancel(); };
}

// Defined here because the unique_ptr member needs the complete i18n::Translation, which the
// header only declares.
TF_Print_Form5::~TF_Print_Form5() = default;

void TF_Print_Form5::loaded()
{
    // The whole layout (this window's and a descendant's texts) is in place: link the
    // translation table to the module's language switch, which applies its language.
    siLang_F_Print_Form5->setDispatcher(i18n::Dispatcher::find(QStringLiteral("siLangDispatcher_Main")));
}

// Must run once, after the descendant has bound its handlers. A second call would store the
// wrapper as its own handler, and a click would then meet its own BotaoClicado flag and abort
// without running the report. A handler assigned to a button later bypasses the guard.
void TF_Print_Form5::FormCreate(QObject *)
{
    ui::Application::processMessages();
    EventoVisualizaFilho = B_Visualiza->OnClick;
    EventoImprimeFilho = B_Imprime->OnClick;
    B_Visualiza->OnClick = [this](QObject *s) { ExecutaVisualizaFilho(s); };
    B_Imprime->OnClick = [this](QObject *s) { ExecutaImprimeFilho(s); };
    BotaoClicado = false;
}

void TF_Print_Form5::FormShow(QObject *) {}

void TF_Print_Form5::FormKeyPress(QObject *, QChar &Key)
{
    enterMovesToTheNextField(this, Key, false);
}

// Empty but bound, so an override is reached through the virtual call without assigning OnClick.
void TF_Print_Form5::B_VisualizaClick(QObject *) {}

void TF_Print_Form5::B_ImprimeClick(QObject *) {}

void TF_Print_Form5::B_SairClick(QObject *)
{
    close();
}

void TF_Print_Form5::ToolButton6Click(QObject *)
{
    close();
}

void TF_Print_Form5::B_ConfiguraClick(QObject *)
{
    PrintDialog1->Execute();
}

void TF_Print_Form5::Preview(QObject *, report::Report *Report)
{
    // Works on a copy, so installing another hook while the preview is open does not destroy the
    // one being run.
    const PreviewHook hook = previewHook();
    if (!hook)
        throw std::runtime_error("A janela de visualização de relatórios não está disponível neste módulo.");
    hook(Report);
}

void TF_Print_Form5::setPreviewHook(PreviewHook hook)
{
    // An empty hook is accepted: hasPreviewHook then returns false and Preview throws.
    previewHook() = std::move(hook);
}

bool TF_Print_Form5::hasPreviewHook()
{
    return bool(previewHook());
}

void TF_Print_Form5::ExecutaVisualizaFilho(QObject *Sender)
{
    executaFilho(Sender, EventoVisualizaFilho);
}

void TF_Print_Form5::ExecutaImprimeFilho(QObject *Sender)
{
    executaFilho(Sender, EventoImprimeFilho);
}

// One click of a report button at a time.
void TF_Print_Form5::executaFilho(QObject *Sender, const ui::SpeedButton::Handler &handler)
{
    // The focused field loses the focus: its exit check runs now. Its handler runs in
    // a guard of its own, which reports a failure; the click then ends here.
    const quint64 failures = ui::failureCount();
    setActiveControl(nullptr);
    // Compares counts because the failure was already reported and does not reach this code as an
    // exception. If the count goes from 4 to 5 during the focus change, the report is not started.
    if (ui::failureCount() != failures)
        ui::silentAbort();
    // One flag serves both buttons, so printing is refused while a preview run goes on. The
    // refused click leaves before the scope guard below exists and so cannot clear the flag of the
    // run in progress.
    if (BotaoClicado)
        ui::silentAbort();
    BotaoClicado = true;
    // Clears the flag on every way out: no handler, normal end or exception.
    const auto clear = qScopeGuard([this] { BotaoClicado = false; });
    if (!handler)
        return;
    const ui::SpeedButton::Handler run = handler;   // the handler may rebind the button
    // Declared outside the block because execucao, which knows the answer, is gone by the time the
    // window may close.
    bool fechar = false;
    {
        L_Progresso->setText(QStringLiteral("Executando o relatório..."));
        L_Progresso->setVisible(true);
        // Declared before execucao, so it is destroyed after it: the run is wound up first, then
        // the label is hidden.
        const auto semProgresso = qScopeGuard([this] { L_Progresso->setVisible(false); });
        CancellableRun execucao(this, B_Cancelar);
        // Only a cancellation stops here. Any other exception passes on to the caller, with the
        // label hidden and the flag cleared on the way.
        try {
            run(Sender);
        } catch (const db::Cancelled &) {
            // The user's own choice: the window comes back as it was, without a message.
        }
        // Read after the catch, so that a request to close is seen whether the run finished or was
        // cancelled.
        fechar = execucao.closeRequested();
    }
    // The close is queued so that it happens from the event loop, after this click has returned
    // and BotaoClicado is false again. With the window as context object, Qt drops the call if the
    // window is destroyed first.
    if (fechar)
        QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
}
