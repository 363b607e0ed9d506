/*
 * Shows a report in a modal preview window with paging, zoom, search, a side pane and printing.
 * The hook installed at the end creates the window and calls Execute, which hands the report to
 * the viewer; the pages are generated when the page field is first entered. Gerando and Imprimindo
 * mark running work during which the window still handles events, so a close in that time is
 * refused, recorded in FecharAoParar and carried out afterwards. The viewer holds the page, zoom
 * and search state, and its signals bring the controls up to date.
 */
#include "U_Preview.h"
#include "C_Print_Form5.h"
#include "NumEdit.h"
#include "ToolBarStrip.h"
#include <QAction>
#include <QCheckBox>
#include <QFontMetrics>
#include <QComboBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QContextMenuEvent>
#include <QFrame>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>
#include <platform/ui/Application.h>
#include <platform/ui/Fonts.h>
#include <platform/ui/Glyphs.h>
#include <platform/ui/Guard.h>
#include <platform/ui/Panel.h>
#include <platform/ui/SpeedButton.h>
#include <platform/ui/ToolBar.h>
#include <platform/ui/WaitCursor.h>
#include <platform/db/CancellableWork.h>
#include <report/OutlinePane.h>
#include <report/Report.h>
#include <report/ThumbnailPane.h>
#include <report/Viewer.h>
#include <algorithm>
#include <climits>
#include <cmath>

// Set by the preview hook to the window it creates, and cleared by that window's destructor.
TF_Preview *F_Preview = nullptr;

namespace {

const QColor kNavy(0, 0, 128);

// The tool bar with a line along its bottom edge.
class EdgedToolBar : public ui::ToolBar {
public:
    using ui::ToolBar::ToolBar;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The base paints first so that the lines end up on top. At a height of 55 they fill rows
        // 53 and 54, dark above light, which looks like a groove.
        ui::ToolBar::paintEvent(event);
        QPainter p(this);
        p.setPen(palette().color(QPalette::Dark));
        p.drawLine(0, height() - 2, width(), height() - 2);
        p.setPen(palette().color(QPalette::Light));
        p.drawLine(0, height() - 1, width(), height() - 1);
    }
};

enum class Arrow { First, Prior, Next, Last };

// A paging button: a flat button showing an arrow, centred (with a bar for first and last).
class PagingButton : public ui::SpeedButton {
public:
    PagingButton(QWidget *parent, const QString &name, Arrow arrow, const QString &hint)
        : ui::SpeedButton(parent, name), m_arrow(arrow)
    {
        setFixedSize(25, 25);
        setFlat(true);
        setToolTip(hint);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        ui::SpeedButton::paintEvent(event);   // the button's edges; it has no glyph or caption
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Puts the origin at the centre of the button, one pixel further right and down while it
        // is pressed. The arrow is drawn pointing right, and the mirroring below turns it, bar
        // included, for Prior and First.
        p.translate(width() / 2.0 + (isDown() ? 1 : 0), height() / 2.0 + (isDown() ? 1 : 0));
        if (m_arrow == Arrow::Prior || m_arrow == Arrow::First)
            p.scale(-1, 1);
        p.setPen(Qt::NoPen);
        p.setBrush(isEnabled() ? kNavy : palette().color(QPalette::Disabled, QPalette::ButtonText));
        const bool withBar = m_arrow == Arrow::First || m_arrow == Arrow::Last;
        // Keeps the arrow and its bar roughly centred together: the triangle runs from -5 to 2 and
        // the bar from 2.5 to 4.5.
        const double shift = withBar ? -1.5 : 0;
        p.drawPolygon(QPolygonF{{shift - 3.5, -5.5}, {shift + 3.5, 0}, {shift - 3.5, 5.5}});
        if (withBar)
            p.drawRect(QRectF(shift + 4, -5.5, 2, 11));
    }

private:
    Arrow m_arrow;
};

ui::SpeedButton *toolButton(ui::ToolBar *bar, const QString &name, const QString &caption, const QString &hint,
                            ui::Glyph glyph)
{
    ui::SpeedButton *b = addToolButton(bar, name, caption, hint, glyph, QSize(65, 50));
    b->setFlat(true);
    return b;
}

// A group of the tool bar: a panel with a lowered inner bevel and a navy title.
QFrame *group(QWidget *parent, const QString &name, const QSize &size, QLabel *&title, const QString &caption,
              const QString &titleName)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    frame->setLineWidth(1);
    frame->setFixedSize(size);
    // The label is handed back through the reference parameter, so the caller's member is set once
    // group returns.
    title = new QLabel(caption, frame);
    title->setObjectName(titleName);
    QPalette pal = title->palette();
    pal.setColor(QPalette::WindowText, kNavy);
    title->setPalette(pal);
    title->move(6, 3);
    // No layout sizes the label, and the constructor places the whole-word check box by the right
    // edge of this geometry.
    title->adjustSize();
    return frame;
}

QAction *menuItem(QWidget *window, QMenu *menu, const QString &name, const QString &caption,
                  const QKeySequence &shortcut = {})
{
    auto *a = new QAction(caption, window);
    a->setObjectName(name);
    // A caption of "-" makes the item a separator.
    if (caption == QLatin1String("-"))
        a->setSeparator(true);
    a->setShortcut(shortcut);
    menu->addAction(a);
    window->addAction(a);   // the shortcut works anywhere in the window
    return a;
}

// A shortcut of the window that is not in the pop-up menu.
QAction *windowAction(QWidget *window, const QString &name, const QString &caption, const QKeySequence &shortcut)
{
    auto *a = new QAction(caption, window);
    a->setObjectName(name);
    a->setShortcut(shortcut);
    window->addAction(a);
    return a;
}

// The side pane's width, kept for the session.
int &larguraPainel()
{
    // One variable for the whole process: a new preview window starts with the width the last one
    // left, and the first starts at 300.
    static int width = 300;
    return width;
}

int pageNumberOf(double value)
{
    // Converting a double outside the range of int is undefined, so the value is clamped first:
    // 1e12 becomes INT_MAX. Fractions are cut, so 3.9 gives 3.
    return int(std::clamp(std::trunc(value), double(INT_MIN), double(INT_MAX)));
}

} // namespace

// Builds the controls first and connects them last, so the initial values set on the page field
// and the check box do not run this window's handlers.
TF_Preview::TF_Preview(QWidget *Owner) : ui::Form(Owner)
{
    setObjectName(QStringLiteral("F_Preview"));
    setWindowTitle(QStringLiteral("Visualização"));
    setFrame(QSize(979, 692), Border::Sizeable, SystemMenu | Minimize | Maximize);
    setPosition(Position::ScreenCenter);
    setWindowState(Qt::WindowMaximized);
    setFont(ui::msSansSerif(8));

    ToolBar1 = new EdgedToolBar(this, QStringLiteral("ToolBar1"));
    ToolBar1->setButtonSize(QSize(87, 50));
    ToolBar1->resize(width(), 55);
    ui::setAlign(ToolBar1, ui::Align::Top);
    B_Sair = toolButton(ToolBar1, QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"),
                        ui::Glyph::Exit);
    B_Imprime = toolButton(ToolBar1, QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                           QStringLiteral("Imprimir o relatório"), ui::Glyph::Print);
    B_Cancelar = toolButton(ToolBar1, QStringLiteral("B_Cancelar"), QStringLiteral("&Cancelar"),
                            QStringLiteral("Cancelar a geração das páginas (fecha a janela) ou a impressão"),
                            ui::Glyph::Cancel);
    B_Cancelar->setVisible(false);
    // Its place stays while it is hidden: the controls after it do not move.
    QSizePolicy keep = B_Cancelar->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    B_Cancelar->setSizePolicy(keep);
    ToolButton7 = new ui::ToolDivider(ToolBar1, QStringLiteral("ToolButton7"), 8);
    ToolButton7->setFixedSize(8, 50);
    ToolBar1->addControl(ToolButton7);

    Panel4 = new QWidget(ToolBar1);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    // The width is Panel2, a gap of 4 and Panel3, 297 in all. Panel3 is placed below with the same
    // 155 + 4, so the numbers must change together.
    Panel4->setFixedSize(155 + 4 + 138, 50);
    ToolBar1->addControl(Panel4);

    Panel2 = group(Panel4, QStringLiteral("Panel2"), QSize(155, 49), Label2, QStringLiteral("Paginação"),
                   QStringLiteral("Label2"));
    SpeedButton3 = new PagingButton(Panel2, QStringLiteral("SpeedButton3"), Arrow::First, QStringLiteral("Primeira página"));
    SpeedButton3->move(5, 20);
    SpeedButton4 = new PagingButton(Panel2, QStringLiteral("SpeedButton4"), Arrow::Prior, QStringLiteral("Página anterior"));
    SpeedButton4->move(30, 20);
    NumEdit1 = new TNumEdit(Panel2, QStringLiteral("NumEdit1"));
    NumEdit1->setGeometry(56, 21, 43, 23);
    NumEdit1->setToolTip(QStringLiteral("Ir para a página ..."));
    NumEdit1->setAlignment(TNumEdit::TAlignment::taCenter);
    // A page number has no decimals; with 0 the field also rejects a typed decimal separator.
    NumEdit1->setDecimals(0);
    NumEdit1->setShowSeparator(true);
    NumEdit1->setFont(ui::msSansSerif(10, true));
    NumEdit1->setValue(1);
    SpeedButton5 = new PagingButton(Panel2, QStringLiteral("SpeedButton5"), Arrow::Next, QStringLiteral("Próxima página"));
    SpeedButton5->move(100, 20);
    SpeedButton6 = new PagingButton(Panel2, QStringLiteral("SpeedButton6"), Arrow::Last, QStringLiteral("Última página"));
    SpeedButton6->move(125, 20);

    Panel3 = group(Panel4, QStringLiteral("Panel3"), QSize(138, 49), Label3, QStringLiteral("Zoom"),
                   QStringLiteral("Label3"));
    Panel3->move(155 + 4, 0);
    AdrockComboBox1 = new QComboBox(Panel3);
    AdrockComboBox1->setObjectName(QStringLiteral("AdrockComboBox1"));
    AdrockComboBox1->setEditable(false);
    AdrockComboBox1->setToolTip(QStringLiteral("Zoom"));
    // AdrockComboBox1Change recognises these items by their text, so a caption changed here must
    // be changed there too. The first item has to match the viewer's initial PageWidth setting,
    // because FormShow selects index 0 without touching the viewer.
    AdrockComboBox1->addItems({QStringLiteral("Largura da Página"), QStringLiteral("Página Inteira"),
                               QStringLiteral("Tamanho Normal"), QStringLiteral("10%"), QStringLiteral("25%"),
                               QStringLiteral("50%"), QStringLiteral("75%"), QStringLiteral("100%"),
                               QStringLiteral("150%")});
    AdrockComboBox1->setGeometry(6, 21, 126, 22);

    Panel1 = new ui::Panel(this, QStringLiteral("Panel1"));
    Panel1->resize(width(), 15);
    ui::setAlign(Panel1, ui::Align::Bottom);
    L_Status = new QLabel(QStringLiteral("..."), Panel1);
    L_Status->setObjectName(QStringLiteral("L_Status"));
    L_Status->setFont(ui::msSansSerif(8, true));
    QPalette statusPalette = L_Status->palette();
    statusPalette.setColor(QPalette::WindowText, Qt::black);
    L_Status->setPalette(statusPalette);
    L_Status->setGeometry(4, 0, 900, 15);

    PanelLocalizar = group(ToolBar1, QStringLiteral("PanelLocalizar"), QSize(330, 49), LabelLocalizar,
                           QStringLiteral("Localizar (Ctrl+F)"), QStringLiteral("LabelLocalizar"));
    ToolBar1->addControl(PanelLocalizar);
    EditLocalizar = new QLineEdit(PanelLocalizar);
    EditLocalizar->setObjectName(QStringLiteral("EditLocalizar"));
    EditLocalizar->setToolTip(QStringLiteral("Texto a localizar em todas as páginas (Enter: próxima ocorrência)"));
    EditLocalizar->setPlaceholderText(QStringLiteral("Documento, produto..."));
    EditLocalizar->setClearButtonEnabled(true);
    EditLocalizar->setGeometry(6, 21, 140, 23);
    B_OcorrenciaAnterior = new PagingButton(PanelLocalizar, QStringLiteral("B_OcorrenciaAnterior"), Arrow::Prior,
                                            QStringLiteral("Ocorrência anterior (Shift+F3)"));
    B_OcorrenciaAnterior->move(149, 20);
    B_ProximaOcorrencia = new PagingButton(PanelLocalizar, QStringLiteral("B_ProximaOcorrencia"), Arrow::Next,
                                           QStringLiteral("Próxima ocorrência (F3)"));
    B_ProximaOcorrencia->move(174, 20);
    CB_PalavraInteira = new QCheckBox(QStringLiteral("Palavra &inteira"), PanelLocalizar);
    CB_PalavraInteira->setObjectName(QStringLiteral("CB_PalavraInteira"));
    CB_PalavraInteira->setToolTip(
        QStringLiteral("Marcado: um código ou número de documento só é achado inteiro (14900 não acha 149003).\n"
                       "Desmarcado: acha o texto também dentro de palavras."));
    CB_PalavraInteira->setChecked(true);
    CB_PalavraInteira->setFocusPolicy(Qt::TabFocus);
    // Starts 12 pixels to the right of the title, whose width depends on the font.
    CB_PalavraInteira->setGeometry(LabelLocalizar->geometry().right() + 12, 2, 120, 17);
    L_Ocorrencias = new QLabel(PanelLocalizar);
    L_Ocorrencias->setObjectName(QStringLiteral("L_Ocorrencias"));
    L_Ocorrencias->setGeometry(203, 18, 124, 28);
    L_Ocorrencias->setWordWrap(true);

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);
    ui::setAlign(Splitter1, ui::Align::Client);
    PainelLateral = new QTabWidget(Splitter1);
    PainelLateral->setObjectName(QStringLiteral("PainelLateral"));

    ppViewer1 = new report::Viewer(Splitter1);
    ppViewer1->setObjectName(QStringLiteral("ppViewer1"));
    // The viewer does not take the focus, so the keyboard stays with the page field, and
    // NumEdit1KeyDown does the scrolling.
    ppViewer1->setFocusPolicy(Qt::NoFocus);
    ppViewer1->setBackgroundColor(palette().color(QPalette::Dark));
    ppViewer1->setPageColor(palette().color(QPalette::Base));
    ppViewer1->setDeadSpace(30);
    ppViewer1->setZoomPercentage(100);
    ppViewer1->setZoomSetting(report::Viewer::ZoomSetting::PageWidth);

    Estrutura = new report::OutlinePane(ppViewer1, PainelLateral);
    Miniaturas = new report::ThumbnailPane(ppViewer1, PainelLateral);
    PainelLateral->addTab(Estrutura, QStringLiteral("&Estrutura"));
    PainelLateral->addTab(Miniaturas, QStringLiteral("&Miniaturas"));
    PainelLateral->setMinimumWidth(120);
    // The side pane is index 0 and the viewer index 1; the stretch factors below rely on this
    // order and give extra width to the viewer.
    Splitter1->addWidget(PainelLateral);
    Splitter1->addWidget(ppViewer1);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    // The side pane keeps the width the user gave it, from one preview to the next.
    Splitter1->setSizes({larguraPainel(), 979 - larguraPainel()});
    // While the pane is hidden its width is not stored, so the remembered value remains one that
    // the user saw.
    connect(Splitter1, &QSplitter::splitterMoved, this, [this] {
        if (PainelLateral->isVisible())
            larguraPainel() = PainelLateral->width();
    });

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Imprime1 = menuItem(this, PopupMenu1, QStringLiteral("Imprime1"), QStringLiteral("Imprime"),
                        QKeySequence(Qt::CTRL | Qt::Key_P));
    N1 = menuItem(this, PopupMenu1, QStringLiteral("N1"), QStringLiteral("-"));
    Irparapgina1 = menuItem(this, PopupMenu1, QStringLiteral("Irparapgina1"), QStringLiteral("Ir para página ..."),
                            QKeySequence(Qt::CTRL | Qt::Key_G));
    Zoom1 = menuItem(this, PopupMenu1, QStringLiteral("Zoom1"), QStringLiteral("Zoom"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    N3 = menuItem(this, PopupMenu1, QStringLiteral("N3"), QStringLiteral("-"));
    // Esc closes the window through this item, except in the find field, where eventFilter keeps
    // the key for the search.
    Sair1 = menuItem(this, PopupMenu1, QStringLiteral("Sair1"), QStringLiteral("Sair"), QKeySequence(Qt::Key_Escape));
    Localizar1 = windowAction(this, QStringLiteral("Localizar1"), QStringLiteral("Localizar"),
                              QKeySequence(Qt::CTRL | Qt::Key_F));
    ProximaOcorrencia1 = windowAction(this, QStringLiteral("ProximaOcorrencia1"), QStringLiteral("Próxima ocorrência"),
                                      QKeySequence(Qt::Key_F3));
    OcorrenciaAnterior1 = windowAction(this, QStringLiteral("OcorrenciaAnterior1"),
                                       QStringLiteral("Ocorrência anterior"), QKeySequence(Qt::SHIFT | Qt::Key_F3));
    MostrarPainel1 = windowAction(this, QStringLiteral("MostrarPainel1"), QStringLiteral("Estrutura e miniaturas"),
                                  QKeySequence(Qt::Key_F6));
    // Starts checked to match the visible pane; F6 then toggles the action, and its toggled signal
    // shows or hides the pane.
    MostrarPainel1->setCheckable(true);
    MostrarPainel1->setChecked(true);

    OnShow = [this](QObject *s) { FormShow(s); };
    NumEdit1->OnEnter = [this](QObject *s) { NumEdit1Enter(s); };
    NumEdit1->OnExit = [this](QObject *s) { NumEdit1Exit(s); };
    NumEdit1->OnKeyDown = [this](QObject *s, int &key, Qt::KeyboardModifiers shift) { NumEdit1KeyDown(s, key, shift); };
    SpeedButton3->OnClick = [this](QObject *s) { SpeedButton3Click(s); };
    SpeedButton4->OnClick = [this](QObject *s) { SpeedButton4Click(s); };
    SpeedButton5->OnClick = [this](QObject *s) { SpeedButton5Click(s); };
    SpeedButton6->OnClick = [this](QObject *s) { SpeedButton6Click(s); };
    B_Imprime->OnClick = [this](QObject *s) { B_ImprimeClick(s); };
    B_Sair->OnClick = [this](QObject *s) { B_SairClick(s); };
    B_Cancelar->OnClick = [this](QObject *s) { B_CancelarClick(s); };
    ui::connect(ppViewer1, &report::Viewer::pageChanged, this, [this] { ppViewer1PageChange(ppViewer1); });
    ui::connect(ppViewer1, &report::Viewer::statusChanged, this, [this] { ppViewer1StatusChange(ppViewer1); });
    // activated is sent for a choice by the user, not for setCurrentIndex, so selecting an item in
    // code does not change the zoom.
    ui::connect(AdrockComboBox1, &QComboBox::activated, this, [this] { AdrockComboBox1Change(AdrockComboBox1); });
    ui::connect(Imprime1, &QAction::triggered, this, [this] { Imprime1Click(Imprime1); });
    ui::connect(Irparapgina1, &QAction::triggered, this, [this] { Irparapgina1Click(Irparapgina1); });
    ui::connect(Zoom1, &QAction::triggered, this, [this] { Zoom1Click(Zoom1); });
    ui::connect(Sair1, &QAction::triggered, this, [this] { Sair1Click(Sair1); });

    ui::connect(EditLocalizar, &QLineEdit::returnPressed, this, [this] { EditLocalizarReturn(EditLocalizar); });
    B_ProximaOcorrencia->OnClick = [this](QObject *s) { B_ProximaOcorrenciaClick(s); };
    B_OcorrenciaAnterior->OnClick = [this](QObject *s) { B_OcorrenciaAnteriorClick(s); };
    ui::connect(ppViewer1, &report::Viewer::searchChanged, this, [this] { ppViewer1SearchChange(ppViewer1); });
    ui::connect(Localizar1, &QAction::triggered, this, [this] {
        EditLocalizar->setFocus(Qt::ShortcutFocusReason);
        EditLocalizar->selectAll();
    });
    ui::connect(ProximaOcorrencia1, &QAction::triggered, this, [this] { B_ProximaOcorrenciaClick(ProximaOcorrencia1); });
    ui::connect(OcorrenciaAnterior1, &QAction::triggered, this,
                [this] { B_OcorrenciaAnteriorClick(OcorrenciaAnterior1); });
    ui::connect(MostrarPainel1, &QAction::toggled, this, [this](bool on) { PainelLateral->setVisible(on); });

    // The menu's shortcuts come before the keys the focused control would keep for itself
    // (Ctrl+Z is the edit's undo).
    NumEdit1->installEventFilter(this);
    AdrockComboBox1->installEventFilter(this);
    EditLocalizar->installEventFilter(this);
    // Without an active search the new setting just waits for the next Enter.
    ui::connect(CB_PalavraInteira, &QCheckBox::toggled, this, [this] {
        if (!EditLocalizar->text().isEmpty() && !ppViewer1->searchText().isEmpty())
            EditLocalizarReturn(CB_PalavraInteira);   // the same text, searched the new way
    });
    // Refits the font on typing as well as on page changes, since both alter the text.
    ui::connect(NumEdit1, &QLineEdit::textChanged, this, [this] { ajustaCampoPagina(); });
}

TF_Preview::~TF_Preview()
{
    // The global may already point to a newer preview window, which must not be cleared here.
    if (F_Preview == this)
        F_Preview = nullptr;
}

void TF_Preview::Execute(report::Report *Report)
{
    // The report is set before the window is shown, because showing it puts the focus in the page
    // field and so starts the generation. showModal returns when the window closes.
    ppViewer1->setReport(Report);
    showModal();
}

void TF_Preview::FormShow(QObject *)
{
    // Executed means that the pages exist, Tentado that a generation was tried. Clearing both lets
    // the first focus of this showing generate the pages.
    Executed = false;
    Tentado = false;
    const QSignalBlocker quiet(AdrockComboBox1);
    AdrockComboBox1->setCurrentIndex(0);
}

// Generates the pages the first time the page field is entered. Tentado is set before the attempt,
// so activating the window again does not repeat a failed one; Executed becomes true on success
// alone, so entering the field by mouse or Tab tries again after a failure.
void TF_Preview::NumEdit1Enter(QObject *)
{
    // Events are handled while generate runs, so this method can be entered again; Gerando stops a
    // nested generation.
    if (Executed || Gerando)
        return;
    Tentado = true;
    bool cancelado = false;
    {
        Gerando = true;
        // Drops a close request left over from earlier work. The button and closeEvent can set it
        // again during the generation.
        FecharAoParar = false;
        mostraGeracao(true);
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
        // Runs on every way out of the block, exceptions included, so the cursor, the flag and the
        // buttons are not left in their working state.
        const auto fim = qScopeGuard([this] {
            QGuiApplication::restoreOverrideCursor();
            Gerando = false;
            mostraGeracao(false);
        });
        try {
            ppViewer1->generate();
            Executed = true;
        } catch (const db::Cancelled &) {
            cancelado = true;   // the user's own choice: no message
        } catch (...) {
            // The viewer keeps no pages of a failed generation: the window stays empty and
            // says so; the failure goes to the error window once.
            L_Status->setText(QStringLiteral("Não foi possível gerar as páginas do relatório."));
            if (FecharAoParar)
                close();
            throw;
        }
    }
    // The scope guard has already reset Gerando here. The order matters, because closeEvent
    // refuses to close while the flag is set.
    if (cancelado || FecharAoParar)
        close();
}

void TF_Preview::mostraGeracao(bool gerando)
{
    // Serves printing as well as generation. Disabling Imprime1 also turns off Ctrl+P, which would
    // otherwise reach the print command past the disabled button.
    B_Cancelar->setVisible(gerando);
    B_Imprime->setEnabled(!gerando);
    Imprime1->setEnabled(!gerando);
}

void TF_Preview::B_CancelarClick(QObject *)
{
    if (!Gerando && !Imprimindo)
        return;
    // Without its pages the window has nothing to show: it closes; a cancelled print
    // leaves it as it was.
    if (Gerando)
        FecharAoParar = true;
    // This is just a request: the work goes on until db::Cancelled is thrown and caught in
    // NumEdit1Enter or B_ImprimeClick.
    db::CancellableWork::requestCancel();
}

void TF_Preview::closeEvent(QCloseEvent *event)
{
    // Closing during a print sets FecharAoParar too, unlike the cancel button, so here the window
    // does close once the print has stopped.
    if (Gerando || Imprimindo) {
        // The work stops at its next pause; the window closes then.
        FecharAoParar = true;
        db::CancellableWork::requestCancel();
        event->ignore();
        return;
    }
    ui::Form::closeEvent(event);
}

void TF_Preview::NumEdit1Exit(QObject *)
{
    // An empty field reads as 0 and is passed on as such; this method does no range check.
    ppViewer1->gotoPage(pageNumberOf(NumEdit1->Value()));
}

// Lets the page field drive the viewer, which cannot have the focus itself. Key is left unchanged,
// so the press still goes on to the field afterwards. Scroll positions need no bounds checks,
// since a scroll bar limits setValue to its own range.
void TF_Preview::NumEdit1KeyDown(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift)
{
    QScrollBar *vertical = ppViewer1->verticalScrollBar();
    QScrollBar *horizontal = ppViewer1->horizontalScrollBar();
    // The scroll bar's maximum is already its range less the visible height: the bottom.
    const int bottom = vertical->maximum();
    // The keypad modifier is masked out, so Ctrl+Home and Ctrl+End work from the numeric keypad
    // too.
    const bool onlyCtrl = (Shift & ~Qt::KeypadModifier) == Qt::ControlModifier;
    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        NumEdit1Exit(Sender);
        break;
    case Qt::Key_PageUp:
        // At the top of a page, Page Up turns to the page before and shows its bottom. The maximum
        // is read again after priorPage, because the new page may have another scroll range.
        if (vertical->value() == 0) {
            ppViewer1->priorPage();
            vertical->setValue(vertical->maximum());
        } else {
            vertical->setValue(vertical->value() - 10 * vertical->singleStep());
        }
        break;
    case Qt::Key_PageDown:
        // With a maximum of 1000, a step of 20 and the bar at 950, one press stops at 1000 and the
        // next turns the page. A page that fits the window has a maximum of 0, so there each press
        // turns the page.
        if (vertical->value() == bottom) {
            ppViewer1->nextPage();
            vertical->setValue(0);
        } else {
            vertical->setValue(vertical->value() + 10 * vertical->singleStep());
        }
        break;
    case Qt::Key_End:
        // Ctrl+End goes to the last page, while End alone, or with another modifier, goes to the
        // bottom of the current page. Home mirrors this.
        if (onlyCtrl)
            ppViewer1->lastPage();
        else
            vertical->setValue(bottom);
        break;
    case Qt::Key_Home:
        if (onlyCtrl)
            ppViewer1->firstPage();
        else
            vertical->setValue(0);
        break;
    case Qt::Key_Up:
        vertical->setValue(vertical->value() - vertical->singleStep());
        break;
    case Qt::Key_Down:
        vertical->setValue(vertical->value() + vertical->singleStep());
        break;
    case Qt::Key_Left:
        horizontal->setValue(horizontal->value() - horizontal->singleStep());
        break;
    case Qt::Key_Right:
        horizontal->setValue(horizontal->value() + horizontal->singleStep());
        break;
    default:
        break;
    }
}

void TF_Preview::SpeedButton3Click(QObject *)
{
    ppViewer1->firstPage();
}

void TF_Preview::SpeedButton4Click(QObject *)
{
    ppViewer1->priorPage();
}

void TF_Preview::SpeedButton5Click(QObject *)
{
    ppViewer1->nextPage();
}

void TF_Preview::SpeedButton6Click(QObject *)
{
    ppViewer1->lastPage();
}

void TF_Preview::ppViewer1PageChange(QObject *)
{
    // The viewer is the source of the page number: paging by button, key or search comes back to
    // the field through this signal.
    NumEdit1->setValue(ppViewer1->absolutePageNo());
    ajustaCampoPagina();
}

void TF_Preview::ajustaCampoPagina()
{
    // Starts from 10 points each time, so the font grows back when the number gets shorter. It
    // shrinks a point at a time until the text fits, but not below 6.
    QFont font = ui::msSansSerif(10, true);
    const int room = NumEdit1->contentsRect().width() - 6;
    while (font.pointSize() > 6 && QFontMetrics(font).horizontalAdvance(NumEdit1->text()) > room)
        font.setPointSize(font.pointSize() - 1);
    // The font is set just when it differs, sparing the field a needless update on each keystroke.
    if (font != NumEdit1->font())
        NumEdit1->setFont(font);
}

void TF_Preview::ppViewer1StatusChange(QObject *)
{
    L_Status->setText(ppViewer1->statusText());
    L_Status->update();   // painted at the next pause of a generation
}

void TF_Preview::AdrockComboBox1Change(QObject *)
{
    using Zoom = report::Viewer::ZoomSetting;
    // "Tamanho Normal" and "100%" both set 100 percent; the first two items set a mode that
    // follows the window size instead of a fixed percentage.
    const QString text = AdrockComboBox1->currentText();
    if (text == QStringLiteral("Largura da Página"))
        ppViewer1->setZoomSetting(Zoom::PageWidth);
    else if (text == QStringLiteral("Página Inteira"))
        ppViewer1->setZoomSetting(Zoom::WholePage);
    else if (text == QStringLiteral("Tamanho Normal"))
        ppViewer1->setZoomPercentage(100);
    else if (text == QStringLiteral("10%"))
        ppViewer1->setZoomPercentage(10);
    else if (text == QStringLiteral("25%"))
        ppViewer1->setZoomPercentage(25);
    else if (text == QStringLiteral("50%"))
        ppViewer1->setZoomPercentage(50);
    else if (text == QStringLiteral("75%"))
        ppViewer1->setZoomPercentage(75);
    else if (text == QStringLiteral("100%"))
        ppViewer1->setZoomPercentage(100);
    else if (text == QStringLiteral("150%"))
        ppViewer1->setZoomPercentage(150);
    // Returns the focus to the page field so that the arrow and page keys scroll the report again,
    // not the list of zooms.
    NumEdit1->setFocus(Qt::OtherFocusReason);
}

void TF_Preview::B_ImprimeClick(QObject *)
{
    // Events are handled during the print, so a second click could arrive before the first one has
    // returned.
    if (Gerando || Imprimindo)
        return;
    {
        Imprimindo = true;
        FecharAoParar = false;
        mostraGeracao(true);
        // Declared before the work object and the progress guard, so it is undone last: the
        // progress callback goes first, then the work object, and then the buttons return to
        // normal.
        const auto fim = qScopeGuard([this] {
            Imprimindo = false;
            mostraGeracao(false);
        });
        // The window answers between the printed pages; "Cancelar" stops the print. The
        // status line tells the page being printed.
        db::CancellableWork work;
        // The report may be null, so the callback is set and removed under the same test.
        report::Report *relatorio = ppViewer1->report();
        if (relatorio)
            relatorio->pagePrinted = [this](int n) {
                L_Status->setText(QStringLiteral("Imprimindo: página %1...").arg(report::pageNumberText(n)));
            };
        // The callback captures this window, and the report may outlive it, so it must be removed
        // on every way out. The viewer's own status text then replaces the printing message.
        const auto semProgresso = qScopeGuard([this, relatorio] {
            if (relatorio)
                relatorio->pagePrinted = nullptr;
            L_Status->setText(ppViewer1->statusText());
        });
        // A failure other than a cancel leaves the method as an exception. The guards still
        // restore the state, but the pending close below is skipped.
        try {
            ppViewer1->print();
        } catch (const db::Cancelled &) {
            // the user's own choice: no message
        }
    }
    // True here when the user closed the window during the print; the cancel button alone leaves
    // it false, and the preview stays open.
    if (FecharAoParar)
        close();
}

void TF_Preview::B_SairClick(QObject *)
{
    close();
}

void TF_Preview::Imprime1Click(QObject *)
{
    // Goes through the button, so the menu item and its shortcut share the button's handler.
    B_Imprime->Click();
}

void TF_Preview::Sair1Click(QObject *)
{
    B_Sair->Click();
}

void TF_Preview::Irparapgina1Click(QObject *)
{
    // The field selects its whole text on getting the focus, so a typed number replaces the page
    // shown; Enter then goes there.
    NumEdit1->setFocus(Qt::OtherFocusReason);
}

void TF_Preview::Zoom1Click(QObject *)
{
    AdrockComboBox1->setFocus(Qt::OtherFocusReason);
}

// Starts a search, or steps through the present one when nothing has changed. Enter moves to the
// next hit and Shift+Enter to the previous one; an empty field clears the search.
void TF_Preview::EditLocalizarReturn(QObject *Sender)
{
    const QString text = EditLocalizar->text();
    if (text.isEmpty()) {
        ppViewer1->clearSearch();
        return;
    }
    const report::SearchMatch match =
        CB_PalavraInteira->isChecked() ? report::SearchMatch::WholeWords : report::SearchMatch::Anywhere;
    // In this branch the text and the match mode equal the viewer's, so outraBusca is false and
    // the two click handlers step instead of calling back here. The check box is excluded because
    // toggling it must search again, not step.
    if (text == ppViewer1->searchText() && match == ppViewer1->searchMatch() && ppViewer1->hitCount() > 0 &&
        Sender != CB_PalavraInteira) {
        if (QApplication::keyboardModifiers() & Qt::ShiftModifier)
            B_OcorrenciaAnteriorClick(Sender);
        else
            B_ProximaOcorrenciaClick(Sender);
        return;
    }
    // The wait cursor lasts until this method returns, which covers the whole of find.
    ui::WaitCursor wait;
    ppViewer1->find(text, match);
}

// Whether the find field and the check box ask for another search than the one shown.
static bool outraBusca(const TF_Preview &w)
{
    const report::SearchMatch match =
        w.CB_PalavraInteira->isChecked() ? report::SearchMatch::WholeWords : report::SearchMatch::Anywhere;
    // Compares with what the viewer last searched for, so an edited text or a toggled check box
    // counts as a new search even before Enter is pressed.
    return w.EditLocalizar->text() != w.ppViewer1->searchText() || match != w.ppViewer1->searchMatch();
}

void TF_Preview::B_ProximaOcorrenciaClick(QObject *Sender)
{
    // After the text has been edited, F3 or the button starts the new search instead of stepping
    // through hits of the old one.
    if (outraBusca(*this))
        EditLocalizarReturn(Sender);
    else
        ppViewer1->findNext();
}

void TF_Preview::B_OcorrenciaAnteriorClick(QObject *Sender)
{
    // A changed text starts a new search here too; the backward direction applies from the next
    // press.
    if (outraBusca(*this))
        EditLocalizarReturn(Sender);
    else
        ppViewer1->findPrevious();
}

void TF_Preview::ppViewer1SearchChange(QObject *)
{
    // The branches are ordered so that hitPage is asked for the current hit only when there is
    // one. An empty search text clears the label, which keeps "no search" apart from "nothing
    // found".
    const int total = ppViewer1->hitCount();
    if (ppViewer1->searchText().isEmpty())
        L_Ocorrencias->clear();
    else if (total == 0)
        L_Ocorrencias->setText(QStringLiteral("Nenhuma ocorrência"));
    else
        L_Ocorrencias->setText(QStringLiteral("%1 de %2\nPágina %3")
                                   .arg(report::pageNumberText(ppViewer1->currentHit()), report::pageNumberText(total),
                                        report::pageNumberText(ppViewer1->hitPage(ppViewer1->currentHit()))));
}

bool TF_Preview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == EditLocalizar && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape &&
        static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
        // Esc in the find field leaves the search, not the window: a text is cleared, an
        // empty field gives the focus back to the page field.
        if (!EditLocalizar->text().isEmpty()) {
            EditLocalizar->clear();
            ppViewer1->clearSearch();
        } else {
            NumEdit1->setFocus(Qt::ShortcutFocusReason);
        }
        // The key press is consumed, so the field does not handle the same Esc again.
        return true;
    }
    // Qt sends this event before it triggers a shortcut; accepting it claims the key for the
    // focused control, which then receives an ordinary key press. Esc in the find field takes that
    // route to the branch above instead of closing the window through Sair1.
    if (event->type() == QEvent::ShortcutOverride) {
        const QKeySequence pressed(static_cast<QKeyEvent *>(event)->keyCombination());
        if (watched == EditLocalizar && pressed == QKeySequence(Qt::Key_Escape)) {
            event->accept();   // the field's own: see the key press above
            return true;
        }
        // Returning true hides the event from the edit, which could otherwise accept Ctrl+Z for
        // its undo and keep Zoom1 from firing.
        for (const QAction *item : {Imprime1, Irparapgina1, Zoom1, Sair1})
            if (item->shortcut() == pressed)
                return true;   // not accepted: the shortcut goes to the menu item
    } else if (watched == NumEdit1 && event->type() == QEvent::FocusIn &&
               static_cast<QFocusEvent *>(event)->reason() == Qt::ActiveWindowFocusReason && !Tentado) {
        // The page field takes the focus as the window opens: that is entering it.
        ui::guard(NumEdit1, [this] { NumEdit1Enter(NumEdit1); });
    }
    // The focus-in case above is not consumed: TNumEdit does not raise OnEnter when a window is
    // activated, so the handler is called from here, and the event then continues on its way.
    return ui::Form::eventFilter(watched, event);
}

void TF_Preview::contextMenuEvent(QContextMenuEvent *event)
{
    PopupMenu1->exec(event->globalPos());
}

void installPreviewHook()
{
    // Registers the function that the print form calls to show a preview; until this has run, the
    // form has no hook from this window.
    TF_Print_Form5::setPreviewHook([](report::Report *Report) {
        ui::Application *application = ui::Application::instance();
        TF_Preview *window = application ? application->createForm<TF_Preview>() : ui::makeForm<TF_Preview>();
        F_Preview = window;
        // The local pointer is captured instead of F_Preview, which can change while the window is
        // open. The release also happens when Execute throws, for instance after a failed
        // generation.
        const auto release = qScopeGuard([window] { window->release(); });
        window->Execute(Report);
    });
}
