// The report window base: its layout, the guarded report buttons (one click at a
// time, field checks first, failures leaving the window usable), Enter navigation,
// the print set-up dialog, the preview hook and the translated texts.
#include "support/WindowSuite.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>
#include <framework/C_Print_Form5.h>
#include <framework/NumEdit.h>
#include <platform/db/Error.h>
#include <platform/db/FormatSettings.h>
#include <platform/i18n/Dispatcher.h>
#include <platform/i18n/StandardTexts.h>
#include <platform/i18n/Translation.h>
#include <platform/ui/Application.h>
#include <platform/ui/Guard.h>
#include <platform/ui/MessageRecorder.h>
#include <platform/ui/PrintDialog.h>
#include <platform/ui/ToolBar.h>
#include <memory>
#include <stdexcept>

namespace {

// A report window as descendants build it: filter fields and one handler for both
// report buttons, which tells them apart by the sender.
class SampleReport : public TF_Print_Form5 {
public:
    // Qt's default focus chain follows the order in which widgets are created. enterNavigation
    // expects Enter to lead from Num1 to Edit1 and from Edit1 to Table, so keep the creation order
    // when adding a field.
    SampleReport()
    {
        Num1 = new TNumEdit(this, QStringLiteral("Num1"));
        Num1->setGeometry(100, 50, 80, 21);
        Edit1 = new QLineEdit(this);
        Edit1->setObjectName(QStringLiteral("Edit1"));
        Edit1->setGeometry(100, 80, 120, 21);
        Table = new QTableWidget(2, 3, this);
        Table->setGeometry(230, 50, 240, 70);
        Memo = new QPlainTextEdit(this);
        Memo->setGeometry(100, 130, 200, 50);
        // Only the print button is bound here. A click on B_Visualiza reaches the override below
        // without a binding in this class.
        B_Imprime->OnClick = [this](QObject *s) { B_VisualizaClick(s); };
    }

    // The sender is recorded before the action runs, so an action sees senders.size() == 1 during
    // the first handled click, and the entry stays even when the action throws.
    void B_VisualizaClick(QObject *Sender) override
    {
        TF_Print_Form5::B_VisualizaClick(Sender);
        senders << Sender;
        // Sampled while the handler is still running; the tests expect true here and false from
        // clickInProgress() once the click has returned.
        inProgress = clickInProgress();
        if (action)
            action(Sender);
    }

    TNumEdit *Num1;
    QLineEdit *Edit1;
    QTableWidget *Table;
    QPlainTextEdit *Memo;
    QList<QObject *> senders;
    bool inProgress = false;
    std::function<void(QObject *)> action;
};

// The member order matters: textsOf and the language rows fill this aggregate by position, so a
// new text has to be added at the same place in all of them.
struct Texts {
    QString caption, visualiza, imprime, envia, sair, hintVisualiza, hintImprime, hintEnvia, hintSair, yes, warning;
};

Texts textsOf(TF_Print_Form5 *w)
{
    // The last two values come from the standard texts and not from the window, so one comparison
    // covers both the form's own translations and the shared ones.
    return {w->windowTitle(),      w->B_Visualiza->text(), w->B_Imprime->text(),
            w->B_Envia->text(),    w->B_Sair->text(),      w->B_Visualiza->toolTip(),
            w->B_Imprime->toolTip(), w->B_Envia->toolTip(), w->B_Sair->toolTip(),
            i18n::standardText(i18n::StandardText::Yes), i18n::standardText(i18n::StandardText::Warning)};
}

} // namespace

// QtTest stores column values as QVariant, so Texts has to be a known metatype before addColumn
// and QFETCH can use it. The macro has to stand at global scope, hence after the unnamed
// namespace.
Q_DECLARE_METATYPE(Texts)

class PrintFormTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs initTestCase once at the start and cleanupTestCase once at the end, while init
    // and cleanup surround each test function and, where there is a _data slot, each of its rows.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void layout();
    void baseBindingsDoNothing();
    void oneHandlerServesBothButtons();
    void secondClickWhileRunningIsDropped_data();
    void secondClickWhileRunningIsDropped();
    void fieldCheckFailureStopsTheClick_data();
    void fieldCheckFailureStopsTheClick();
    void failingHandlerLeavesTheWindowUsable();
    void silentAbortInTheHandlerShowsNothing();
    void enterNavigation_data();
    void enterNavigation();
    void sairCloses();
    void configuraShowsThePrintDialogWithPageRange();
    void previewRunsTheHook();
    void previewWithoutHookIsAnError();
    void languageSwitchesAnOpenWindow_data();
    void languageSwitchesAnOpenWindow();
    void windowOpensInTheActiveLanguage();

private:
    void showForm();

    std::unique_ptr<ui::Application> m_app;
    std::unique_ptr<ui::ScopedMessageRecorder> m_messages;
    std::unique_ptr<i18n::Dispatcher> m_dispatcher;
    std::unique_ptr<testsupport::ErrorRecorder> m_errors;
    // Not owned by a smart pointer: init creates a new form and cleanup gives it up through
    // release().
    SampleReport *m_form = nullptr;
};

void PrintFormTest::initTestCase()
{
    m_app = testsupport::startWindowApplication();
    // Created before the first form and kept for the whole run; layout checks that a new form's
    // translator refers to this very object.
    m_dispatcher = std::make_unique<i18n::Dispatcher>(QStringLiteral("siLangDispatcher_Main"));
}

void PrintFormTest::cleanupTestCase()
{
    // Reverse order of creation, so the dispatcher is gone before the application.
    m_dispatcher.reset();
    m_app.reset();
}

void PrintFormTest::init()
{
    // Both recorders are in place before the form exists, so they also cover its creation.
    m_messages = std::make_unique<ui::ScopedMessageRecorder>();
    m_errors = std::make_unique<testsupport::ErrorRecorder>(*m_app);
    m_form = m_app->createForm<SampleReport>();
}

void PrintFormTest::cleanup()
{
    // The form goes first, while the dispatcher and the recorders still exist. QtTest calls
    // cleanup after a failed check too, so the resets below happen even when a test returns early.
    m_form->release();
    // The dispatcher outlives the single test, so a language chosen by one test would otherwise
    // carry over into the next form.
    m_dispatcher->setActiveLanguage(i18n::Dispatcher::Portuguese);
    m_errors.reset();
    // The hook is static and previewRunsTheHook installs a lambda that refers to its local
    // variables; left in place, it would point to variables that no longer exist.
    TF_Print_Form5::setPreviewHook(nullptr);
    m_messages.reset();
}

void PrintFormTest::showForm()
{
    // A failed QVERIFY marks the test as failed but returns only from this helper; the calling
    // test goes on.
    QVERIFY(testsupport::showActive(m_form));
}

// Uses a plain base window, so the values checked are those of the base without the fields
// SampleReport adds.
void PrintFormTest::layout()
{
    auto *w = m_app->createForm<TF_Print_Form5>();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(w->windowTitle(), QStringLiteral("Relatorio"));
    QCOMPARE(w->size(), QSize(481, 199));
    // Equal minimum and maximum sizes mean that the window cannot be resized.
    QCOMPARE(w->minimumSize(), w->maximumSize());
    QVERIFY(w->keyPreview());
    QVERIFY(!(w->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(w->ToolBar1->geometry(), QRect(0, 5, 481, 30));
    struct Expected {
        ui::SpeedButton *button;
        QString caption, hint;
        bool visible;
        int x;
    };
    // Visible buttons are packed from the left at 65 pixels each, giving 0, 65 and 130; hidden
    // ones take up no room. Their x of -1 is a placeholder that the loop does not compare.
    const QList<Expected> expected{
        {w->B_Visualiza, "&Visualiza", QStringLiteral("Exibir o relatório em vídeo"), true, 0},
        {w->B_Imprime, "&Imprime", QStringLiteral("Imprimir o relatório"), true, 65},
        {w->B_Exportar, "E&xportar", "Exportar", false, -1},
        {w->B_Envia, "&Envia", "Enviar E-mail", false, -1},
        {w->B_Sair, "&Sair", "Fechar a janela", true, 130},
    };
    for (const Expected &e : expected) {
        QCOMPARE(e.button->text(), e.caption);
        QCOMPARE(e.button->toolTip(), e.hint);
        QCOMPARE(e.button->isVisible(), e.visible);
        QCOMPARE(e.button->size(), QSize(65, 26));
        if (e.visible)
            QCOMPARE(e.button->x(), e.x);
    }
    // Follows the three visible buttons: 3 * 65 = 195. Showing another button or changing a width
    // moves this value.
    QCOMPARE(w->ToolButton1->x(), 195);
    QVERIFY(w->PrintDialog1->pageRange());
    QCOMPARE(w->siLang_F_Print_Form5->dispatcher(), m_dispatcher.get());
    QVERIFY(!w->clickInProgress());
    w->release();
}

// Without a descendant's handler, both report buttons must leave the window open and produce
// neither an error nor a message box.
void PrintFormTest::baseBindingsDoNothing()
{
    auto *w = m_app->createForm<TF_Print_Form5>();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QTest::mouseClick(w->B_Visualiza, Qt::LeftButton);
    QTest::mouseClick(w->B_Imprime, Qt::LeftButton);
    QVERIFY(w->isVisible());
    QVERIFY(m_errors->messages().isEmpty());
    QCOMPARE((*m_messages)->count(), 0);
    w->release();
}

void PrintFormTest::oneHandlerServesBothButtons()
{
    showForm();
    QTest::mouseClick(m_form->B_Visualiza, Qt::LeftButton);
    QTest::mouseClick(m_form->B_Imprime, Qt::LeftButton);
    // The extra parentheses keep the preprocessor from taking the comma inside the braces as a
    // separator of macro arguments.
    QCOMPARE(m_form->senders, (QList<QObject *>{m_form->B_Visualiza, m_form->B_Imprime}));
    QVERIFY(m_form->inProgress);
    QVERIFY(!m_form->clickInProgress());
}

void PrintFormTest::secondClickWhileRunningIsDropped_data()
{
    QTest::addColumn<bool>("sameButton");
    QTest::newRow("the same button") << true;
    QTest::newRow("the other button") << false;
}

void PrintFormTest::secondClickWhileRunningIsDropped()
{
    QFETCH(bool, sameButton);
    showForm();
    // The second click is sent from inside the first handler, which is the only moment a click is
    // in progress. The size test limits this to the first run: if the nested click were let
    // through, it would add a second sender and stop there instead of nesting further.
    m_form->action = [&](QObject *) {
        if (m_form->senders.size() == 1)
            QTest::mouseClick(sameButton ? m_form->B_Visualiza : m_form->B_Imprime, Qt::LeftButton);
    };
    QTest::mouseClick(m_form->B_Visualiza, Qt::LeftButton);
    // One entry shows that the nested click was dropped and not queued; had it run, there would be
    // two.
    QCOMPARE(m_form->senders.size(), 1);
    QVERIFY(m_errors->messages().isEmpty());
    QCOMPARE((*m_messages)->count(), 0);
    QVERIFY(!m_form->clickInProgress());
    QTest::mouseClick(m_form->B_Imprime, Qt::LeftButton);   // afterwards a click runs again
    QCOMPARE(m_form->senders.size(), 2);
}

void PrintFormTest::fieldCheckFailureStopsTheClick_data()
{
    QTest::addColumn<bool>("numericField");
    QTest::newRow("numeric field exit handler") << true;
    QTest::newRow("edit's editing-finished handler") << false;
}

void PrintFormTest::fieldCheckFailureStopsTheClick()
{
    QFETCH(bool, numericField);
    bool valid = false;
    // Both kinds of field share this check. It reads valid by reference, so the test can switch
    // from failing to passing without binding the handler again.
    const auto check = [&] {
        if (!valid)
            throw db::Error(QStringLiteral("Almoxarifado não pertence à Empresa!"));
    };
    QWidget *field = nullptr;
    if (numericField) {
        // The two rows differ only in how the check is attached: through the numeric field's
        // OnExit, or through the line edit's editingFinished signal, which Qt also emits when the
        // edit loses the focus.
        m_form->Num1->OnExit = [&](QObject *) { check(); };
        field = m_form->Num1;
    } else {
        ui::connect(m_form->Edit1, &QLineEdit::editingFinished, m_form, check);
        field = m_form->Edit1;
    }
    showForm();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("12"));
    // The click takes the focus from the field, so the check runs before the report handler. Its
    // error has to be reported exactly once and the handler must not start.
    QTest::mouseClick(m_form->B_Visualiza, Qt::LeftButton);
    QCOMPARE(m_errors->messages(), QStringList{QStringLiteral("Almoxarifado não pertence à Empresa!")});
    QVERIFY(m_form->senders.isEmpty());
    QVERIFY(!m_form->clickInProgress());

    // Second round with a passing check: the handler now runs, and the message count stays at 1
    // from the first round.
    valid = true;
    field->setFocus();
    QTest::mouseClick(m_form->B_Visualiza, Qt::LeftButton);
    QCOMPARE(m_form->senders.size(), 1);
    QCOMPARE(m_errors->messages().size(), 1);
    QCOMPARE(m_form->activeControl(), nullptr);   // the click took the focus away
}

void PrintFormTest::failingHandlerLeavesTheWindowUsable()
{
    showForm();
    // Throws only in the first run. The second click finds two senders, gets through and leaves
    // the error count at 1, which shows that the failure did not block the button.
    m_form->action = [&](QObject *) {
        if (m_form->senders.size() == 1)
            throw db::Error(QStringLiteral("ORA-00942: a tabela ou visão não existe"));
    };
    QTest::mouseClick(m_form->B_Visualiza, Qt::LeftButton);
    QCOMPARE(m_errors->messages(), QStringList{QStringLiteral("ORA-00942: a tabela ou visão não existe")});
    QVERIFY(!m_form->clickInProgress());
    QTest::mouseClick(m_form->B_Visualiza, Qt::LeftButton);
    QCOMPARE(m_form->senders.size(), 2);
    QCOMPARE(m_errors->messages().size(), 1);
}

void PrintFormTest::silentAbortInTheHandlerShowsNothing()
{
    showForm();
    // The sender is recorded before the abort, so a count of 1 proves that the handler ran and was
    // left quietly, as opposed to the click being dropped.
    m_form->action = [](QObject *) { ui::silentAbort(); };
    QTest::mouseClick(m_form->B_Imprime, Qt::LeftButton);
    QCOMPARE(m_form->senders.size(), 1);
    QVERIFY(m_errors->messages().isEmpty());
    QCOMPARE((*m_messages)->count(), 0);
    QVERIFY(!m_form->clickInProgress());
}

void PrintFormTest::enterNavigation_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    // Both columns hold object names: the first is looked up with findChild, the second is
    // compared with the name of the widget that has the focus.
    QTest::newRow("numeric field") << "Num1" << "Edit1";
    QTest::newRow("single-line edit") << "Edit1" << "Table";
}

void PrintFormTest::enterNavigation()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    // The constructor gives the table no object name, and without one the "Table" row could not
    // recognise it as the focus target.
    m_form->Table->setObjectName(QStringLiteral("Table"));
    showForm();
    auto *source = m_form->findChild<QWidget *>(from);
    source->setFocus();
    QTest::keyClick(source, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget()->objectName(), to);

    // In the grid Enter selects the next column, from the last back to the first.
    m_form->Table->setFocus();
    // The table has 2 rows and 3 columns, so (1, 2) is in the last column. Enter has to lead to
    // (1, 0): the column wraps while row and focus stay.
    m_form->Table->setCurrentCell(1, 2);
    QTest::keyClick(m_form->Table, Qt::Key_Return);
    QVERIFY(m_form->Table->hasFocus());
    QCOMPARE(m_form->Table->currentColumn(), 0);
    QCOMPARE(m_form->Table->currentRow(), 1);

    // In a memo it starts a new line.
    m_form->Memo->setFocus();
    QTest::keyClicks(m_form->Memo, QStringLiteral("a"));
    QTest::keyClick(m_form->Memo, Qt::Key_Return);
    QTest::keyClicks(m_form->Memo, QStringLiteral("b"));
    QCOMPARE(m_form->Memo->toPlainText(), QStringLiteral("a\nb"));
    QVERIFY(m_form->Memo->hasFocus());
}

// Closing may only hide this form: the same object is shown again for the second way of closing,
// and cleanup still calls release() on it.
void PrintFormTest::sairCloses()
{
    showForm();
    QTest::mouseClick(m_form->B_Sair, Qt::LeftButton);
    QVERIFY(!m_form->isVisible());
    showForm();
    m_form->ToolButton6Click(m_form);
    QVERIFY(!m_form->isVisible());
}

void PrintFormTest::configuraShowsThePrintDialogWithPageRange()
{
    showForm();
    bool pageRange = false;
    QString name;
    // Queued before the dialog opens, because B_ConfiguraClick does not return while the modal
    // dialog is up. The timer fires inside the dialog's event loop, reads its settings and rejects
    // it, which lets the call return. If no print dialog is active, name stays empty and the
    // comparison below fails.
    QTimer::singleShot(0, m_form, [&] {
        auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        name = dialog->objectName();
        pageRange = dialog->testOption(QAbstractPrintDialog::PrintPageRange);
        dialog->reject();
    });
    m_form->B_ConfiguraClick(m_form);
    QCOMPARE(name, QStringLiteral("PrintDialog1"));
    QVERIFY(pageRange);
}

void PrintFormTest::previewRunsTheHook()
{
    // Supplies nothing but a distinct address, so the test can tell that the hook received the
    // same pointer that was given to Preview.
    int marker = 0;
    auto *report = reinterpret_cast<report::Report *>(&marker);   // only passed on, never used here
    QList<report::Report *> shown;
    // The first call only records the report, the second records it and then throws, so one hook
    // serves both the success and the failure case.
    TF_Print_Form5::setPreviewHook([&](report::Report *r) {
        shown << r;
        if (shown.size() == 2)
            throw db::Error(QStringLiteral("falha ao gerar as páginas"));
    });
    QVERIFY(TF_Print_Form5::hasPreviewHook());
    // Preview is called from within the click handler, as a report window would do it, so that an
    // exception from the hook travels through the guarded click.
    m_form->action = [&](QObject *s) { m_form->Preview(s, report); };
    showForm();
    QTest::mouseClick(m_form->B_Visualiza, Qt::LeftButton);
    QCOMPARE(shown, QList<report::Report *>{report});
    QVERIFY(m_errors->messages().isEmpty());
    // A failure of the preview goes on to the caller: here, the click's error handling.
    QTest::mouseClick(m_form->B_Visualiza, Qt::LeftButton);
    QCOMPARE(shown.size(), 2);
    QCOMPARE(m_errors->messages(), QStringList{QStringLiteral("falha ao gerar as páginas")});
    QVERIFY(!m_form->clickInProgress());
}

// No hook from an earlier test is left, since cleanup clears it. The click has to report one
// error, and only a single word of its text is checked, so the rest may be reworded.
void PrintFormTest::previewWithoutHookIsAnError()
{
    m_form->action = [&](QObject *s) { m_form->Preview(s, nullptr); };
    showForm();
    QTest::mouseClick(m_form->B_Visualiza, Qt::LeftButton);
    QCOMPARE(m_errors->messages().size(), 1);
    QVERIFY(m_errors->messages().first().contains(QStringLiteral("visualização")));
}

void PrintFormTest::languageSwitchesAnOpenWindow_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<Texts>("texts");
    QTest::newRow("Spanish") << 2
                             << Texts{"Reporte", "&Ver", "&Imprime", "&Envia", "&Salir",
                                      "Vea el informe en video", "Imprimir el informe", "Enviar correo",
                                      "Cierre la ventana", QStringLiteral("&Sí"), "Advertencia"};
    QTest::newRow("English") << 3
                             << Texts{"Report", "&View", "&Print", "&Send", "E&xit", "View the report on video",
                                      "Print the report", "Send E-mail", "Close the window", "&Yes", "Warning"};
    // The window's own texts are Portuguese here, but the standard texts are expected to be the
    // same as in the English row: "&Yes" and "Warning".
    QTest::newRow("Portuguese") << 1
                                << Texts{"Relatorio", "&Visualiza", "&Imprime", "&Envia", "&Sair",
                                         QStringLiteral("Exibir o relatório em vídeo"), QStringLiteral("Imprimir o relatório"),
                                         "Enviar E-mail", "Fechar a janela", "&Yes", "Warning"};
}

void PrintFormTest::languageSwitchesAnOpenWindow()
{
    QFETCH(int, language);
    QFETCH(Texts, texts);
    showForm();
    // Switches to another language first, so that the next call is a real change in each row: 1
    // goes through 3, while 2 and 3 go through 1. Without it the Portuguese row would set the
    // language that is already active.
    m_dispatcher->setActiveLanguage(language == 1 ? 3 : 1);
    m_dispatcher->setActiveLanguage(language);
    // Texts has no comparison operator, so the members are compared one by one, which also makes a
    // failure name the text that differs.
    const Texts now = textsOf(m_form);
    QCOMPARE(now.caption, texts.caption);
    QCOMPARE(now.visualiza, texts.visualiza);
    QCOMPARE(now.imprime, texts.imprime);
    QCOMPARE(now.envia, texts.envia);
    QCOMPARE(now.sair, texts.sair);
    QCOMPARE(now.hintVisualiza, texts.hintVisualiza);
    QCOMPARE(now.hintImprime, texts.hintImprime);
    QCOMPARE(now.hintEnvia, texts.hintEnvia);
    QCOMPARE(now.hintSair, texts.hintSair);
    QCOMPARE(now.yes, texts.yes);
    QCOMPARE(now.warning, texts.warning);
    QCOMPARE(m_form->B_Exportar->text(), QStringLiteral("E&xportar"));   // no translation of its own
    // The standard message boxes follow.
    ui::warning(m_form, QString(), QStringLiteral("Teste"));
    // The box was given an empty caption, so the standard warning text has to take its place, for
    // example "Advertencia" in the Spanish row.
    QCOMPARE((*m_messages)->last().caption, texts.warning);
}

void PrintFormTest::windowOpensInTheActiveLanguage()
{
    // Set before the form is created, so the new window has to pick up the language on its own,
    // without a switch while it exists. It need not be shown for that.
    m_dispatcher->setActiveLanguage(i18n::Dispatcher::English);
    auto *w = m_app->createForm<TF_Print_Form5>();
    QCOMPARE(w->windowTitle(), QStringLiteral("Report"));
    QCOMPARE(w->B_Sair->text(), QStringLiteral("E&xit"));
    w->release();
}

QTEST_MAIN(PrintFormTest)
#include "tst_print_form.moc"
