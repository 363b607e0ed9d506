#pragma once
// The module's error window: every error that no code of the module catches while the
// user works in a module window ends in Translate, which asks the database for the
// user's wording of the raw message and shows it here. The raw (technical) text stays
// available through the memo's context menu. A message holding "CTB_ONLINE" runs the
// accounting inconsistency report instead.
#include <QStringList>
#include <exception>
#include <platform/ui/Form.h>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;

namespace ui {
class SpeedButton;
}

class TF_Erro : public ui::Form {
    Q_OBJECT
public:
    explicit TF_Erro(QWidget *parent = nullptr);
    ~TF_Erro() override;

    QLabel *Image1;   // background artwork
    QLabel *Image2;   // error icon
    QPlainTextEdit *Memo1;
    ui::SpeedButton *SpeedButton1;
    QMenu *PopupMenu1;
    QAction *Copiarinformaestcnicas1;
    QAction *Fechar1;

    // The application's error handler. Never throws. An error that arrives while this
    // window is on screen waits and is shown after it is closed, in arrival order; so
    // does an accounting posting error that arrives while the inconsistency report runs.
    void Translate(QObject *Sender, const std::exception &E) noexcept;

    void SpeedButton1Click(QObject *Sender);
    void Copiarinformaestcnicas1Click(QObject *Sender);

    // The technical message of the error last shown.
    const QString &mensagemTecnica() const { return sMensagemTecnica; }
    // The five lines that "Copiar informações técnicas" puts on the clipboard.
    QStringList informacoesTecnicas() const;

private:
    void processaPendentes();
    void processa(const QString &message);
    void exibe(const QString &message);

    QString sMensagemTecnica;
    QStringList m_pendentes;    // errors waiting for the window on screen to close
    bool m_exibindo = false;    // the window is on screen
    bool m_inconsistencia = false;   // the accounting inconsistency report runs
};

extern TF_Erro *F_Erro;

// The marker of a failed on-line accounting posting in an error message (case as written).
inline const QString kMarcadorContabilizacao = QStringLiteral("CTB_ONLINE");

// The user's wording of a raw database message (talvo.pkg_erro.mensagem_erro), the raw
// message reaching the database only as a bound value; "" for a null answer.
QString MensagemErroTraduzida(const QString &mensagem);
