// The report preview window: its layout, generation once per showing, paging by buttons,
// page field and keys, zoom entries, pop-up menu shortcuts, the status line, a failing
// generation, the preview hook of the report window base, and a grab of the window
// (in $AUDITORIA_GRAB_DIR, else the working directory).
#include "support/WindowSuite.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>
#include <framework/C_Print_Form5.h>
#include <framework/NumEdit.h>
#include <framework/U_Preview.h>
#include <platform/db/FormatSettings.h>
#include <platform/ui/Application.h>
#include <platform/ui/MessageRecorder.h>
#include <platform/ui/SpeedButton.h>
#include <report/DataPipeline.h>
#include <report/Report.h>
#include <report/Viewer.h>
#include <functional>
#include <memory>
#include <stdexcept>

namespace {

// Sixty numbered rows, 10 mm each, on A4 portrait: three pages (25, 25 and 10 rows).
struct ListReport {
    ListReport()
        : pipeline(QStringLiteral("ppLista"), std::make_unique<report::MemorySource>(QStringList{"linha"}, rows()))
    {
        r.setDataPipeline(&pipeline);
        r.pageSetup().margins = QMarginsF(10, 10, 10, 10);
        report::Band &header = r.addBand(report::BandKind::Header, QStringLiteral("ppHeaderBand1"), 20);
        auto &title = header.add<report::Label>(QStringLiteral("ppTitulo"));
        title.setText(QStringLiteral("Relatório de linhas"));
        title.setFont(QStringLiteral("Arial"), 14, true);
        title.setGeometry(0, 2, 150, 7);
        r.detail().setHeight(10);
        auto &line = r.detail().add<report::DBText>(QStringLiteral("ppLinha"));
        line.setField(QStringLiteral("linha"));
        line.setFont(QStringLiteral("Arial"), 10);
        line.setGeometry(0, 2, 150, 5);
        r.beforePrint = [this](report::Report &) { ++generations; };
    }

    static std::vector<std::vector<db::Value>> rows()
    {
        std::vector<std::vector<db::Value>> out;
        for (int i = 1; i <= 60; ++i)
            out.push_back({db::Value(QStringLiteral("Linha número %1 do relatório de teste").arg(i))});
        return out;
    }

    report::DataPipeline pipeline;
    report::Report r{QStringLiteral("ppReport_Lista")};
    int generations = 0;
};

} // namespace

class PreviewTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void layout();
    void generatesOncePerShowing();
    void pagingButtons();
    void pageField_data();
    void pageField();
    void keys_data();
    void keys();
    void zoomEntries_data();
    void zoomEntries();
    void showingSelectsPageWidthWithoutZooming();
    void menuShortcuts();
    void failingGenerationLeavesTheWindowUsable();
    void reportWindowPreviewShowsThisWindow();
    void grab();

private:
    void open();
    int vertical() const { return m_window->ppViewer1->verticalScrollBar()->value(); }
    int bottom() const { return m_window->ppViewer1->verticalScrollBar()->maximum(); }

    std::unique_ptr<ui::Application> m_app;
    std::unique_ptr<ui::ScopedMessageRecorder> m_messages;
    std::unique_ptr<ListReport> m_report;
    std::unique_ptr<testsupport::ErrorRecorder> m_errors;
    TF_Preview *m_window = nullptr;
};

void PreviewTest::initTestCase()
{
    m_app = testsupport::startWindowApplication();
}

void PreviewTest::cleanupTestCase()
{
    m_app.reset();
}

void PreviewTest::init()
{
    m_messages = std::make_unique<ui::ScopedMessageRecorder>();
    m_errors = std::make_unique<testsupport::ErrorRecorder>(*m_app);
    m_report = std::make_unique<ListReport>();
    m_window = m_app->createForm<TF_Preview>();
}

void PreviewTest::cleanup()
{
    if (m_window)
        m_window->release();
    m_window = nullptr;
    m_report.reset();
    m_errors.reset();
    TF_Print_Form5::setPreviewHook(nullptr);
    m_messages.reset();
}

// The window opened without a modal loop, as Execute opens it, the page field taking
// the focus as the window becomes active.
void PreviewTest::open()
{
    m_window->ppViewer1->setReport(&m_report->r);
    QVERIFY(testsupport::showActive(m_window));
    QTRY_VERIFY(m_window->executed());
    QCOMPARE(QApplication::focusWidget(), m_window->NumEdit1);
}

void PreviewTest::layout()
{
    TF_Preview *w = m_window;
    QCOMPARE(w->objectName(), QStringLiteral("F_Preview"));
    QCOMPARE(w->windowTitle(), QStringLiteral("Visualização"));
    QVERIFY(w->windowState() & Qt::WindowMaximized);
    QCOMPARE(w->B_Sair->text(), QStringLiteral("&Sair"));
    QCOMPARE(w->B_Sair->toolTip(), QStringLiteral("Fechar a janela"));
    QCOMPARE(w->B_Imprime->text(), QStringLiteral("&Imprime"));
    QCOMPARE(w->B_Imprime->toolTip(), QStringLiteral("Imprimir o relatório"));
    QCOMPARE(w->B_Sair->size(), QSize(65, 50));
    QCOMPARE(w->Label2->text(), QStringLiteral("Paginação"));
    QCOMPARE(w->Label3->text(), QStringLiteral("Zoom"));
    QCOMPARE(w->Panel2->size(), QSize(155, 49));
    QCOMPARE(w->Panel3->size(), QSize(138, 49));
    const QList<std::pair<ui::SpeedButton *, QString>> paging{{w->SpeedButton3, "Primeira página"},
                                                              {w->SpeedButton4, "Página anterior"},
                                                              {w->SpeedButton5, "Próxima página"},
                                                              {w->SpeedButton6, "Última página"}};
    for (const auto &[button, hint] : paging) {
        QCOMPARE(button->toolTip(), hint);
        QCOMPARE(button->size(), QSize(25, 25));
    }
    QCOMPARE(w->NumEdit1->toolTip(), QStringLiteral("Ir para a página ..."));
    QCOMPARE(w->NumEdit1->Decimals(), quint8(0));
    QVERIFY(w->NumEdit1->ShowSeparator());
    QCOMPARE(w->NumEdit1->Value(), 1.0);
    QVERIFY(w->NumEdit1->font().bold());
    QCOMPARE(w->NumEdit1->font().pointSize(), 10);
    QCOMPARE(w->AdrockComboBox1->toolTip(), QStringLiteral("Zoom"));
    QStringList items;
    for (int i = 0; i < w->AdrockComboBox1->count(); ++i)
        items << w->AdrockComboBox1->itemText(i);
    QCOMPARE(items, (QStringList{"Largura da Página", "Página Inteira", "Tamanho Normal", "10%", "25%", "50%", "75%",
                                 "100%", "150%"}));
    QVERIFY(!w->AdrockComboBox1->isEditable());
    QCOMPARE(w->L_Status->text(), QStringLiteral("..."));
    QVERIFY(w->L_Status->font().bold());
    QCOMPARE(w->ppViewer1->deadSpace(), 30);
    QCOMPARE(w->ppViewer1->zoomSetting(), report::Viewer::ZoomSetting::PageWidth);
    QStringList menu;
    for (QAction *a : w->PopupMenu1->actions())
        menu << a->text() + QLatin1Char('\t') + a->shortcut().toString();
    QCOMPARE(menu, (QStringList{"Imprime\tCtrl+P", "-\t", "Ir para página ...\tCtrl+G", "Zoom\tCtrl+Z", "-\t",
                                "Sair\tEsc"}));
}

// The report generates its pages when the page field first takes the focus, once per
// showing: leaving and entering the field again does not generate again.
void PreviewTest::generatesOncePerShowing()
{
    open();
    QCOMPARE(m_report->generations, 1);
    QCOMPARE(m_window->ppViewer1->pageCount(), 3);
    for (int i = 0; i < 3; ++i) {
        m_window->AdrockComboBox1->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), m_window->AdrockComboBox1);
        m_window->NumEdit1->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), m_window->NumEdit1);
    }
    QCOMPARE(m_report->generations, 1);

    // A new showing generates once more.
    m_window->B_Sair->Click();
    QTRY_VERIFY(!m_window->isVisible());
    QVERIFY(testsupport::showActive(m_window));
    QTRY_COMPARE(m_report->generations, 2);
    QVERIFY(m_window->executed());
}

void PreviewTest::pagingButtons()
{
    open();
    const QList<std::pair<ui::SpeedButton *, int>> steps{{m_window->SpeedButton5, 2}, {m_window->SpeedButton5, 3},
                                                          {m_window->SpeedButton5, 3}, {m_window->SpeedButton3, 1},
                                                          {m_window->SpeedButton6, 3}, {m_window->SpeedButton4, 2}};
    for (const auto &[button, page] : steps) {
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(m_window->ppViewer1->absolutePageNo(), page);
        QCOMPARE(m_window->NumEdit1->Value(), double(page));
        QCOMPARE(m_window->L_Status->text(), QStringLiteral("Página %1 de 3").arg(page));
    }
    QVERIFY(m_errors->messages().isEmpty());
}

void PreviewTest::pageField_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("page");
    QTest::newRow("page 2") << "2" << 2;
    QTest::newRow("page 3") << "3" << 3;
    QTest::newRow("beyond the last page") << "99" << 3;
}

// A page number typed into the field and Enter go to that page.
void PreviewTest::pageField()
{
    QFETCH(QString, typed);
    QFETCH(int, page);
    open();
    QTest::keyClicks(m_window->NumEdit1, typed);
    QTest::keyClick(m_window->NumEdit1, Qt::Key_Return);
    QCOMPARE(m_window->ppViewer1->absolutePageNo(), page);
    QCOMPARE(m_window->NumEdit1->Value(), double(page));
    QCOMPARE(QApplication::focusWidget(), m_window->NumEdit1);
}

void PreviewTest::keys_data()
{
    // Start: page and vertical position ("top", "bottom" or pixels); then the key and its
    // modifiers; then the page and position that follow.
    QTest::addColumn<int>("startPage");
    QTest::addColumn<QString>("startAt");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("at");
    const int none = Qt::NoModifier;
    const int ctrl = Qt::ControlModifier;
    QTest::newRow("Page Down scrolls") << 1 << "100" << int(Qt::Key_PageDown) << none << 1 << "300";
    QTest::newRow("Page Down at the bottom: next page, top") << 1 << "bottom" << int(Qt::Key_PageDown) << none << 2 << "top";
    QTest::newRow("Page Down at the bottom of the last page: top") << 3 << "bottom" << int(Qt::Key_PageDown) << none << 3 << "top";
    QTest::newRow("Page Up scrolls") << 2 << "500" << int(Qt::Key_PageUp) << none << 2 << "300";
    QTest::newRow("Page Up at the top: previous page, bottom") << 2 << "top" << int(Qt::Key_PageUp) << none << 1 << "bottom";
    QTest::newRow("Ctrl+End: last page") << 1 << "100" << int(Qt::Key_End) << ctrl << 3 << "top";
    QTest::newRow("Ctrl+Shift+End: bottom of the page") << 1 << "100" << int(Qt::Key_End) << int(ctrl | Qt::ShiftModifier) << 1 << "bottom";
    QTest::newRow("End: bottom of the page") << 2 << "100" << int(Qt::Key_End) << none << 2 << "bottom";
    QTest::newRow("Ctrl+Home: first page") << 3 << "100" << int(Qt::Key_Home) << ctrl << 1 << "top";
    QTest::newRow("Shift+Home: top of the page") << 3 << "100" << int(Qt::Key_Home) << int(Qt::ShiftModifier) << 3 << "top";
    QTest::newRow("Up") << 2 << "100" << int(Qt::Key_Up) << none << 2 << "80";
    QTest::newRow("Down") << 2 << "100" << int(Qt::Key_Down) << none << 2 << "120";
}

// The keys of the page field page and scroll the viewer (its scroll bars step 20 pixels).
void PreviewTest::keys()
{
    QFETCH(int, startPage);
    QFETCH(QString, startAt);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, page);
    QFETCH(QString, at);
    open();
    m_window->ppViewer1->setZoomPercentage(150);   // taller and wider than the window
    m_window->ppViewer1->gotoPage(startPage);
    QVERIFY(bottom() > 600);
    QScrollBar *v = m_window->ppViewer1->verticalScrollBar();
    v->setValue(startAt == QLatin1String("top") ? 0 : startAt == QLatin1String("bottom") ? bottom() : startAt.toInt());
    QTest::keyClick(m_window->NumEdit1, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(m_window->ppViewer1->absolutePageNo(), page);
    QCOMPARE(m_window->NumEdit1->Value(), double(page));
    QCOMPARE(vertical(), at == QLatin1String("top") ? 0 : at == QLatin1String("bottom") ? bottom() : at.toInt());
}

void PreviewTest::zoomEntries_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("setting");
    QTest::addColumn<int>("percent");
    using Zoom = report::Viewer::ZoomSetting;
    QTest::newRow("page width") << "Largura da Página" << int(Zoom::PageWidth) << 0;
    QTest::newRow("whole page") << "Página Inteira" << int(Zoom::WholePage) << 0;
    QTest::newRow("normal size") << "Tamanho Normal" << int(Zoom::Percentage) << 100;
    for (int percent : {10, 25, 50, 75, 100, 150})
        QTest::newRow(qPrintable(QStringLiteral("%1%").arg(percent)))
            << QStringLiteral("%1%").arg(percent) << int(Zoom::Percentage) << percent;
}

// Choosing an entry sets the viewer's zoom and gives the focus back to the page field,
// which does not generate the report again.
void PreviewTest::zoomEntries()
{
    QFETCH(QString, entry);
    QFETCH(int, setting);
    QFETCH(int, percent);
    open();
    // Start from another zoom than the entry's.
    m_window->ppViewer1->setZoomPercentage(setting == int(report::Viewer::ZoomSetting::Percentage) ? 33 : 100);
    QComboBox *combo = m_window->AdrockComboBox1;
    combo->setFocus(Qt::MouseFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), combo);
    const int index = combo->findText(entry);
    combo->setCurrentIndex(index);
    emit combo->activated(index);
    QCOMPARE(int(m_window->ppViewer1->zoomSetting()), setting);
    if (percent)
        QCOMPARE(m_window->ppViewer1->zoomPercentage(), percent);
    QCOMPARE(QApplication::focusWidget(), m_window->NumEdit1);
    QCOMPARE(m_report->generations, 1);
}

// Each showing selects "Largura da Página" in the list without zooming.
void PreviewTest::showingSelectsPageWidthWithoutZooming()
{
    open();
    QComboBox *combo = m_window->AdrockComboBox1;
    const int half = combo->findText(QStringLiteral("50%"));
    combo->setCurrentIndex(half);
    emit combo->activated(half);
    QCOMPARE(m_window->ppViewer1->zoomPercentage(), 50);
    m_window->hide();
    m_window->show();
    QCOMPARE(combo->currentIndex(), 0);
    QCOMPARE(m_window->ppViewer1->zoomSetting(), report::Viewer::ZoomSetting::Percentage);
    QCOMPARE(m_window->ppViewer1->zoomPercentage(), 50);
}

// The pop-up menu's shortcuts work wherever the focus is, also over the page field's own
// keys (Ctrl+Z).
void PreviewTest::menuShortcuts()
{
    open();
    int prints = 0;
    m_window->B_Imprime->OnClick = [&](QObject *) { ++prints; };
    QTest::keyClick(m_window->NumEdit1, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), m_window->AdrockComboBox1);
    QTest::keyClick(m_window->AdrockComboBox1, Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), m_window->NumEdit1);
    QTest::keyClick(m_window->NumEdit1, Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(prints, 1);
    QTest::keyClick(m_window->AdrockComboBox1, Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(prints, 2);
    QTest::keyClick(m_window->NumEdit1, Qt::Key_Escape);
    QTRY_VERIFY(!m_window->isVisible());
    QVERIFY(m_errors->messages().isEmpty());
}

// A report that fails while generating: the error goes to the application's error
// handling, the window stays open and tries again the next time the field is entered.
void PreviewTest::failingGenerationLeavesTheWindowUsable()
{
    bool fail = true;
    m_report->r.detail().beforePrint = [&](report::Band &) {
        if (fail)
            throw std::runtime_error("falha ao gerar as páginas");
    };
    m_window->ppViewer1->setReport(&m_report->r);
    QVERIFY(testsupport::showActive(m_window));
    QTRY_COMPARE(m_errors->messages(), QStringList{"falha ao gerar as páginas"});
    QVERIFY(!m_window->executed());
    QVERIFY(m_window->isVisible());
    fail = false;
    m_window->AdrockComboBox1->setFocus(Qt::TabFocusReason);
    m_window->NumEdit1->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(m_window->executed());
    QCOMPARE(m_window->ppViewer1->pageCount(), 3);
}

// The report window base shows its reports here: a preview window owned by the
// application object, in F_Preview while it shows, released when it closes.
void PreviewTest::reportWindowPreviewShowsThisWindow()
{
    installPreviewHook();
    QVERIFY(TF_Print_Form5::hasPreviewHook());
    auto *reportWindow = ui::makeForm<TF_Print_Form5>();
    const auto releaseReportWindow = qScopeGuard([reportWindow] { reportWindow->release(); });
    const int ownedBefore = m_app->windowCount();
    QPointer<TF_Preview> shown;
    int owned = 0;
    report::Report *previewed = nullptr;
    QTimer::singleShot(0, [&] {
        shown = F_Preview;
        owned = m_app->windowCount();
        if (shown) {
            previewed = shown->ppViewer1->report();
            QTRY_VERIFY(shown->executed());
            shown->B_Sair->Click();
        }
    });
    reportWindow->Preview(reportWindow, &m_report->r);
    QCOMPARE(previewed, &m_report->r);
    QCOMPARE(owned, ownedBefore + 1);
    QCOMPARE(m_report->generations, 1);
    QVERIFY(shown.isNull());   // released
    QCOMPARE(F_Preview, nullptr);
    QCOMPARE(m_app->windowCount(), ownedBefore);
}

// The window as a person sees it, left as a PNG: toolbar with both groups, the page at
// the page width, the status line.
void PreviewTest::grab()
{
    open();
    m_window->SpeedButton5->Click();
    QApplication::processEvents();
    const QImage image = m_window->grab().toImage();
    QVERIFY(image.save(QDir(testsupport::grabDir()).filePath(QStringLiteral("preview-window.png"))));
    // The page fills the width between the dead spaces and is white where nothing prints.
    const QRect page = m_window->ppViewer1->pageRect().translated(m_window->ppViewer1->viewport()->mapTo(m_window, QPoint()));
    QCOMPARE(page.left(), m_window->ppViewer1->x() + 30);
    QCOMPARE(image.pixelColor(page.right() - 5, page.top() + 5), QColor(Qt::white));
    QCOMPARE(m_window->L_Status->text(), QStringLiteral("Página 2 de 3"));
}

QTEST_MAIN(PreviewTest)
#include "tst_preview.moc"
