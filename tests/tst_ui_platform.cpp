// The window-framework platform: the application object and its error handling
// behind the guard, the message service, the form's life and key preview, the
// hourglass cursor.
#include "support/WindowSuite.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>
#include <platform/db/Error.h>
#include <platform/i18n/StandardTexts.h>
#include <platform/ui/Application.h>
#include <platform/ui/Form.h>
#include <platform/ui/QtMessages.h>
#include <platform/ui/Guard.h>
#include <platform/ui/MessageRecorder.h>
#include <platform/ui/WaitCursor.h>
#include <memory>
#include <stdexcept>

namespace {

// What an error handler received. The text is copied, since the exception is only lent to the
// handler for the call; the sender is kept just to compare its address.
struct Handled {
    QObject *sender = nullptr;
    QString message;
};

// A form whose creation, show and destruction are counted.
class CountingForm : public ui::Form {
public:
    // The hooks are set in the constructor, so they are in place before any creation step runs.
    // The log belongs to the caller and must outlive the form, because its destruction still
    // writes an entry.
    explicit CountingForm(QStringList *log) : m_log(log)
    {
        OnCreate = [this](QObject *) { m_log->append(QStringLiteral("create")); };
        OnShow = [this](QObject *) { m_log->append(QStringLiteral("show")); };
        OnDestroy = [this](QObject *) { m_log->append(QStringLiteral("destroy")); };
    }

private:
    QStringList *m_log;
};

} // namespace

// One application object serves the whole run, while each test gets its own message recorder. The
// tests throw inside ui::guard or a guarded connection, then look at which of the two outlets, the
// installed handler or the recorded message box, received the error.
class UiPlatformTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void wrapsTheExistingApplication();
    void errorsGoToTheInstalledHandler_data();
    void errorsGoToTheInstalledHandler();
    void withoutHandlerAPlainBoxShowsTheError();
    void silentAbortIsDropped();
    void failingHandlerFallsBackToThePlainBox();
    void guardedConnectionsTakeSignalArguments();
    void failuresAreCounted();

    void messageBoxesUseTheStandardTexts();
    void recorderAnswersQuestions();

    void formFactoryRunsCreationOnceAndOwnsTheForm();
    void keyPreviewSeesKeysFirst();
    void waitCursorIsRestoredOnError();
    void qtMessagesSilencedUntilTheLastSilenceEnds();

private:
    // Created once for all tests, since a second ui::Application beside a living one throws.
    std::unique_ptr<ui::Application> m_app;
    // Reached as (*m_messages)->: the first step goes through the unique_ptr, the second through
    // the recorder's own arrow operator.
    std::unique_ptr<ui::ScopedMessageRecorder> m_messages;
};

void UiPlatformTest::initTestCase()
{
    m_app = std::make_unique<ui::Application>();
}

void UiPlatformTest::cleanupTestCase()
{
    m_app.reset();
}

void UiPlatformTest::init()
{
    // A new recorder for each test, so that the counts start at zero.
    m_messages = std::make_unique<ui::ScopedMessageRecorder>();
}

void UiPlatformTest::cleanup()
{
    // The tests' handlers capture local variables by reference. Those are gone by now, so the
    // handler must be removed before another test raises an error.
    m_app->clearErrorHandler();
    m_messages.reset();
}

void UiPlatformTest::wrapsTheExistingApplication()
{
    // QTEST_MAIN has already made the QApplication, so the application object takes that one over
    // instead of creating its own.
    QVERIFY(!m_app->createdQApplication());
    QCOMPARE(ui::Application::instance(), m_app.get());
    QVERIFY_THROWS_EXCEPTION(std::logic_error, ui::Application());
    // Repeated calls must return the same widget, and asking for it must not show it.
    QWidget *handle = m_app->handle();
    QCOMPARE(m_app->handle(), handle);
    QVERIFY(!handle->isVisible());
}

void UiPlatformTest::errorsGoToTheInstalledHandler_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("database error") << 0 << QStringLiteral("ORA-01476: divisor é igual a zero");
    QTest::newRow("runtime error") << 1 << QStringLiteral("Falha ao gerar o relatório");
    QTest::newRow("not a std::exception") << 2 << QStringLiteral("Erro desconhecido.");
}

void UiPlatformTest::errorsGoToTheInstalledHandler()
{
    QFETCH(int, kind);
    QFETCH(QString, message);
    QList<Handled> handled;
    // The text is decoded as UTF-8, which is what lets the accented messages compare equal.
    m_app->setErrorHandler([&](QObject *sender, const std::exception &e) {
        handled.append({sender, QString::fromUtf8(e.what())});
    });
    QObject sender;
    const bool completed = ui::guard(&sender, [&] {
        if (kind == 0)
            throw db::Error(message);
        if (kind == 1)
            throw std::runtime_error(message.toStdString());
        // An int has no what(), yet the handler takes a std::exception: the guard must pass on a
        // substitute with the text "Erro desconhecido.".
        throw 42;
    });
    // A false result is how the code around a guard learns that the work was cut short.
    QVERIFY(!completed);
    QCOMPARE(handled.size(), 1);
    QCOMPARE(handled.first().sender, &sender);
    QCOMPARE(handled.first().message, message);
    // An installed handler replaces the message box; the user must not be told twice.
    QCOMPARE((*m_messages)->count(), 0);
}

void UiPlatformTest::withoutHandlerAPlainBoxShowsTheError()
{
    ui::guard(nullptr, [] { throw db::Error(QStringLiteral("tabela ou visão não existe")); });
    QCOMPARE((*m_messages)->count(), 1);
    const auto &box = (*m_messages)->last();
    QCOMPARE(box.message.icon, ui::MsgIcon::Error);
    QCOMPARE(box.message.text, QStringLiteral("tabela ou visão não existe"));
    // Compared with the standard text and not with a literal, so the check holds whatever wording
    // is set for it.
    QCOMPARE(box.caption, i18n::standardText(i18n::StandardText::Error));
    QCOMPARE(box.message.buttons, ui::MsgButtons(ui::MsgButton::Ok));
}

void UiPlatformTest::silentAbortIsDropped()
{
    int handled = 0;
    m_app->setErrorHandler([&](QObject *, const std::exception &) { ++handled; });
    // Tried with a handler and again without one, because the two take different ways out. Neither
    // may report anything, but the guard still returns false.
    QVERIFY(!ui::guard(nullptr, [] { ui::silentAbort(); }));
    m_app->clearErrorHandler();
    QVERIFY(!ui::guard(nullptr, [] { ui::silentAbort(); }));
    QCOMPARE(handled, 0);
    QCOMPARE((*m_messages)->count(), 0);
}

void UiPlatformTest::failingHandlerFallsBackToThePlainBox()
{
    m_app->setErrorHandler([](QObject *, const std::exception &) {
        throw db::Error(QStringLiteral("não foi possível conectar ao servidor"));
    });
    ui::guard(nullptr, [] { throw std::runtime_error("original"); });
    // One box, with the handler's own error in it: the text "original" is not shown, and the
    // second error does not go back to the failing handler.
    QCOMPARE((*m_messages)->count(), 1);
    QCOMPARE((*m_messages)->last().message.text, QStringLiteral("não foi possível conectar ao servidor"));
}

void UiPlatformTest::guardedConnectionsTakeSignalArguments()
{
    QList<Handled> handled;
    m_app->setErrorHandler([&](QObject *sender, const std::exception &e) {
        handled.append({sender, QString::fromUtf8(e.what())});
    });
    QLineEdit edit;
    QStringList texts;
    int plain = 0;
    // The text is stored before the throw, so "erro" is in the list as well.
    ui::connect(&edit, &QLineEdit::textChanged, &edit, [&](const QString &text) {
        texts << text;
        if (text == QLatin1String("erro"))
            throw std::runtime_error("texto inválido");
    });
    // A slot without parameters on the same signal. It counts all three changes, which shows that
    // the exception in the first slot does not keep the second from running.
    ui::connect(&edit, &QLineEdit::textChanged, &edit, [&] { ++plain; });
    edit.setText(QStringLiteral("a"));
    edit.setText(QStringLiteral("erro"));   // the exception stops at the guard, not in Qt
    edit.setText(QStringLiteral("b"));
    QCOMPARE(texts, (QStringList{"a", "erro", "b"}));
    QCOMPARE(plain, 3);
    QCOMPARE(handled.size(), 1);
    QCOMPARE(handled.first().sender, &edit);
    QCOMPARE(handled.first().message, QStringLiteral("texto inválido"));
}

void UiPlatformTest::failuresAreCounted()
{
    // The counter spans the whole process and earlier tests have raised it, so only the difference
    // is checked.
    const quint64 before = ui::failureCount();
    ui::guard(nullptr, [] {});
    QCOMPARE(ui::failureCount(), before);
    ui::guard(nullptr, [] { ui::silentAbort(); });
    ui::guard(nullptr, [] { throw std::runtime_error("x"); });
    // A silent abort counts as a failure although nothing is shown for it; the guard that
    // completed adds nothing.
    QCOMPARE(ui::failureCount(), before + 2);
}

void UiPlatformTest::messageBoxesUseTheStandardTexts()
{
    ui::warning(nullptr, QString(), QStringLiteral("Relógio do servidor diferente"));
    ui::information(nullptr, QStringLiteral("Relatório"), QStringLiteral("Almoxarifado não encontrado!"));
    // Replaces texts for the whole process, so the reset further down is needed to give later
    // tests the defaults again.
    i18n::setStandardText(i18n::StandardText::Confirm, QStringLiteral("Confirmar"));
    i18n::setStandardText(i18n::StandardText::Yes, QStringLiteral("&Sí"));
    ui::question(nullptr, QString(), QStringLiteral("Continuar?"));
    const auto &shown = (*m_messages)->shown();
    QCOMPARE(shown.size(), 3);
    QCOMPARE(shown.at(0).caption, QStringLiteral("Warning"));
    QCOMPARE(shown.at(0).message.icon, ui::MsgIcon::Warning);
    QCOMPARE(shown.at(1).caption, QStringLiteral("Relatório"));
    QCOMPARE(shown.at(1).message.icon, ui::MsgIcon::Information);
    QCOMPARE(shown.at(2).caption, QStringLiteral("Confirmar"));
    QCOMPARE(ui::buttonText(ui::MsgButton::Yes), QStringLiteral("&Sí"));
    i18n::resetStandardTexts();
    QCOMPARE(ui::buttonText(ui::MsgButton::Yes), QStringLiteral("&Yes"));
}

// A prepared answer serves one question only: the second question gets its default, Cancel, and
// not the No left over from the first.
void UiPlatformTest::recorderAnswersQuestions()
{
    (*m_messages)->answerNext(ui::MsgButton::No);
    QCOMPARE(ui::question(nullptr, QString(), QStringLiteral("Apagar?")), ui::MsgButton::No);
    // Without a prepared answer the default button answers.
    QCOMPARE(ui::question(nullptr, QString(), QStringLiteral("Apagar?"), ui::MsgButton::Yes | ui::MsgButton::Cancel,
                          ui::MsgButton::Cancel),
             ui::MsgButton::Cancel);
    QCOMPARE((*m_messages)->last().answer, ui::MsgButton::Cancel);
}

void UiPlatformTest::formFactoryRunsCreationOnceAndOwnsTheForm()
{
    QStringList log;
    // The QPointer turns null when the form is deleted, which is how the test tells a hidden form
    // from a destroyed one.
    QPointer<CountingForm> form = m_app->createForm<CountingForm>(&log);
    // Creation has already run when the factory returns, before the form is shown.
    QCOMPARE(log, QStringList{"create"});
    const int owned = m_app->windowCount();
    QVERIFY(owned >= 1);
    form->show();
    form->create();   // a second call does nothing
    QCOMPARE(log, (QStringList{"create", "show"}));
    form->close();
    QVERIFY(form);    // closing hides, the application object still owns it
    // The form is destroyed within this call: the checks below run without a return to the event
    // loop.
    m_app->releaseWindows();
    QVERIFY(!form);
    QCOMPARE(log, (QStringList{"create", "show", "destroy"}));
    QCOMPARE(m_app->windowCount(), 0);

    // A form shown without the factory runs its creation before the first showing.
    QStringList log2;
    // This form is not handed to the application object, so the test must end it itself with
    // release().
    auto *direct = new CountingForm(&log2);
    direct->show();
    QCOMPARE(log2, (QStringList{"create", "show"}));
    direct->release();
    QCOMPARE(log2.last(), QStringLiteral("destroy"));
}

void UiPlatformTest::keyPreviewSeesKeysFirst()
{
    ui::Form form;
    auto *layout = new QVBoxLayout(&form);
    auto *edit = new QLineEdit(&form);
    layout->addWidget(edit);
    QString seen;
    // The key comes by reference and the handler decides what the edit gets: "a" is changed to
    // "b", "x" is dropped by setting a null character, "c" passes. Typing "axc" thus leaves "bc",
    // while seen holds the keys as typed, being filled before the change.
    form.OnKeyPress = [&](QObject *sender, QChar &key) {
        QCOMPARE(sender, &form);
        seen += key;
        if (key == QLatin1Char('a'))
            key = QLatin1Char('b');
        else if (key == QLatin1Char('x'))
            key = QChar();
    };
    // The window has to be active before the edit can take the keyboard focus.
    QVERIFY(testsupport::showActive(&form));
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("axc"));
    QCOMPARE(seen, QString());   // key preview is off
    QCOMPARE(edit->text(), QStringLiteral("axc"));
    edit->clear();
    form.setKeyPreview(true);
    QTest::keyClicks(edit, QStringLiteral("axc"));
    QCOMPARE(seen, QStringLiteral("axc"));
    QCOMPARE(edit->text(), QStringLiteral("bc"));
    // Esc has no built-in meaning in a form.
    QTest::keyClick(edit, Qt::Key_Escape);
    QVERIFY(form.isVisible());
}

void UiPlatformTest::waitCursorIsRestoredOnError()
{
    QVERIFY(!QGuiApplication::overrideCursor());
    ui::guard(nullptr, [] {
        // The cursor is tied to this object's life. Leaving the block by the exception destroys
        // it, so the override is gone when the guard returns.
        ui::WaitCursor hourglass;
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        throw std::runtime_error("falha");
    });
    QVERIFY(!QGuiApplication::overrideCursor());
}

namespace {
// At file level because Qt takes a plain function pointer as message handler, which cannot capture
// a local list.
QStringList g_hostMessages;
void hostMessageHandler(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_hostMessages << message;
}
} // namespace

// Qt's messages are dropped while any silence lives, whatever order the silences end in
// (the load's ends before the application object's); then the host's handler has them again.
void UiPlatformTest::qtMessagesSilencedUntilTheLastSilenceEnds()
{
    g_hostMessages.clear();
    // Installed before the silences begin, so that it is the handler they must bring back at the
    // end. The one it replaces is kept for the end of the test.
    const QtMessageHandler before = qInstallMessageHandler(hostMessageHandler);
    {
        auto load = std::make_unique<ui::QtMessagesSilenced>();
        auto application = std::make_unique<ui::QtMessagesSilenced>();
        qWarning("durante a carga");
        // The older silence ends first. If each one merely put back the handler it had found, this
        // line would already restore the host's and let "depois da carga" through, and the next
        // reset would bring the silence back for good.
        load.reset();
        qWarning("depois da carga");
        application.reset();
    }
    qWarning("do hospedeiro");
    // Put back before the comparison, which leaves the test at once if it fails.
    qInstallMessageHandler(before);
    QCOMPARE(g_hostMessages, QStringList{QStringLiteral("do hospedeiro")});
}

QTEST_MAIN(UiPlatformTest)
#include "tst_ui_platform.moc"
