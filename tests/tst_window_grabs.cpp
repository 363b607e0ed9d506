// Grabs of the report window base and of a consultation window, saved as PNG files
// (in $AUDITORIA_GRAB_DIR, else the working directory), with checks of what a person
// sees in them: the white toolbar strip, the line under it, the buttons in place.
#include "support/WindowSuite.h"

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>
#include <framework/C_Consult_Form5.h>
#include <framework/C_Print_Form5.h>
#include <framework/NumEdit.h>
#include <platform/db/Database.h>
#include <platform/db/FormatSettings.h>
#include <platform/db/Query.h>
#include <platform/ui/Application.h>
#include <platform/ui/DBGrid.h>
#include <platform/ui/SpeedButton.h>
#include <memory>

using testsupport::isWhite;

namespace {

// A report window with a few filter fields, as report windows fill the base.
class SampleReportWindow : public TF_Print_Form5 {
public:
    SampleReportWindow()
    {
        setWindowTitle(QStringLiteral("Relatório de Exemplo"));
        const struct {
            const char *label;
            double value;
        } fields[] = {{"Almoxarifado", 12}, {"Produto", 1234567}, {"Conta Estoque", 0}};
        int y = 52;
        for (const auto &f : fields) {
            auto *label = new QLabel(QString::fromUtf8(f.label), this);
            label->setGeometry(12, y + 3, 90, 16);
            auto *edit = new TNumEdit(this, QStringLiteral("Num%1").arg(y));
            edit->setDecimals(0);
            edit->setGeometry(104, y, 90, 21);
            edit->setValue(f.value);
            y += 30;
        }
    }
};

// Whether the area holds pixels of the buttons' navy caption colour.
bool hasNavyText(const QImage &image, const QRect &area)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qBlue(p) > 90 && qRed(p) < 60 && qGreen(p) < 60)
                return true;
        }
    }
    return false;
}

} // namespace

class WindowGrabsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_app = testsupport::startWindowApplication();
    }
    void cleanupTestCase() { m_app.reset(); }
    void reportWindowBase();
    void consultationWindow();

private:
    void checkToolbar(const QImage &image, const QList<ui::SpeedButton *> &buttons);
    std::unique_ptr<ui::Application> m_app;
};

void WindowGrabsTest::checkToolbar(const QImage &image, const QList<ui::SpeedButton *> &buttons)
{
    // The 5-pixel strip and the free end of the toolbar are white.
    for (int y = 0; y < 33; ++y)
        QVERIFY2(isWhite(image.pixel(image.width() - 3, y)), qPrintable(QStringLiteral("row %1").arg(y)));
    for (int x = 0; x < image.width(); ++x)
        QVERIFY(isWhite(image.pixel(x, 2)));
    // The line under the toolbar: darker than the strip, across the whole width.
    for (int x : {2, image.width() / 2, image.width() - 3})
        QVERIFY(qGray(image.pixel(x, 35)) < 200);
    // Each button shows its caption in navy and its glyph above it.
    for (ui::SpeedButton *b : buttons) {
        const QRect r(b->mapTo(b->window(), QPoint(0, 0)), b->size());
        QVERIFY2(hasNavyText(image, r.adjusted(0, 14, 0, 0)), qPrintable(b->objectName()));
        bool glyph = false;
        for (int y = r.top() + 1; y < r.top() + 13 && !glyph; ++y) {
            for (int x = r.left() + 20; x < r.right() - 20 && !glyph; ++x)
                glyph = !isWhite(image.pixel(x, y));
        }
        QVERIFY2(glyph, qPrintable(b->objectName()));
    }
}

void WindowGrabsTest::reportWindowBase()
{
    auto *w = m_app->createForm<SampleReportWindow>();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    const QImage image = w->grab().toImage();
    QVERIFY(image.save(QDir(testsupport::grabDir()).filePath(QStringLiteral("report-window.png"))));
    QCOMPARE(image.size(), QSize(481, 199));
    checkToolbar(image, {w->B_Visualiza, w->B_Imprime, w->B_Sair});
    // Buttons from the left: Visualiza, Imprime, Sair (the hidden ones take no room).
    QCOMPARE(w->B_Visualiza->geometry(), QRect(0, 2, 65, 26));
    QCOMPARE(w->B_Imprime->x(), 65);
    QCOMPARE(w->B_Sair->x(), 130);
    w->release();
}

void WindowGrabsTest::consultationWindow()
{
    QTemporaryDir dir;
    db::Database database;
    database.setDriver(QStringLiteral("SQLITE"));
    database.setParams({QStringLiteral("SERVER NAME=") + dir.filePath(QStringLiteral("consulta.db"))});
    database.open();
    db::Query setup;
    setup.setSql(QStringLiteral("CREATE TABLE almoxarifado (codigo INTEGER, nome TEXT, saldo REAL);"
                                "INSERT INTO almoxarifado VALUES (12, 'Câmara fria 1', 1520.5), (3, 'Expedição', 88),"
                                " (7, 'Desossa', 310.25)"));
    setup.execSQL();

    auto *w = m_app->createForm<TF_Consult_Form5>();
    w->setWindowTitle(QStringLiteral("Consulta de Almoxarifados"));
    w->resize(520, 260);
    db::Query query;
    query.setSql(QStringList{QStringLiteral("SELECT codigo AS \"Código\", nome AS \"Nome\", saldo AS \"Saldo\""),
                             QStringLiteral("  FROM almoxarifado")});
    auto *grid = new ui::DBGrid(w, QStringLiteral("DBGrid1"));
    grid->setGeometry(8, 44, 504, 208);
    grid->OnTitleClick = [w](ui::DBGridColumn *column) { w->CliqueTitulo(column); };
    query.open();
    grid->setDataSet(&query);
    grid->OnTitleClick(grid->column(1));   // ordered by name, as a title click does
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    const QImage image = w->grab().toImage();
    QVERIFY(image.save(QDir(testsupport::grabDir()).filePath(QStringLiteral("consult-window.png"))));
    checkToolbar(image, {w->B_Sair, w->B_Localiza, w->b_detalhe, w->b_imprime});
    QCOMPARE(w->B_Sair->x(), 1);                 // behind the 1-pixel spacer
    QCOMPARE(w->B_Localiza->x(), 1 + 65 + 8);    // behind the divider
    QCOMPARE(grid->cellText(0, 1), QStringLiteral("Câmara fria 1"));
    QCOMPARE(grid->cellText(1, 1), QStringLiteral("Desossa"));
    w->release();
}

QTEST_MAIN(WindowGrabsTest)
#include "tst_window_grabs.moc"
