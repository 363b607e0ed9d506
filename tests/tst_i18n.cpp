// The translation platform: the language dispatcher and the windows' translation
// tables, and the toolkit localisation file "traducaodevexpress.ini".
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>
#include <QMessageBox>
#include <QPushButton>
#include <platform/i18n/Dispatcher.h>
#include <platform/i18n/QtTexts.h>
#include <platform/i18n/StandardTexts.h>
#include <platform/i18n/ToolkitLocalizer.h>
#include <platform/i18n/Translation.h>

// Tests three separate mechanisms. A Dispatcher passes a language number to the Translation
// objects linked to it, and each of them writes the matching text into widget properties or into
// the shared standard texts. A ToolkitLocalizer parses a text file and, once active, answers
// QCoreApplication::translate. QtTexts translates Qt's own windows, either one at a time or
// through the whole application. Languages are numbered from 1 for Dispatcher and Translation, but
// from 0 for ToolkitLocalizer, with -1 for none.
class I18nTest : public QObject {
    Q_OBJECT

private slots:
    void qtTextsForTheModulesWindows();
    // Standard texts are read through a free function and are not tied to one object, so without
    // this reset a language set in one test would show in the next.
    void cleanup() { i18n::resetStandardTexts(); }

    void dispatcherSwitchesEveryLinkedComponent();
    void componentTakesTheActiveLanguageWhenLinked();
    void languageOutsideTheTableChangesNothing();
    void dispatchersAreFoundByName();
    void componentAndDispatcherMayGoInEitherOrder();

    void missingFileIsNotAnError();
    void fileLanguageIsTheSecondOrTheOnlyOne_data();
    void fileLanguageIsTheSecondOrTheOnlyOne();
    void fileWithoutLanguagesStaysInactive();
    void unreadableFileIsReported();
    void entriesWithEscapesCommentsAndDisambiguation();
    void toolkitTextsComeFromTheFile();
    void defaultPathIsBesideTheExecutable();

private:
    QString writeFile(const QTemporaryDir &dir, const QByteArray &content);
};

void I18nTest::dispatcherSwitchesEveryLinkedComponent()
{
    // Declared before the labels and the translations, so it is destroyed after them.
    // componentAndDispatcherMayGoInEitherOrder covers the opposite order.
    i18n::Dispatcher dispatcher(QStringLiteral("tst_dispatcher"));
    QLabel caption, other;
    i18n::Translation first, second;
    // The list holds the texts in language order: Portuguese, Spanish, English. The property is
    // given by name, so one widget can have several entries, such as the tooltip below.
    first.add(&caption, "text", {"Relatorio", "Reporte", "Report"});
    first.add(&caption, "toolTip", {"Fechar a janela", "Cierre la ventana", "Close the window"});
    // This entry has no widget as its target; its result is read back with i18n::standardText.
    first.addStandardText(i18n::StandardText::Yes, {"&Yes", QStringLiteral("&Sí"), "&Yes"});
    second.add(&other, "text", {"&Sair", "&Salir", "E&xit"});
    first.setDispatcher(&dispatcher);
    second.setDispatcher(&dispatcher);
    QCOMPARE(dispatcher.linkedCount(), 2);
    // The label was created empty, so its Portuguese text has been written before any call of
    // setActiveLanguage.
    QCOMPARE(caption.text(), QStringLiteral("Relatorio"));

    // One call must reach both linked components, both properties of caption and the standard
    // text.
    dispatcher.setActiveLanguage(i18n::Dispatcher::Spanish);
    QCOMPARE(caption.text(), QStringLiteral("Reporte"));
    QCOMPARE(caption.toolTip(), QStringLiteral("Cierre la ventana"));
    QCOMPARE(other.text(), QStringLiteral("&Salir"));
    QCOMPARE(i18n::standardText(i18n::StandardText::Yes), QStringLiteral("&Sí"));

    dispatcher.setActiveLanguage(i18n::Dispatcher::English);
    QCOMPARE(caption.text(), QStringLiteral("Report"));
    QCOMPARE(other.text(), QStringLiteral("E&xit"));
    QCOMPARE(i18n::standardText(i18n::StandardText::Yes), QStringLiteral("&Yes"));
    // The names come in the same order as the texts in each entry.
    QCOMPARE(i18n::Dispatcher::languages(), (QStringList{"Portuguese", "Spanish", "English"}));
}

void I18nTest::componentTakesTheActiveLanguageWhenLinked()
{
    i18n::Dispatcher dispatcher(QStringLiteral("tst_dispatcher"));
    // The language is chosen before the component exists, so the component can learn it only by
    // asking the dispatcher when it is linked.
    dispatcher.setActiveLanguage(i18n::Dispatcher::English);
    QLabel label(QStringLiteral("Relatorio"));
    i18n::Translation t;
    t.add(&label, "text", {"Relatorio", "Reporte", "Report"});
    t.setDispatcher(&dispatcher);
    // English is number 3, and counting from 1 it selects the third text, "Report".
    QCOMPARE(t.language(), 3);
    QCOMPARE(label.text(), QStringLiteral("Report"));
}

void I18nTest::languageOutsideTheTableChangesNothing()
{
    i18n::Dispatcher dispatcher(QStringLiteral("tst_dispatcher"));
    QLabel label;
    i18n::Translation t;
    t.add(&label, "text", {"Relatorio", "Reporte", "Report"});
    t.setDispatcher(&dispatcher);
    dispatcher.setActiveLanguage(2);
    // The table has three texts, so 7 selects nothing. The dispatcher still records 7 as its
    // active language, while the label keeps the Spanish text from the call before.
    dispatcher.setActiveLanguage(7);
    QCOMPARE(dispatcher.activeLanguage(), 7);
    QCOMPARE(label.text(), QStringLiteral("Reporte"));
    // 0 lies below the first language and is treated the same way: no text is written and the
    // label is not blanked.
    dispatcher.setActiveLanguage(0);
    QCOMPARE(label.text(), QStringLiteral("Reporte"));
}

void I18nTest::dispatchersAreFoundByName()
{
    // A lookup under an unknown name gives null and does not create a dispatcher.
    QCOMPARE(i18n::Dispatcher::find(QStringLiteral("siLangDispatcher_Main")), nullptr);
    {
        i18n::Dispatcher main(QStringLiteral("siLangDispatcher_Main"));
        QCOMPARE(i18n::Dispatcher::find(QStringLiteral("siLangDispatcher_Main")), &main);
    }
    // The entry must disappear together with the object; otherwise find() would return a pointer
    // to a destroyed dispatcher.
    QCOMPARE(i18n::Dispatcher::find(QStringLiteral("siLangDispatcher_Main")), nullptr);
}

void I18nTest::componentAndDispatcherMayGoInEitherOrder()
{
    // Allocated on the heap so that it can be deleted further down while a translation still has
    // it as a target.
    auto *label = new QLabel;
    {
        i18n::Dispatcher dispatcher(QStringLiteral("tst_dispatcher"));
        {
            i18n::Translation t;
            t.add(label, "text", {"a", "b", "c"});
            t.setDispatcher(&dispatcher);
            QCOMPARE(dispatcher.linkedCount(), 1);
        }
        // The translation went first and unlinked itself. If it were still listed, the next change
        // of language would call into a destroyed object.
        QCOMPARE(dispatcher.linkedCount(), 0);
        dispatcher.setActiveLanguage(3);   // nothing linked any more
    }
    i18n::Translation t;
    t.add(label, "text", {"a", "b", "c"});
    {
        i18n::Dispatcher dispatcher(QStringLiteral("tst_dispatcher"));
        t.setDispatcher(&dispatcher);
    }
    // The dispatcher went first this time, and the translation must have dropped its pointer to
    // it.
    QCOMPARE(t.dispatcher(), nullptr);
    delete label;
    t.setLanguage(2);   // the target is gone: nothing to write
    // The number is recorded even though no widget is left to show it.
    QCOMPARE(t.language(), 2);
}

// Writes the content under the localizer's own file name inside dir and returns the full path, or
// an empty string if the file cannot be opened. The file is closed when the function returns, so
// the caller can load it straight away.
QString I18nTest::writeFile(const QTemporaryDir &dir, const QByteArray &content)
{
    const QString path = dir.filePath(i18n::ToolkitLocalizer::fileName());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(content);
    return path;
}

void I18nTest::missingFileIsNotAnError()
{
    QTemporaryDir dir;
    i18n::ToolkitLocalizer localizer;
    // A missing file gives false and no exception, unlike a path that exists but cannot be read,
    // which raises LocalizerError.
    QVERIFY(!localizer.loadAndActivate(dir.filePath(i18n::ToolkitLocalizer::fileName())));
    QVERIFY(!localizer.isActive());
    // With no translation active, translate() returns the source text.
    QCOMPARE(QCoreApplication::translate("QLineEdit", "&Copy"), QStringLiteral("&Copy"));
}

void I18nTest::fileLanguageIsTheSecondOrTheOnlyOne_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("copy");
    // A section starts with the language in brackets, and each entry reads
    // context|source=translation. With three sections the second is chosen, which is index 1; the
    // "(es)" in the third makes a wrong choice visible.
    QTest::newRow("three languages") << QByteArray("[English]\nQLineEdit|&Copy=&Copy\n"
                                                  "[Português]\nQLineEdit|&Copy=&Copiar\n"
                                                  "[Español]\nQLineEdit|&Copy=&Copiar (es)\n")
                                     << 1 << QStringLiteral("&Copiar");
    // With one section there is no second, so index 0 is used. The mnemonic is placed differently
    // from the row above, so a text left over from that row cannot pass.
    QTest::newRow("one language") << QByteArray("[Português]\nQLineEdit|&Copy=C&opiar\n") << 0
                                  << QStringLiteral("C&opiar");
}

void I18nTest::fileLanguageIsTheSecondOrTheOnlyOne()
{
    QFETCH(QByteArray, content);
    QFETCH(int, index);
    QFETCH(QString, copy);
    QTemporaryDir dir;
    i18n::ToolkitLocalizer localizer;
    QVERIFY(localizer.loadAndActivate(writeFile(dir, content)));
    QVERIFY(localizer.isActive());
    QCOMPARE(localizer.languageIndex(), index);
    QCOMPARE(QCoreApplication::translate("QLineEdit", "&Copy"), copy);
    // Deactivating must bring back the source text while the localizer object still exists.
    localizer.deactivate();
    QCOMPARE(QCoreApplication::translate("QLineEdit", "&Copy"), QStringLiteral("&Copy"));
}

void I18nTest::fileWithoutLanguagesStaysInactive()
{
    QTemporaryDir dir;
    i18n::ToolkitLocalizer localizer;
    // The return value tells that the file was read, not that a language is in use: it is true
    // here although the only entry stands before any section and is ignored. isActive() gives the
    // other answer.
    QVERIFY(localizer.loadAndActivate(writeFile(dir, "; only a comment\nQLineEdit|&Copy=ignored\n")));
    QCOMPARE(localizer.languageIndex(), -1);
    QVERIFY(!localizer.isActive());
}

void I18nTest::unreadableFileIsReported()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(i18n::ToolkitLocalizer::fileName());
    QVERIFY(QDir().mkdir(path));   // exists, but is no file that can be read
    i18n::ToolkitLocalizer localizer;
    try {
        localizer.loadAndActivate(path);
        // Reached only when no exception was raised; QFAIL records the failure and leaves the
        // test.
        QFAIL("an unreadable file must be reported");
    } catch (const i18n::LocalizerError &e) {
        QVERIFY2(e.message().contains(i18n::ToolkitLocalizer::fileName()), qPrintable(e.message()));
        QVERIFY(e.message().startsWith(QStringLiteral("Não foi possível abrir o arquivo de tradução")));
    }
    // The failed load must leave the localizer inactive.
    QVERIFY(!localizer.isActive());
}

void I18nTest::entriesWithEscapesCommentsAndDisambiguation()
{
    i18n::ToolkitLocalizer localizer;
    // Each line tests one rule of the format: an entry before the first section, both comment
    // signs, blanks around the parts, escapes, a third key part and an entry without an equals
    // sign.
    localizer.loadFromText(QStringLiteral("QMenu|before any language=x\n"
                                          "[Português]\n"
                                          "# comment\n"
                                          "; comment\n"
                                          "  QLineEdit | Select All = Selecionar tudo  \n"
                                          "Ctx|a\\=b=um\\ndois\n"
                                          "Ctx|Open|menu=Abrir (menu)\n"
                                          "Ctx|Open=Abrir\n"
                                          "Ctx|no value\n"
                                          "\xEF\xBB\xBF"));
    // Only one language exists, so index 5 is brought back to the last valid one, 0.
    localizer.setLanguageIndex(5);
    QCOMPARE(localizer.languageIndex(), 0);
    QCOMPARE(localizer.languages(), QStringList{QStringLiteral("Português")});
    // The blanks around the context, the source and the translation are removed, but the one
    // inside "Select All" stays.
    QCOMPARE(localizer.lookup(QStringLiteral("QLineEdit"), QStringLiteral("Select All")), QStringLiteral("Selecionar tudo"));
    // In the file the key reads a\=b. The escaped sign belongs to the key, the next bare one
    // separates the value, and \n in the value becomes a line break.
    QCOMPARE(localizer.lookup(QStringLiteral("Ctx"), QStringLiteral("a=b")), QStringLiteral("um\ndois"));
    QCOMPARE(localizer.lookup(QStringLiteral("Ctx"), QStringLiteral("Open"), QStringLiteral("menu")),
             QStringLiteral("Abrir (menu)"));
    // There is no entry for "other", so the lookup falls back to the entry without a third part.
    // With "menu", just above, the more specific entry wins.
    QCOMPARE(localizer.lookup(QStringLiteral("Ctx"), QStringLiteral("Open"), QStringLiteral("other")),
             QStringLiteral("Abrir"));
    // An entry outside a section and one without a value both give an empty string.
    QCOMPARE(localizer.lookup(QStringLiteral("QMenu"), QStringLiteral("before any language")), QString());
    QCOMPARE(localizer.lookup(QStringLiteral("Ctx"), QStringLiteral("no value")), QString());
}

void I18nTest::toolkitTextsComeFromTheFile()
{
    QTemporaryDir dir;
    i18n::ToolkitLocalizer localizer;
    // The English section is empty but still counts, which makes Portuguese the second language
    // and so the one chosen.
    localizer.loadAndActivate(writeFile(dir, "[English]\n[Português]\n"
                                             "QLineEdit|&Copy=&Copiar\n"
                                             "QLineEdit|&Paste=C&olar\n"
                                             "QLineEdit|Select All=Selecionar tudo\n"));
    QLineEdit edit;
    // Qt gives ownership of this menu to the caller. It is built after the file has been
    // activated, since its texts are looked up at creation. Being declared after edit, it is
    // destroyed before it.
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    // An action's text may carry its shortcut after a tab, as in "&Copiar" followed by Ctrl+C;
    // only the part before the tab is compared.
    for (QAction *a : menu->actions())
        texts << a->text().section(QLatin1Char('\t'), 0, 0);
    QVERIFY2(texts.contains(QStringLiteral("&Copiar")), qPrintable(texts.join(QLatin1Char(','))));
    QVERIFY(texts.contains(QStringLiteral("C&olar")));
    QVERIFY(texts.contains(QStringLiteral("Selecionar tudo")));
    QVERIFY(texts.contains(QStringLiteral("Cu&t")));   // not in the file: Qt's own text
}

void I18nTest::defaultPathIsBesideTheExecutable()
{
    // The path depends on where the program is installed, not on the current directory.
    QCOMPARE(i18n::ToolkitLocalizer::defaultPath(),
             QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("traducaodevexpress.ini")));
}

// Qt's own texts from Qt's translations: where the host owns the application nothing is
// installed into it (Qt's texts of the host's windows stay as they are) and the module's Qt
// windows are translated one by one, a question they open later included; where the module
// owns the application the catalogue is installed and removed with it.
void I18nTest::qtTextsForTheModulesWindows()
{
    // Taken before a QtTexts object exists, as the reference for checking below that the
    // application's own texts are untouched and, at the end, restored.
    const QString before = QCoreApplication::translate("QPrintDialog", "Print");
    {
        // With false the host owns the application, so the object answers through its own
        // translate() and nothing is installed.
        i18n::QtTexts texts(false);
        QCOMPARE(i18n::QtTexts::active(), &texts);
        QVERIFY(texts.setLanguage(i18n::Dispatcher::Portuguese));
        QCOMPARE(texts.translate("QPrintDialog", QStringLiteral("Print")), QStringLiteral("Imprimir"));
        QCOMPARE(QCoreApplication::translate("QPrintDialog", "Print"), before);   // nothing installed
        QVERIFY(!texts.installedInApplication());
        QCOMPARE(texts.locale().name(), QStringLiteral("pt_BR"));

        QWidget window;
        window.setWindowTitle(QStringLiteral("Print"));
        auto *cancel = new QPushButton(QStringLiteral("Cancel"), &window);
        // Works on a window that already has its English texts, replacing the title and the texts
        // of child widgets.
        texts.localize(&window);
        QCOMPARE(window.windowTitle(), QStringLiteral("Imprimir"));
        QCOMPARE(cancel->text(), QStringLiteral("Cancelar"));
        // A question opened over the window later, with a file name in its text.
        auto *question = new QMessageBox(QMessageBox::Question, QStringLiteral("Print"),
                                         QStringLiteral("/tmp/a.pdf already exists.\nDo you want to overwrite it?"),
                                         QMessageBox::Yes | QMessageBox::No, &window);
        // Gives the box the polish event it would get on being shown, without opening it and
        // blocking the test. The posted events are then delivered.
        question->ensurePolished();
        QCoreApplication::sendPostedEvents();
        // The text is a Qt sentence with a file name already filled in, so it does not equal the
        // catalogue entry. The sentence has to change and the path has to survive. QTRY keeps
        // processing events, as the change may come a little later.
        QTRY_VERIFY(question->text().contains(QStringLiteral("/tmp/a.pdf")));
        QTRY_VERIFY2(!question->text().contains(QStringLiteral("already exists")), qPrintable(question->text()));

        QVERIFY(texts.setLanguage(i18n::Dispatcher::Spanish));
        QCOMPARE(texts.translate("QPrintDialog", QStringLiteral("Print")), QStringLiteral("Imprimir"));
        QCOMPARE(texts.translate("QPlatformTheme", QStringLiteral("Cancel")), QStringLiteral("Cancelar"));
        QVERIFY(texts.setLanguage(i18n::Dispatcher::English));
        // For English the answer is empty, meaning that Qt's source text is to be kept.
        QVERIFY(texts.translate("QPrintDialog", QStringLiteral("Print")).isEmpty());   // Qt's own text
    }
    // active() must not go on pointing at the object destroyed with the block.
    QCOMPARE(i18n::QtTexts::active(), nullptr);
    {
        // With true the module owns the application, so the translation is expected from
        // QCoreApplication::translate itself.
        i18n::QtTexts texts(true);
        QVERIFY(texts.setLanguage(i18n::Dispatcher::Portuguese));
        QVERIFY(texts.installedInApplication());
        QCOMPARE(QCoreApplication::translate("QPrintDialog", "Print"), QStringLiteral("Imprimir"));
    }
    // The destructor has to remove what it installed, or the text would still be Portuguese.
    QCOMPARE(QCoreApplication::translate("QPrintDialog", "Print"), before);
}

// The tests create labels, a menu and a message box, so a full QApplication is needed.
QTEST_MAIN(I18nTest)
#include "tst_i18n.moc"
