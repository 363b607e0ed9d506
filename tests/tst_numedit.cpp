// The numeric edit on a locale with the comma as decimal separator and the full stop
// as thousands separator: typing key by key, reading the value, the displays with and
// without the focus, the range check on leaving.
#include "support/WindowSuite.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>
#include <framework/NumEdit.h>
#include <platform/db/FormatSettings.h>
#include <platform/ui/Application.h>
#include <platform/ui/Beep.h>
#include <platform/ui/MessageRecorder.h>
#include <memory>

// Each test works on a fresh window with the numeric edit and a plain line edit after it, so
// leaving and entering can be tested with Tab, mouse or clearFocus. Beeps are judged by the
// difference in a running count, and the number format is changed once for the whole suite.
class NumEditTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void typing_data();
    void typing();
    void keyPressHandlerRunsFirst();
    void typingStopsAtVisibleWidth();

    void value_data();
    void value();
    void displays_data();
    void displays();
    void settingValueOrDecimalsReformats();
    void unfocusedPaintingFollowsAlignment_data();
    void unfocusedPaintingFollowsAlignment();
    void unfocusedPaintingShowsGrouping();

    void focusGainedNormalisesAndSelects();
    void clickIntoUnfocusedSelectsAll();
    void leavingInRangeRaisesExit();
    void outOfRangeKeepsFocus_data();
    void outOfRangeKeepsFocus();
    void outOfRangeWithoutHandlerBeeps();
    void outOfRangeKeepsFocusAgainstMouse();
    void outOfRangeKeepsFocusWhenTakenAway();
    void keyDownCanSwallow();

private:
    // Needed by tests that depend on focus or painting; those that only read or set the value work
    // on the window unshown.
    void showWindow();
    void typeKey(const QString &key);

    std::unique_ptr<ui::Application> m_app;
    std::unique_ptr<ui::ScopedMessageRecorder> m_messages;
    // The module's format as it was before the suite changed it, written back in cleanupTestCase.
    db::FormatSettings m_savedFormat;
    // Owns the layout and both edits as its children, so deleting it in cleanup leaves m_edit and
    // m_next dangling until init sets them again.
    QWidget *m_window = nullptr;
    TNumEdit *m_edit = nullptr;
    QLineEdit *m_next = nullptr;
};

void NumEditTest::initTestCase()
{
    m_app = std::make_unique<ui::Application>();
    // The copy has to be taken before the next call replaces the module's format.
    m_savedFormat = db::FormatSettings::module();
    testsupport::usePlantNumberFormat();
}

void NumEditTest::cleanupTestCase()
{
    db::FormatSettings::module() = m_savedFormat;
    m_app.reset();
}

void NumEditTest::init()
{
    m_messages = std::make_unique<ui::ScopedMessageRecorder>();
    m_window = new QWidget;
    auto *layout = new QVBoxLayout(m_window);
    // The name matters to value_data, where a text equal to the control's name must read as 0.
    m_edit = new TNumEdit(m_window, QStringLiteral("NumTeste"));
    // Typing stops once the text fills the visible width, so the edit is made wide enough for the
    // texts used here. typingStopsAtVisibleWidth narrows it on purpose.
    m_edit->setFixedWidth(160);
    // Created after m_edit, which puts it next in the tab order: Tab goes from the edit to this
    // field, and from this field round to the edit again.
    m_next = new QLineEdit(m_window);
    m_next->setObjectName(QStringLiteral("next"));
    layout->addWidget(m_edit);
    layout->addWidget(m_next);
}

void NumEditTest::cleanup()
{
    // The window goes while the message recorder is still in place, so the recorder covers its
    // destruction too.
    delete m_window;
    m_window = nullptr;
    m_messages.reset();
}

void NumEditTest::showWindow()
{
    // A failed QVERIFY returns from this helper alone; the failure is recorded, but the calling
    // test runs on.
    QVERIFY(testsupport::showActive(m_window));
}

// Turns the key column of typing_data into a key event: "BS" is backspace, "^C" and "^V" are copy
// and paste, and otherwise the first character is typed.
void NumEditTest::typeKey(const QString &key)
{
    if (key == QLatin1String("BS"))
        QTest::keyClick(m_edit, Qt::Key_Backspace);
    else if (key == QLatin1String("^C"))
        QTest::keyClick(m_edit, Qt::Key_C, Qt::ControlModifier);
    else if (key == QLatin1String("^V"))
        QTest::keyClick(m_edit, Qt::Key_V, Qt::ControlModifier);
    else
        QTest::keyClick(m_edit, key.at(0).toLatin1());
}

// Each row gives the text and caret or selection before one key, and the text, caret and beep
// after it. A beep means that the key was refused.
void NumEditTest::typing_data()
{
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("selStart");    // caret position when selLength is 0
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("caretAfter");
    QTest::addColumn<bool>("beep");

    QTest::newRow("digit at the end, decimals full") << 2 << "12,34" << 5 << 0 << "5" << "12,34" << 5 << true;
    // The 9 goes in at position 3 and pushes the last decimal out: "12,34" becomes "12,93", not
    // "12,934".
    QTest::newRow("digit right behind the comma") << 2 << "12,34" << 3 << 0 << "9" << "12,93" << 4 << false;
    QTest::newRow("digit in the integer part") << 2 << "12,34" << 1 << 0 << "7" << "172,34" << 2 << false;
    QTest::newRow("digit replaces a selected decimal") << 2 << "12,34" << 3 << 1 << "5" << "12,54" << 4 << false;
    // The minus switches the sign wherever the caret stands, and the caret moves along with its
    // digit: from 1 to 2 when the sign appears, from 2 to 1 when it goes.
    QTest::newRow("minus makes negative") << 2 << "15,00" << 1 << 0 << "-" << "-15,00" << 2 << false;
    QTest::newRow("minus makes positive again") << 2 << "-15,00" << 2 << 0 << "-" << "15,00" << 1 << false;
    QTest::newRow("minus at the start of a negative") << 2 << "-15,00" << 0 << 0 << "-" << "15,00" << 0 << false;
    // Zero takes no sign, yet the key is not refused with a beep.
    QTest::newRow("minus on zero") << 2 << "0,00" << 1 << 0 << "-" << "0,00" << 1 << false;
    QTest::newRow("minus replaces the whole text") << 2 << "12,34" << 0 << 5 << "-" << "-" << 1 << false;
    QTest::newRow("full stop types a comma") << 2 << "12" << 2 << 0 << "." << "12," << 3 << false;
    QTest::newRow("letter") << 2 << "12" << 2 << 0 << "a" << "12" << 2 << true;
    // The comma splits "1234" into "1" and "234", and two decimals leave "1,23".
    QTest::newRow("comma cuts the digits beyond the decimals") << 2 << "1234" << 1 << 0 << "," << "1,23" << 2 << false;
    QTest::newRow("comma where there is one jumps behind it") << 2 << "12,34" << 0 << 0 << "," << "12,34" << 3 << false;
    QTest::newRow("comma with the whole text selected") << 2 << "12,34" << 0 << 5 << "," << "," << 1 << false;
    QTest::newRow("comma without decimals") << 0 << "12" << 2 << 0 << "," << "12" << 2 << true;
    // Nothing may stand in front of the minus, so digit and backspace are refused there. With the
    // minus selected, as two rows further down, the digit replaces it.
    QTest::newRow("digit in front of the minus") << 2 << "-5" << 0 << 0 << "7" << "-5" << 0 << true;
    QTest::newRow("backspace in front of the minus") << 2 << "-5" << 0 << 0 << "BS" << "-5" << 0 << true;
    QTest::newRow("digit over a selected negative") << 2 << "-5" << 0 << 2 << "7" << "7" << 1 << false;
    QTest::newRow("backspace at the end, decimals full") << 2 << "12,34" << 5 << 0 << "BS" << "12,3" << 4 << false;
    // Backspace inside full decimals: the last decimal goes first, then the one before the caret.
    QTest::newRow("backspace inside full decimals") << 2 << "12,34" << 4 << 0 << "BS" << "12," << 3 << false;
    // With the caret at the end of full decimals even the copy shortcut beeps; text and caret stay
    // as they are.
    QTest::newRow("copy at the end, decimals full") << 2 << "12,34" << 5 << 0 << "^C" << "12,34" << 5 << true;
    // The clipboard holds the "x9" set in typing(), and the letter gets in because the key filter
    // does not look at pasted text.
    QTest::newRow("paste is not filtered") << 2 << "12" << 2 << 0 << "^V" << "12x9" << 4 << false;
}

void NumEditTest::typing()
{
    QFETCH(int, decimals);
    QFETCH(QString, before);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(QString, key);
    QFETCH(QString, after);
    QFETCH(int, caretAfter);
    QFETCH(bool, beep);

    QGuiApplication::clipboard()->setText(QStringLiteral("x9"));
    m_edit->setDecimals(quint8(decimals));
    showWindow();
    m_edit->setFocus(Qt::TabFocusReason);
    QVERIFY(m_edit->hasFocus());
    // Set after the focus has arrived, because gaining it reformats the text and selects it all; a
    // "12" set earlier would have become "12,00".
    m_edit->setText(before);
    if (selLength > 0)
        m_edit->setSelection(selStart, selLength);
    else
        m_edit->setCursorPosition(selStart);

    // The count runs on through the whole suite, so only the difference across the one key says
    // anything.
    const quint64 beeps = ui::beepCount();
    typeKey(key);
    QCOMPARE(m_edit->text(), after);
    QCOMPARE(m_edit->cursorPosition(), caretAfter);
    QCOMPARE(ui::beepCount() - beeps, beep ? 1u : 0u);
}

// OnKeyPress gets the character by reference before the edit's own filter. The 'x' turned into '5'
// is typed as a digit and the nulled 'y' vanishes, both without the beep that a letter would
// cause.
void NumEditTest::keyPressHandlerRunsFirst()
{
    showWindow();
    m_edit->setFocus(Qt::TabFocusReason);
    m_edit->setText(QStringLiteral("12"));
    m_edit->setCursorPosition(2);
    QList<QChar> seen;
    m_edit->OnKeyPress = [&](QObject *sender, QChar &key) {
        QCOMPARE(sender, m_edit);
        seen << key;
        if (key == QLatin1Char('x'))
            key = QLatin1Char('5');      // a handler may change the character...
        else if (key == QLatin1Char('y'))
            key = QChar();               // ...or swallow it
    };
    const quint64 beeps = ui::beepCount();
    QTest::keyClick(m_edit, 'x');
    QTest::keyClick(m_edit, 'y');
    QCOMPARE(m_edit->text(), QStringLiteral("125"));
    QCOMPARE(ui::beepCount(), beeps);
    QCOMPARE(seen, (QList<QChar>{QLatin1Char('x'), QLatin1Char('y')}));
}

void NumEditTest::typingStopsAtVisibleWidth()
{
    m_edit->setFixedWidth(60);
    m_edit->setDecimals(0);
    showWindow();
    m_edit->setFocus(Qt::TabFocusReason);
    m_edit->setText(QString());
    // Thirty digits are far more than 60 pixels can show. The checks want more than 2 of them
    // accepted, fewer than 30, and the accepted text narrower than the control.
    for (int i = 0; i < 30; ++i)
        QTest::keyClick(m_edit, '8');
    const int typed = int(m_edit->text().size());
    QVERIFY2(typed > 2 && typed < 30, qPrintable(m_edit->text()));
    QVERIFY(m_edit->fontMetrics().horizontalAdvance(m_edit->text()) < m_edit->width());
}

// Reading is lenient: full stops, letters, a second comma and a minus after the first position are
// skipped. "1,2,3" thus reads 1.23 and "12-3" reads 123; with no digit left the value is 0.
void NumEditTest::value_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("grouped") << "1.234,56" << 1234.56;
    QTest::newRow("minus inside") << "12-3" << 123.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("negative") << "-7,5" << -7.5;
    QTest::newRow("second comma skipped") << "1,2,3" << 1.23;
    QTest::newRow("letters skipped") << "a1b2" << 12.0;
    QTest::newRow("minus alone") << "-" << 0.0;
    QTest::newRow("the control's name") << "NumTeste" << 0.0;
}

void NumEditTest::value()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    m_edit->setText(text);
    QCOMPARE(m_edit->Value(), value);
}

// "fixed" is the text for editing, without thousands separators; "grouped" is what the edit shows
// without the focus.
void NumEditTest::displays_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("fixed");
    QTest::addColumn<QString>("grouped");
    QTest::newRow("millions") << 1234567.5 << 2 << "1234567,50" << "1.234.567,50";
    QTest::newRow("negative thousands") << -1234.5 << 2 << "-1234,50" << "-1.234,50";
    QTest::newRow("hundreds") << 999.0 << 2 << "999,00" << "999,00";
    QTest::newRow("whole number") << 1234567.0 << 0 << "1234567" << "1.234.567";
    QTest::newRow("rounded") << 2.346 << 2 << "2,35" << "2,35";
    // Rounds to zero at two decimals and must then lose its sign: "0,00", not "-0,00".
    QTest::newRow("tiny negative") << -0.001 << 2 << "0,00" << "0,00";
}

void NumEditTest::displays()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, fixed);
    QFETCH(QString, grouped);
    m_edit->setDecimals(quint8(decimals));
    m_edit->setValue(value);
    QCOMPARE(m_edit->text(), fixed);
    QCOMPARE(m_edit->UnfocusedText(), grouped);
    // With the separator off, the display without focus must equal the editing text.
    m_edit->setShowSeparator(false);
    QCOMPARE(m_edit->UnfocusedText(), fixed);
}

void NumEditTest::settingValueOrDecimalsReformats()
{
    showWindow();
    m_edit->setValue(12.5);
    QCOMPARE(m_edit->text(), QStringLiteral("12,50"));
    m_edit->setDecimals(3);
    QCOMPARE(m_edit->text(), QStringLiteral("12,500"));
    m_edit->setFocus(Qt::TabFocusReason);
    // With the focus in the edit, a new value is formatted with the current 3 decimals and
    // selected as a whole, as on entering.
    m_edit->setValue(7);
    QCOMPARE(m_edit->text(), QStringLiteral("7,000"));
    QCOMPARE(m_edit->selectedText(), m_edit->text());
}

namespace {

// The columns that hold dark (text) pixels, as [first, last].
QPair<int, int> inkColumns(const QImage &image)
{
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 4; y < image.height() - 4; ++y) {
            if (qGray(image.pixel(x, y)) < 100) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

} // namespace

void NumEditTest::unfocusedPaintingFollowsAlignment_data()
{
    QTest::addColumn<int>("alignment");
    QTest::newRow("left") << int(TNumEdit::TAlignment::taLeftJustify);
    QTest::newRow("right") << int(TNumEdit::TAlignment::taRightJustify);
    QTest::newRow("centre") << int(TNumEdit::TAlignment::taCenter);
}

void NumEditTest::unfocusedPaintingFollowsAlignment()
{
    QFETCH(int, alignment);
    m_edit->setAlignment(TNumEdit::TAlignment(alignment));
    m_edit->setValue(1234.5);
    // The other field takes the focus before the window is shown, so the edit paints its grouped
    // display and not the editing text.
    m_next->setFocus();
    showWindow();
    QVERIFY(!m_edit->hasFocus());
    const QImage image = m_edit->grab().toImage();
    const auto [first, last] = inkColumns(image);
    QVERIFY(first >= 0);
    const int w = image.width();
    const int textWidth = m_edit->fontMetrics().horizontalAdvance(QStringLiteral("1.234,50"));
    const int inkWidth = last - first + 1;
    // The dark pixels may be up to 5 columns narrower than the font's advance width, which
    // includes the blank space beside the first and last characters.
    QVERIFY2(inkWidth <= textWidth && inkWidth >= textWidth - 5,
             qPrintable(QStringLiteral("ink %1..%2, text width %3").arg(first).arg(last).arg(textWidth)));
    switch (TNumEdit::TAlignment(alignment)) {
    case TNumEdit::TAlignment::taLeftJustify: QVERIFY2(first >= 3 && first <= 7, qPrintable(QString::number(first))); break;
    // w - 1 - last is the number of blank columns to the right of the text: in a 160 pixel image,
    // a last dark column of 153 leaves 6, within 3 to 9.
    case TNumEdit::TAlignment::taRightJustify: QVERIFY2(w - 1 - last >= 3 && w - 1 - last <= 9, qPrintable(QString::number(last))); break;
    case TNumEdit::TAlignment::taCenter: QVERIFY(qAbs((first + last) / 2 - w / 2) <= 2); break;
    }
}

void NumEditTest::unfocusedPaintingShowsGrouping()
{
    m_edit->setValue(1234567.5);
    m_next->setFocus();
    showWindow();
    const auto grouped = inkColumns(m_edit->grab().toImage());
    m_edit->setShowSeparator(false);
    const auto plain = inkColumns(m_edit->grab().toImage());
    const int groupedWidth = grouped.second - grouped.first;
    const int plainWidth = plain.second - plain.first;
    // "1.234.567,50" has two full stops more than "1234567,50", so its ink must be wider, with the
    // difference showing on the left.
    QVERIFY(groupedWidth > plainWidth);
    QCOMPARE(grouped.second, plain.second);   // both right-aligned at the same edge
}

void NumEditTest::focusGainedNormalisesAndSelects()
{
    int entered = 0;
    m_edit->OnEnter = [&](QObject *) {
        ++entered;
        QCOMPARE(m_edit->text(), QStringLiteral("1234,00"));   // already normalised for the handler
    };
    m_next->setFocus();
    showWindow();
    m_edit->setText(QStringLiteral("1.234"));
    // The edit is the first field, so Tab from the last one wraps round to it. "1.234" then reads
    // as 1234 and is rewritten as "1234,00" before OnEnter runs.
    QTest::keyClick(m_next, Qt::Key_Tab);
    QVERIFY(m_edit->hasFocus());
    QCOMPARE(entered, 1);
    QCOMPARE(m_edit->text(), QStringLiteral("1234,00"));
    QCOMPARE(m_edit->selectedText(), m_edit->text());
}

void NumEditTest::clickIntoUnfocusedSelectsAll()
{
    m_edit->setValue(5678.25);
    m_next->setFocus();
    showWindow();
    // Lands 12 pixels from the right edge, over the right-aligned digits. There a plain line edit
    // would just place its caret, so the full selection comes from gaining the focus.
    QTest::mouseClick(m_edit, Qt::LeftButton, {}, QPoint(m_edit->width() - 12, m_edit->height() / 2));
    QVERIFY(m_edit->hasFocus());
    QCOMPARE(m_edit->selectedText(), QStringLiteral("5678,25"));
    // A click into the focused control only places the caret.
    QTest::mouseClick(m_edit, Qt::LeftButton, {}, QPoint(m_edit->width() - 12, m_edit->height() / 2));
    QVERIFY(!m_edit->hasSelectedText());
}

void NumEditTest::leavingInRangeRaisesExit()
{
    int exits = 0;
    m_edit->setMinValue(1);
    m_edit->setMaxValue(10);
    m_edit->OnExit = [&](QObject *sender) {
        QCOMPARE(sender, m_edit);
        ++exits;
    };
    showWindow();
    m_edit->setFocus(Qt::TabFocusReason);
    // The upper limit itself, which shows that the range includes its ends.
    m_edit->setText(QStringLiteral("10"));
    QTest::keyClick(m_edit, Qt::Key_Tab);
    QVERIFY(m_next->hasFocus());
    QCOMPARE(exits, 1);
}

// The range applies with either limit at 0: in the third row 5 is refused for lying above the
// maximum of 0, although it is above the minimum of 1.
void NumEditTest::outOfRangeKeepsFocus_data()
{
    QTest::addColumn<double>("minValue");
    QTest::addColumn<double>("maxValue");
    QTest::addColumn<QString>("text");
    QTest::newRow("above the range") << 1.0 << 10.0 << "11";
    QTest::newRow("below the range") << 1.0 << 10.0 << "0,5";
    QTest::newRow("maximum 0 with a minimum") << 1.0 << 0.0 << "5";
    QTest::newRow("negative below") << -5.0 << 0.0 << "-6";
}

void NumEditTest::outOfRangeKeepsFocus()
{
    QFETCH(double, minValue);
    QFETCH(double, maxValue);
    QFETCH(QString, text);
    int outOfRange = 0, exits = 0;
    m_edit->setMinValue(minValue);
    m_edit->setMaxValue(maxValue);
    m_edit->OnOutOfRange = [&](QObject *sender) {
        QCOMPARE(sender, m_edit);
        ++outOfRange;
    };
    m_edit->OnExit = [&](QObject *) { ++exits; };
    showWindow();
    m_edit->setFocus(Qt::TabFocusReason);
    m_edit->setText(text);
    // Clears any selection first, so the selected text at the end must come from the refused exit.
    m_edit->setCursorPosition(0);
    QTest::keyClick(m_edit, Qt::Key_Tab);
    QVERIFY(m_edit->hasFocus());
    QCOMPARE(outOfRange, 1);
    QCOMPARE(exits, 0);
    QCOMPARE(m_edit->text(), text);
    QCOMPARE(m_edit->selectedText(), text);
}

// With no OnOutOfRange set, the refusal is reported by exactly one beep and the focus still stays.
void NumEditTest::outOfRangeWithoutHandlerBeeps()
{
    m_edit->setMinValue(1);
    m_edit->setMaxValue(10);
    showWindow();
    m_edit->setFocus(Qt::TabFocusReason);
    m_edit->setText(QStringLiteral("11"));
    const quint64 beeps = ui::beepCount();
    QTest::keyClick(m_edit, Qt::Key_Tab);
    QCOMPARE(ui::beepCount() - beeps, 1u);
    QVERIFY(m_edit->hasFocus());
}

void NumEditTest::outOfRangeKeepsFocusAgainstMouse()
{
    int outOfRange = 0, exits = 0, nextFocusIns = 0;
    m_edit->setMinValue(1);
    m_edit->setMaxValue(10);
    m_edit->OnOutOfRange = [&](QObject *) { ++outOfRange; };
    m_edit->OnExit = [&](QObject *) { ++exits; };
    QObject::connect(qApp, &QApplication::focusChanged, m_window, [&](QWidget *, QWidget *now) {
        if (now == m_next)
            ++nextFocusIns;
    });
    showWindow();
    m_edit->setFocus(Qt::TabFocusReason);
    m_edit->setText(QStringLiteral("11"));
    // The mouse gives the focus to the other field directly, without the Tab key passing through
    // the edit. By the time the click returns, the edit must have it back, with one report and no
    // OnExit.
    QTest::mouseClick(m_next, Qt::LeftButton);
    QVERIFY(m_edit->hasFocus());
    QCOMPARE(QApplication::focusWidget(), m_edit);
    QCOMPARE(outOfRange, 1);
    QCOMPARE(exits, 0);
    QCOMPARE(m_edit->selectedText(), QStringLiteral("11"));

    // Once the value is corrected the focus may go.
    m_edit->setText(QStringLiteral("9"));
    QTest::mouseClick(m_next, Qt::LeftButton);
    QVERIFY(m_next->hasFocus());
    QCOMPARE(exits, 1);
}

// The report buttons take the focus away from the focused field before they run.
void NumEditTest::outOfRangeKeepsFocusWhenTakenAway()
{
    int outOfRange = 0, exits = 0;
    m_edit->setMinValue(1);
    m_edit->setMaxValue(10);
    m_edit->OnOutOfRange = [&](QObject *) { ++outOfRange; };
    m_edit->OnExit = [&](QObject *) { ++exits; };
    showWindow();
    m_edit->setFocus(Qt::TabFocusReason);
    m_edit->setText(QStringLiteral("0"));
    // No other widget receives the focus here, and 0 lies below the minimum of 1, so the edit must
    // take it back at once. With 3 the same call leaves the application without a focus widget and
    // raises OnExit.
    m_edit->clearFocus();
    QCOMPARE(QApplication::focusWidget(), m_edit);
    QCOMPARE(outOfRange, 1);
    QCOMPARE(exits, 0);
    m_edit->setText(QStringLiteral("3"));
    m_edit->clearFocus();
    QCOMPARE(QApplication::focusWidget(), nullptr);
    QCOMPARE(exits, 1);
}

void NumEditTest::keyDownCanSwallow()
{
    QList<int> keys;
    // Runs before the key has any effect, and setting key to 0 swallows it. The 5 is seen but not
    // typed, so the 6 goes directly behind the "1" and gives "16".
    m_edit->OnKeyDown = [&](QObject *, int &key, Qt::KeyboardModifiers) {
        keys << key;
        if (key == Qt::Key_F3 || key == Qt::Key_5)
            key = 0;
    };
    showWindow();
    m_edit->setFocus(Qt::TabFocusReason);
    m_edit->setText(QStringLiteral("1"));
    m_edit->setCursorPosition(1);
    QTest::keyClick(m_edit, Qt::Key_F3);
    QTest::keyClick(m_edit, '5');
    QTest::keyClick(m_edit, '6');
    QCOMPARE(keys, (QList<int>{Qt::Key_F3, Qt::Key_5, Qt::Key_6}));
    QCOMPARE(m_edit->text(), QStringLiteral("16"));
}

QTEST_MAIN(NumEditTest)
#include "tst_numedit.moc"
