/*
 * Turns exceptions into a modal message window or, for messages holding the accounting marker,
 * into a report run. Translate queues the raw text, processaPendentes picks the next message that
 * may go ahead, and processa sends it either to the report or to exibe, which gets the database's
 * wording and shows it. Modal windows keep events running, so Translate can be entered again while
 * an earlier call is still at work; the queue and the two flags m_exibindo and m_inconsistencia
 * keep such calls from overlapping.
 */
#include "U_Erro.h"

#include "ErroArtwork.h"
#include "U_ProcessarContabilizacaoInconsistencia.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <algorithm>
#include <data/EngineSql.h>
#include <platform/db/Error.h>
#include <platform/db/Query.h>
#include <platform/ui/Application.h>
#include <platform/ui/Fonts.h>
#include <platform/ui/Guard.h>
#include <platform/ui/SpeedButton.h>

TF_Erro *F_Erro = nullptr;

namespace {

const QString kAlias = QStringLiteral("Data_Base");
const QColor kNavy(0, 0, 128);
const QSize kClientSize(479, 208);

// Two spellings of the same call, from which linesFor picks by alias. Both take the message as
// parameter 1 and name the result mensagem, so MensagemErroTraduzida can bind and read either one
// alike.
const data::EngineSql &sqlMensagemErro()
{
    static const data::EngineSql sql{
        {QStringLiteral("select talvo_pkg_erro_mensagem_erro(:1) mensagem from dual")},
        {QStringLiteral("select talvo.pkg_erro_mensagem_erro(:1) mensagem from dual")},
    };
    return sql;
}

// For a database error its own message() is taken instead of what(); the text of other exceptions
// is read as UTF-8. The pointer form of dynamic_cast yields null on a mismatch, so the test itself
// cannot throw.
QString messageOf(const std::exception &e)
{
    if (const auto *dbError = dynamic_cast<const db::Error *>(&e))
        return dbError->message();
    return QString::fromUtf8(e.what());
}

} // namespace

// Failures of the query are passed on to the caller; exibe catches them and falls back to the raw
// text.
QString MensagemErroTraduzida(const QString &mensagem)
{
    db::Query q(kAlias);
    q.setSql(sqlMensagemErro().linesFor(kAlias));
    q.paramByName(QStringLiteral("1")).setAsString(mensagem);
    q.open();
    return q.fieldByName(QStringLiteral("mensagem")).asString();
}

TF_Erro::TF_Erro(QWidget *parent) : ui::Form(parent)
{
    setObjectName(QStringLiteral("F_Erro"));
    // Must come before the artwork is drawn: the window has no system title bar, and
    // fundoJanelaErro paints windowTitle() into the picture.
    setWindowTitle(QStringLiteral("Mensagem"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(kClientSize);
    setPosition(Position::ScreenCenter);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    // Created first so that the later children, its siblings, are stacked above it. Mouse events
    // pass through it to the window.
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, kClientSize.width(), kClientSize.height());
    Image1->setPixmap(errors::fundoJanelaErro(kClientSize, windowTitle()));
    Image1->setAttribute(Qt::WA_TransparentForMouseEvents);

    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(20, 50, 40, 40);
    Image2->setPixmap(errors::iconeErro(40));
    Image2->setAttribute(Qt::WA_TranslucentBackground);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(76, 44, 386, 112);
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setFont(ui::msSansSerif(9));
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QPalette memoPal = Memo1->palette();
    memoPal.setColor(QPalette::Text, kNavy);
    memoPal.setColor(QPalette::Base, Qt::white);
    Memo1->setPalette(memoPal);

    SpeedButton1 = new ui::SpeedButton(this, QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("&OK"));
    SpeedButton1->setFont(ui::msSansSerif(9, true));
    QPalette buttonPal = SpeedButton1->palette();
    buttonPal.setColor(QPalette::ButtonText, kNavy);
    SpeedButton1->setPalette(buttonPal);
    SpeedButton1->setCursor(Qt::PointingHandCursor);
    // Placed from the bottom right corner: x = 479 - 16 - 80 = 383 and y = 208 - 8 - 28 = 172.
    SpeedButton1->setGeometry(kClientSize.width() - 16 - 80, kClientSize.height() - 8 - 28, 80, 28);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Copiarinformaestcnicas1 = PopupMenu1->addAction(QStringLiteral("Copiar informações técnicas"));
    Copiarinformaestcnicas1->setObjectName(QStringLiteral("Copiarinformaestcnicas1"));
    Fechar1 = PopupMenu1->addAction(QStringLiteral("Fechar"));
    Fechar1->setObjectName(QStringLiteral("Fechar1"));
    // Enter, from the main keyboard or the keypad, while the memo has the focus.
    Fechar1->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    Fechar1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The shortcut context covers the widget that holds the action and its children, so the memo
    // must hold the action itself; membership of the popup menu alone would not make Enter work
    // there.
    Memo1->addAction(Fechar1);
    // Replaces the editor's standard context menu. For a scroll area such as this one the signal
    // gives the position in viewport coordinates, hence the mapping through viewport().
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(Memo1, &QWidget::customContextMenuRequested, this,
                     [this](const QPoint &pos) { PopupMenu1->popup(Memo1->viewport()->mapToGlobal(pos)); });

    SpeedButton1->OnClick = [this](QObject *s) { SpeedButton1Click(s); };
    ui::connect(Fechar1, &QAction::triggered, this, [this] { SpeedButton1Click(Fechar1); });
    ui::connect(Copiarinformaestcnicas1, &QAction::triggered, this,
                [this] { Copiarinformaestcnicas1Click(Copiarinformaestcnicas1); });
    // Focus in the memo is what makes the Enter shortcut of Fechar1 work as soon as the window
    // appears.
    OnShow = [this](QObject *) { Memo1->setFocus(); };
}

TF_Erro::~TF_Erro()
{
    if (F_Erro == this)
        F_Erro = nullptr;
}

// Shared by the button and Fechar1. Ending the dialog lets showModal return in exibe, after which
// processaPendentes goes on with the queue.
void TF_Erro::SpeedButton1Click(QObject *)
{
    done(QDialog::Accepted);
}

QStringList TF_Erro::informacoesTecnicas() const
{
    // Joined with line breaks by the copy action. The messages may contain breaks of their own, so
    // the clipboard can hold more than five lines.
    return {QStringLiteral("****** Mensagem Exibida ******"), Memo1->toPlainText(), QString(),
            QStringLiteral("****** Mensagem Técnica ******"), sMensagemTecnica};
}

void TF_Erro::Copiarinformaestcnicas1Click(QObject *)
{
    QGuiApplication::clipboard()->setText(informacoesTecnicas().join(QLatin1Char('\n')));
}

// The text is copied into the queue, so a waiting message does not depend on the lifetime of E. An
// exception leaving a noexcept function would end the program, so whatever escapes the processing
// goes to the default error display.
void TF_Erro::Translate(QObject *, const std::exception &E) noexcept
{
    try {
        m_pendentes.append(messageOf(E));
        processaPendentes();
    } catch (...) {
        ui::Application::showDefaultError(ui::errorMessage(std::current_exception()));
    }
}

// Works through the waiting errors while nothing stands in their way: none while this
// window is on screen (the outer call goes on once it is closed), and no second
// inconsistency report while one runs.
void TF_Erro::processaPendentes()
{
    // If B and C arrive while A is on screen, the nested calls only queue them and return; once A
    // is closed, the outer loop shows B, then C. While the report runs, a marked message is
    // skipped but an unmarked one behind it is taken at once.
    while (!m_exibindo) {
        const auto next = std::find_if(m_pendentes.begin(), m_pendentes.end(), [this](const QString &message) {
            return !(m_inconsistencia && message.contains(kMarcadorContabilizacao, Qt::CaseSensitive));
        });
        if (next == m_pendentes.end())
            return;
        // Copied before erase invalidates the iterator, and removed before processing so that a
        // nested call cannot pick the same message again.
        const QString message = *next;
        m_pendentes.erase(next);
        processa(message);
    }
}

void TF_Erro::processa(const QString &message)
{
    if (!message.contains(kMarcadorContabilizacao, Qt::CaseSensitive)) {
        exibe(message);
        return;
    }
    // The posting error itself is never shown; a failure of the report is.
    QString falha;
    {
        // The guard lowers the flag at the end of this inner block, so the report counts as
        // finished before its failure is shown.
        m_inconsistencia = true;
        const auto fim = qScopeGuard([this] { m_inconsistencia = false; });
        try {
            ProcessarContabilizacaoInconsistencia();
        } catch (...) {
            falha = ui::errorMessage(std::current_exception());
        }
    }
    // Goes straight to exibe and not through processa, so a failure text that itself holds the
    // marker cannot start the report again.
    if (!falha.isNull())
        exibe(falha);
}

void TF_Erro::exibe(const QString &message)
{
    // Set before the translation is tried, so the raw text is kept whichever way that ends.
    sMensagemTecnica = message;
    QString shown;
    try {
        shown = MensagemErroTraduzida(message);
    } catch (...) {
        // The database could not word it (most often because it is gone): the raw text
        // is shown, and the technical information keeps both.
        shown = message;
        sMensagemTecnica = message + QStringLiteral("\n\nA mensagem não pôde ser traduzida pelo banco de dados: ") +
                           ui::errorMessage(std::current_exception());
    }
    Memo1->setPlainText(shown);
    m_exibindo = true;
    // Lowers the flag even if showModal throws; if it stayed up, processaPendentes would never
    // take another message.
    const auto fechada = qScopeGuard([this] { m_exibindo = false; });
    showModal();
}
