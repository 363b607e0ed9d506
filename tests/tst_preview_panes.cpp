// The preview's side pane and text search over the stock audit analytic layout: one outline
// node per page and per product, a product's node showing the page where it starts; a
// search for a document number landing on the page that prints it and counting every hit;
// thumbnails drawn only for the pages in view; the pane hidden and resized; a grab of the
// window with the pane open (in $AUDITORIA_GRAB_DIR, else the working directory).
#include "support/WindowSuite.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QSplitter>
#include <QTabWidget>
#include <QtTest>
#include <audit/AuditReportLayouts.h>
#include <framework/NumEdit.h>
#include <framework/U_Preview.h>
#include <platform/ui/Application.h>
#include <platform/ui/MessageRecorder.h>
#include <platform/ui/SpeedButton.h>
#include <report/DataPipeline.h>
#include <report/OutlinePane.h>
#include <report/PageText.h>
#include <report/Report.h>
#include <report/ThumbnailPane.h>
#include <report/Units.h>
#include <report/Viewer.h>
#include <memory>

namespace {

constexpr int kProducts = 40;
constexpr int kRowsPerProduct = 28;

QString productCode(int p, bool small = false) { return QString::number(small ? p : 10000 + p); }

// The analytic layout over rows shaped as its statement's: 40 products of 28 movements.
// Document "NF 7777" prints on three rows of three products; the others are unique.
struct AnaliticoFixture {
    // `smallCodes`: products 1 to 40, codes like the page numbers.
    explicit AnaliticoFixture(bool smallCodes = false)
        : pipeline(QStringLiteral("ppRelatorioAnalitico"), std::make_unique<report::MemorySource>(columns(), rows(smallCodes)))
    {
        audit::buildAnaliticoLayout(r, pipeline);
        audit::FilterEcho echo{QStringLiteral(" 01 - FRIGORÍFICO TESTE"), QStringLiteral("0 - < Todos >"),
                               QStringLiteral("0 - < Todos >"), QStringLiteral("0 - < Todas >"),
                               QStringLiteral("01/03/2026 a 31/03/2026"), QString()};
        r.beforePrint = [echo](report::Report &rep) {
            audit::printStart(rep, audit::ReportKind::Analitico, echo, [] { return std::optional<QImage>(); },
                              [] { return QStringLiteral("TESTE"); });
        };
        r.detail().beforePrint = [this](report::Band &) {
            audit::showProductOfRow(r, audit::ReportKind::Analitico, pipeline);
        };
    }

    static QStringList columns()
    {
        return {"CODIGO_PRODUTO", "DESCRICAO_PRODUTO", "NOME_GRUPO", "NOME_FAMILIA", "CODIGO_NCM", "DATA_SALDO",
                "CODIGO_ALMOXARIFADO", "OPERACAO", "ORIGEM", "DOCUMENTO", "PESO", "VALOR_UNITARIO", "TOTAL_MOVIMENTO",
                "SALDO_PESO", "SALDO_VALOR_MEDIO", "SALDO_VALOR", "exibir_produto"};
    }

    static std::vector<std::vector<db::Value>> rows(bool smallCodes)
    {
        std::vector<std::vector<db::Value>> out;
        for (int p = 1; p <= kProducts; ++p)
            for (int i = 1; i <= kRowsPerProduct; ++i) {
                const bool shared = i == 5 && (p == 3 || p == 17 || p == 33);
                const QString document = shared ? QStringLiteral("NF 7777") : QStringLiteral("NF %1").arg(p * 100 + i);
                out.push_back({productCode(p, smallCodes), QStringLiteral("PRODUTO DE TESTE NÚMERO %1 - VARIANTE %2").arg(p).arg(p % 3),
                               "CORTES", "BOVINOS", "0201.30.00", QDate(2026, 3, 1 + i % 28), 10, "E", "NF", document,
                               10.0 * i, 25.0, 250.0 * i, 10.0 * i, 25.0, 250.0 * i, i});
            }
        return out;
    }

    report::DataPipeline pipeline;
    report::Report r{QStringLiteral("ppReport_Analitico")};
};

QString pageText(const report::Viewer &viewer, int pageNo)
{
    return report::PageTextIndex::pageText(viewer.page(pageNo));
}

} // namespace

class PreviewPanesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void outlineHasOneNodePerPageAndPerProduct();
    void productNodeShowsThePageWhereItStarts();
    void outlineFollowsPaging();
    void searchLandsOnThePagePrintingTheDocument();
    void searchKeys();
    void thumbnailsAreDrawnOnlyInView();
    void paneHidesAndResizes();
    void grab();
    void wholeWordSearchFindsTheProduct();
    void productNodesCarryCodeAndDescription();
    void smallerOnes();

private:
    void open();
    int pageWhereProductStarts(int product) const;

    std::unique_ptr<ui::Application> m_app;
    std::unique_ptr<ui::ScopedMessageRecorder> m_messages;
    std::unique_ptr<AnaliticoFixture> m_report;
    std::unique_ptr<testsupport::ErrorRecorder> m_errors;
    TF_Preview *m_window = nullptr;
};

void PreviewPanesTest::initTestCase()
{
    m_app = testsupport::startWindowApplication();
}

void PreviewPanesTest::cleanupTestCase()
{
    m_app.reset();
}

void PreviewPanesTest::init()
{
    m_messages = std::make_unique<ui::ScopedMessageRecorder>();
    m_errors = std::make_unique<testsupport::ErrorRecorder>(*m_app);
    m_report = std::make_unique<AnaliticoFixture>();
    m_window = m_app->createForm<TF_Preview>();
}

void PreviewPanesTest::cleanup()
{
    QVERIFY(m_errors->messages().isEmpty());
    if (m_window)
        m_window->release();
    m_window = nullptr;
    m_report.reset();
    m_errors.reset();
    m_messages.reset();
}

void PreviewPanesTest::open()
{
    m_window->ppViewer1->setReport(&m_report->r);
    QVERIFY(testsupport::showActive(m_window));
    QTRY_VERIFY(m_window->executed());
    QVERIFY(m_window->ppViewer1->pageCount() > 25);
}

// The first page whose text holds the product's first movement (its document).
int PreviewPanesTest::pageWhereProductStarts(int product) const
{
    const QString first = QStringLiteral("NF %1\n").arg(product * 100 + 1);
    for (int p = 1; p <= m_window->ppViewer1->pageCount(); ++p)
        if (pageText(*m_window->ppViewer1, p).contains(first))
            return p;
    return 0;
}

void PreviewPanesTest::outlineHasOneNodePerPageAndPerProduct()
{
    open();
    report::OutlinePane *tree = m_window->Estrutura;
    const int pages = m_window->ppViewer1->pageCount();
    QCOMPARE(tree->topLevelItemCount(), pages);
    QStringList products;
    for (int p = 1; p <= pages; ++p) {
        QTreeWidgetItem *page = tree->topLevelItem(p - 1);
        QCOMPARE(page->text(0), QStringLiteral("Página %1").arg(p));
        QCOMPARE(report::OutlinePane::pageOf(page), p);
        for (int c = 0; c < page->childCount(); ++c) {
            products << page->child(c)->text(0);
            QCOMPARE(report::OutlinePane::pageOf(page->child(c)), p);
        }
    }
    QCOMPARE(products.size(), kProducts);
    QCOMPARE(products.first(), QStringLiteral("10001 - PRODUTO DE TESTE NÚMERO 1 - VARIANTE 1"));
    QCOMPARE(products.last(), QStringLiteral("10040 - PRODUTO DE TESTE NÚMERO 40 - VARIANTE 1"));
}

// A product's node shows the page where its first movement prints, by mouse and by Enter.
void PreviewPanesTest::productNodeShowsThePageWhereItStarts()
{
    open();
    report::OutlinePane *tree = m_window->Estrutura;
    for (int product : {17, 38}) {
        QTreeWidgetItem *node = nullptr;
        for (int p = 0; p < tree->topLevelItemCount() && !node; ++p)
            for (int c = 0; c < tree->topLevelItem(p)->childCount(); ++c)
                if (tree->topLevelItem(p)->child(c)->text(0).startsWith(productCode(product)))
                    node = tree->topLevelItem(p)->child(c);
        QVERIFY(node);
        const int expected = pageWhereProductStarts(product);
        QVERIFY(expected > 1);
        m_window->ppViewer1->firstPage();
        tree->scrollToItem(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
        QCOMPARE(m_window->ppViewer1->absolutePageNo(), expected);
        QCOMPARE(m_window->NumEdit1->Value(), double(expected));
        QVERIFY(pageText(*m_window->ppViewer1, expected).contains(productCode(product)));
    }
    // From the keyboard: the node becomes current and Enter shows its page.
    m_window->ppViewer1->firstPage();
    tree->setFocus(Qt::OtherFocusReason);
    QTreeWidgetItem *last = tree->topLevelItem(tree->topLevelItemCount() - 1);
    tree->setCurrentItem(last);
    QTest::keyClick(tree, Qt::Key_Return);
    QCOMPARE(m_window->ppViewer1->absolutePageNo(), tree->topLevelItemCount());
}

void PreviewPanesTest::outlineFollowsPaging()
{
    open();
    m_window->SpeedButton6->Click();
    const int last = m_window->ppViewer1->pageCount();
    QCOMPARE(report::OutlinePane::pageOf(m_window->Estrutura->currentItem()), last);
    m_window->SpeedButton4->Click();
    QCOMPARE(m_window->Estrutura->currentItem(), m_window->Estrutura->pageNode(last - 1));
    QCOMPARE(m_window->Miniaturas->currentIndex().row(), last - 2);
}

// Every hit is counted as the pages print it; the search goes to the page printing the
// document, and on to the next hits.
void PreviewPanesTest::searchLandsOnThePagePrintingTheDocument()
{
    open();
    report::Viewer *viewer = m_window->ppViewer1;
    const QString document = QStringLiteral("NF 1712");
    int expectedTotal = 0;
    int expectedPage = 0;
    for (int p = 1; p <= viewer->pageCount(); ++p) {
        const int n = int(pageText(*viewer, p).count(document));
        expectedTotal += n;
        if (n > 0 && expectedPage == 0)
            expectedPage = p;
    }
    QCOMPARE(expectedTotal, 1);
    QTest::keyClick(m_window->NumEdit1, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), m_window->EditLocalizar);
    QTest::keyClicks(m_window->EditLocalizar, document);
    QTest::keyClick(m_window->EditLocalizar, Qt::Key_Return);
    QCOMPARE(viewer->hitCount(), 1);
    QCOMPARE(viewer->absolutePageNo(), expectedPage);
    QCOMPARE(m_window->L_Ocorrencias->text(), QStringLiteral("1 de 1\nPágina %1").arg(expectedPage));
    QCOMPARE(int(viewer->hitBoxes().size()), 1);

    // A document on three pages, and a text printed on every row of a product.
    struct Case {
        QString text;
        int total;
    };
    for (const Case &c : {Case{QStringLiteral("nf 7777"), 3}, Case{productCode(21), -1}}) {
        viewer->firstPage();   // a search starts from the page shown
        m_window->EditLocalizar->setText(c.text);
        QTest::keyClick(m_window->EditLocalizar, Qt::Key_Return);
        int total = 0;
        QList<int> pagesWithHits;
        for (int p = 1; p <= viewer->pageCount(); ++p) {
            const int n = int(pageText(*viewer, p).count(c.text, Qt::CaseInsensitive));
            total += n;
            if (n > 0)
                pagesWithHits << p;
        }
        if (c.total >= 0)
            QCOMPARE(total, c.total);
        QCOMPARE(viewer->hitCount(), total);
        // Every hit, in order, lands on a page that prints the text.
        QList<int> visited;
        for (int n = 1; n <= total; ++n) {
            QCOMPARE(viewer->currentHit(), n);
            QVERIFY(pagesWithHits.contains(viewer->absolutePageNo()));
            if (visited.isEmpty() || visited.last() != viewer->absolutePageNo())
                visited << viewer->absolutePageNo();
            QTest::keyClick(m_window->EditLocalizar, Qt::Key_Return);   // the same text: next hit
        }
        QCOMPARE(viewer->currentHit(), 1);   // wrapped round
        QCOMPARE(visited, pagesWithHits);
    }
    m_window->EditLocalizar->setText(QStringLiteral("não impresso"));
    QTest::keyClick(m_window->EditLocalizar, Qt::Key_Return);
    QCOMPARE(viewer->hitCount(), 0);
    QCOMPARE(m_window->L_Ocorrencias->text(), QStringLiteral("Nenhuma ocorrência"));
}

// F3 and Shift+F3 from anywhere in the window, the buttons beside the field.
void PreviewPanesTest::searchKeys()
{
    open();
    report::Viewer *viewer = m_window->ppViewer1;
    m_window->EditLocalizar->setText(QStringLiteral("NF 7777"));
    QTest::keyClick(m_window->NumEdit1, Qt::Key_F3);   // a new text: searched
    QCOMPARE(viewer->hitCount(), 3);
    QCOMPARE(viewer->currentHit(), 1);
    QTest::keyClick(m_window->NumEdit1, Qt::Key_F3);
    QCOMPARE(viewer->currentHit(), 2);
    QTest::keyClick(m_window->NumEdit1, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(viewer->currentHit(), 1);
    m_window->B_OcorrenciaAnterior->Click();
    QCOMPARE(viewer->currentHit(), 3);
    m_window->B_ProximaOcorrencia->Click();
    QCOMPARE(viewer->currentHit(), 1);
    QCOMPARE(m_window->NumEdit1->Value(), double(viewer->hitPage(1)));
}

void PreviewPanesTest::thumbnailsAreDrawnOnlyInView()
{
    open();
    report::ThumbnailPane *thumbs = m_window->Miniaturas;
    QVERIFY(thumbs->drawnPages().isEmpty());   // not drawn while the outline is on top
    m_window->PainelLateral->setCurrentWidget(thumbs);
    QTRY_VERIFY(!thumbs->drawnPages().isEmpty());
    const int pages = m_window->ppViewer1->pageCount();
    const QRect view = thumbs->viewport()->rect();
    QVERIFY(thumbs->drawnPages().size() < pages / 2);
    for (int p : thumbs->drawnPages())
        QVERIFY2(thumbs->visualRect(thumbs->model()->index(p - 1, 0)).intersects(view), qPrintable(QString::number(p)));
    QVERIFY(!thumbs->drawnPages().contains(pages));
    // Clicking a thumbnail shows its page; going to the last page brings its thumbnail into view.
    const QModelIndex second = thumbs->model()->index(1, 0);
    QTest::mouseClick(thumbs->viewport(), Qt::LeftButton, {}, thumbs->visualRect(second).center());
    QCOMPARE(m_window->ppViewer1->absolutePageNo(), 2);
    m_window->SpeedButton6->Click();
    QTRY_VERIFY(thumbs->drawnPages().contains(pages));
    QVERIFY(thumbs->drawnPages().size() < pages);
}

// F6 hides and shows the side pane; the splitter gives its room to the pages.
void PreviewPanesTest::paneHidesAndResizes()
{
    open();
    QVERIFY(m_window->PainelLateral->isVisible());
    const int withPane = m_window->ppViewer1->width();
    QTest::keyClick(m_window->NumEdit1, Qt::Key_F6);
    QVERIFY(!m_window->PainelLateral->isVisible());
    QTRY_VERIFY(m_window->ppViewer1->width() > withPane);
    QTest::keyClick(m_window->NumEdit1, Qt::Key_F6);
    QVERIFY(m_window->PainelLateral->isVisible());
    m_window->Splitter1->setSizes({400, 600});
    QTRY_VERIFY(m_window->PainelLateral->width() > 300);
    QCOMPARE(QApplication::focusWidget(), m_window->NumEdit1);
}

// The window with the outline and, apart, with the thumbnails, and a search's hits
// highlighted, left as PNG files.
void PreviewPanesTest::grab()
{
    open();
    m_window->EditLocalizar->setText(QStringLiteral("NF 7777"));
    QTest::keyClick(m_window->EditLocalizar, Qt::Key_Return);
    QTest::keyClick(m_window->EditLocalizar, Qt::Key_Return);
    QApplication::processEvents();
    QVERIFY(m_window->grab().toImage().save(QDir(testsupport::grabDir()).filePath(QStringLiteral("preview-outline.png"))));
    m_window->PainelLateral->setCurrentWidget(m_window->Miniaturas);
    QApplication::processEvents();
    QVERIFY(m_window->grab().toImage().save(QDir(testsupport::grabDir()).filePath(QStringLiteral("preview-thumbnails.png"))));
    QCOMPARE(m_window->L_Ocorrencias->text(),
             QStringLiteral("2 de 3\nPágina %1").arg(m_window->ppViewer1->absolutePageNo()));
}

// Product codes that are also page numbers and the beginning of longer document numbers
// (product 2, page 2, "NF 201"): a whole-word search for a code (the default) lands on the
// product's rows only, never on a page number or inside a document number; searching
// inside words finds those too; Esc in the find field clears the search and keeps the
// window; Ctrl+Z there is the window's Zoom.
void PreviewPanesTest::wholeWordSearchFindsTheProduct()
{
    m_report = std::make_unique<AnaliticoFixture>(true);
    open();
    report::Viewer *viewer = m_window->ppViewer1;
    QVERIFY(m_window->CB_PalavraInteira->isChecked());
    const QString code = QStringLiteral("2");
    QVERIFY(pageText(*viewer, 2).contains(QStringLiteral("\n2\n")));   // the footer's page number
    viewer->firstPage();
    QTest::keyClick(m_window->NumEdit1, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(m_window->EditLocalizar, code);
    QTest::keyClick(m_window->EditLocalizar, Qt::Key_Return);
    const int wholeWords = viewer->hitCount();
    QVERIFY(wholeWords >= 1);
    QCOMPARE(viewer->absolutePageNo(), pageWhereProductStarts(2));
    // Every hit stands alone in the code or the description column (VARIANTE 2), above the footer.
    const double pageHeight = viewer->page(1).size.height();
    for (int n = 1; n <= wholeWords; ++n) {
        QCOMPARE(viewer->currentHit(), n);
        for (const QRectF &b : viewer->hitBoxes()) {
            QVERIFY2(b.left() < report::mmToUnits(6.35 + 51.0), qPrintable(QString::number(b.left())));
            QVERIFY(b.top() < pageHeight - report::mmToUnits(6.35 + 11.1));
        }
        m_window->B_ProximaOcorrencia->Click();
    }
    // Inside words: the page numbers are still not searched, the documents are.
    m_window->CB_PalavraInteira->setChecked(false);
    QVERIFY(viewer->hitCount() > wholeWords);
    QCOMPARE(viewer->searchMatch(), report::SearchMatch::Anywhere);
    m_window->CB_PalavraInteira->setChecked(true);
    QCOMPARE(viewer->hitCount(), wholeWords);

    // Ctrl+Z in the find field: the Zoom list; Esc: the search cleared, the window open.
    m_window->EditLocalizar->setFocus();
    QTest::keyClick(m_window->EditLocalizar, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), m_window->AdrockComboBox1);
    QCOMPARE(m_window->EditLocalizar->text(), code);
    m_window->EditLocalizar->setFocus();
    QTest::keyClick(m_window->EditLocalizar, Qt::Key_Escape);
    QVERIFY(m_window->isVisible());
    QVERIFY(m_window->EditLocalizar->text().isEmpty());
    QCOMPARE(viewer->hitCount(), 0);
    QTest::keyClick(m_window->EditLocalizar, Qt::Key_Escape);
    QVERIFY(m_window->isVisible());
    QCOMPARE(QApplication::focusWidget(), m_window->NumEdit1);
}

// Every product node of the outline carries the product's code and description.
void PreviewPanesTest::productNodesCarryCodeAndDescription()
{
    open();
    report::OutlinePane *outline = m_window->Estrutura;
    int products = 0;
    for (int i = 0; i < outline->topLevelItemCount(); ++i)
        for (int k = 0; k < outline->topLevelItem(i)->childCount(); ++k) {
            const QString text = outline->topLevelItem(i)->child(k)->text(0);
            QVERIFY2(text.contains(QStringLiteral(" - PRODUTO DE TESTE NÚMERO ")), qPrintable(text));
            ++products;
        }
    QVERIFY(products >= kProducts);
    // The pane's width is the user's, kept for the next preview.
    m_window->Splitter1->setSizes({420, 560});
    emit m_window->Splitter1->splitterMoved(420, 1);
    m_window->release();
    m_window = m_app->createForm<TF_Preview>();
    m_report = std::make_unique<AnaliticoFixture>();
    open();
    QTRY_VERIFY(qAbs(m_window->PainelLateral->width() - 420) <= 10);
}

// Page numbers of five digits fit the page field; Cancelar showing does not move the
// controls after it.
void PreviewPanesTest::smallerOnes()
{
    open();
    TNumEdit *field = m_window->NumEdit1;
    field->setValue(23266);
    QCOMPARE(field->text().remove(QLatin1Char('.')), QStringLiteral("23266"));
    QVERIFY(QFontMetrics(field->font()).horizontalAdvance(field->text()) <= field->contentsRect().width() - 6);
    field->setValue(2);
    QCOMPARE(field->font().pointSize(), 10);
    const int before = m_window->Panel4->mapTo(m_window, QPoint()).x();
    m_window->B_Cancelar->setVisible(true);
    QApplication::processEvents();
    QCOMPARE(m_window->Panel4->mapTo(m_window, QPoint()).x(), before);
    m_window->B_Cancelar->setVisible(false);
    QApplication::processEvents();
    QCOMPARE(m_window->Panel4->mapTo(m_window, QPoint()).x(), before);
    QCOMPARE(report::pageNumberText(2015), QStringLiteral("2.015"));
    QCOMPARE(report::pageNumberText(15), QStringLiteral("15"));
}

QTEST_MAIN(PreviewPanesTest)
#include "tst_preview_panes.moc"
