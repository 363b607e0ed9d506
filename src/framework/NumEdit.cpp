/*
 * Implements a number edit whose text is the only store of the value: Value parses it and
 * FixedText writes it back, so a read after a write is rounded to m_decimals. Key presses pass
 * through OnKeyDown, then OnKeyPress, then typeChar, which edits the text step by step. Focus
 * events decide when OnEnter and OnExit are raised, and a value out of range brings the focus
 * back. Without the focus, paintEvent draws a grouped copy, so the painted thousand separators do
 * not enter the text.
 */
#include "NumEdit.h"
#include <QFocusEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <platform/db/FormatSettings.h>
#include <platform/ui/Beep.h>
#include <platform/ui/Guard.h>

namespace {

// QLineEdit keeps this many pixels between its contents rectangle and the text.
constexpr int kEditHorizontalMargin = 2;

QChar decimalSeparator()
{
    return db::FormatSettings::module().decimalSeparator;
}

QChar thousandSeparator()
{
    return db::FormatSettings::module().thousandSeparator;
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

TNumEdit::TNumEdit(QWidget *parent, const QString &name) : QLineEdit(parent)
{
    setObjectName(name);
    applyAlignment();
    // textChanged also fires for setText, so OnChange is raised by setValue, setDecimals and
    // focus-in whenever they alter the text, not just by typing.
    QObject::connect(this, &QLineEdit::textChanged, this, [this] {
        if (OnChange)
            ui::guard(this, [this] { OnChange(this); });
    });
}

TNumEdit::~TNumEdit() = default;

void TNumEdit::applyAlignment()
{
    Qt::Alignment h = Qt::AlignRight;
    if (m_alignment == TAlignment::taLeftJustify)
        h = Qt::AlignLeft;
    else if (m_alignment == TAlignment::taCenter)
        h = Qt::AlignHCenter;
    // Text at the top of the box, where the unfocused painting puts it too.
    QLineEdit::setAlignment(h | Qt::AlignTop);
}

void TNumEdit::setAlignment(TAlignment alignment)
{
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    applyAlignment();
    if (hasFocus())
        selectAll();
    update();
}

void TNumEdit::setDecimals(quint8 decimals)
{
    // The value is taken from the text and rewritten, so dropped digits are lost: "3.14" becomes
    // "3.1" at one decimal, and going back to two gives "3.10".
    const double v = Value();
    m_decimals = decimals;
    setText(FixedText(v));
    if (hasFocus())
        selectAll();
    update();
}

void TNumEdit::setShowSeparator(bool show)
{
    if (show == m_showSeparator)
        return;
    m_showSeparator = show;
    update();
}

void TNumEdit::setBorderStyle(TBorderStyle style)
{
    setFrame(style == TBorderStyle::bsSingle);
    update();
}

void TNumEdit::setValue(double value)
{
    setText(FixedText(value));
    if (hasFocus())
        selectAll();
    update();
}

double TNumEdit::Value() const
{
    const QString t = text();
    // A text equal to the object name counts as 0. Without this test the name NumEdit1 would be
    // read as 1, because letters are skipped.
    if (t == objectName())
        return 0;
    const QChar dec = decimalSeparator();
    // The leading 0 makes an empty text convert to 0 and ",5" to 0.5. With a comma as the decimal
    // separator, "-1.234,5" collects "01234.5" and gives -1234.5.
    QString accumulator = QStringLiteral("0");
    bool separator = false;
    for (QChar c : t) {
        if (isAsciiDigit(c)) {
            accumulator += c;
        } else if (c == dec && !separator) {
            accumulator += QLatin1Char('.');   // read below with '.' as the separator
            separator = true;
        }
    }
    double v = accumulator.toDouble();
    // A lone "-" leaves the accumulator at "0", so it reads as plain 0.
    if (accumulator != QLatin1String("0") && t.startsWith(QLatin1Char('-')))
        v = -v;
    return v;
}

QString TNumEdit::FixedText(double value) const
{
    QString s = QString::number(value, 'f', m_decimals);
    if (s.startsWith(QLatin1Char('-'))) {
        // At two decimals -0.004 is formatted as "-0.00", which this turns into "0.00".
        bool allZero = true;
        for (QChar c : s)
            allZero = allZero && (!c.isDigit() || c == QLatin1Char('0'));
        if (allZero)
            s.remove(0, 1);   // a value that rounds to zero has no sign
    }
    s.replace(QLatin1Char('.'), decimalSeparator());
    return s;
}

QString TNumEdit::GroupedText(double value) const
{
    QString s = FixedText(value);
    const QChar group = thousandSeparator();
    if (group.isNull())
        return s;
    const int sign = s.startsWith(QLatin1Char('-')) ? 1 : 0;
    int end = s.indexOf(decimalSeparator());
    if (end < 0)
        end = s.size();
    // Working from the right keeps the remaining positions valid. In "1234567,89" end is 7, so
    // separators go in at 4 and 1, giving "1.234.567,89". Stopping above sign keeps "-123456" from
    // getting one right after the minus.
    for (int i = end - 3; i > sign; i -= 3)
        s.insert(i, group);
    return s;
}

QString TNumEdit::UnfocusedText() const
{
    return m_showSeparator ? GroupedText(Value()) : FixedText(Value());
}

bool TNumEdit::inRange() const
{
    // Setting MaxValue to 10 alone gives the range 0 to 10, because MinValue starts at 0.
    if (m_minValue == 0 && m_maxValue == 0)
        return true;
    const double v = Value();
    return m_minValue <= v && v <= m_maxValue;
}

void TNumEdit::signalOutOfRange()
{
    if (OnOutOfRange)
        ui::guard(this, [this] { OnOutOfRange(this); });
    else
        ui::beep();
    selectAll();
}

void TNumEdit::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::PopupFocusReason) {
        // Back from a popup menu: the focus never left the window's control.
        QLineEdit::focusInEvent(event);
        return;
    }
    // This focus-in comes from the setFocus call in focusOutEvent. The control was not left, so
    // OnEnter must not be raised a second time.
    if (m_refocusing) {
        QLineEdit::focusInEvent(event);
        selectAll();
        return;
    }
    m_focused = true;
    setText(FixedText(Value()));
    QLineEdit::focusInEvent(event);
    if (reason != Qt::ActiveWindowFocusReason && OnEnter)
        ui::guard(this, [this] { OnEnter(this); });
    selectAll();
    // The mouse press arrives after this event and would drop the selection by placing the caret;
    // mousePressEvent selects again when this flag is set.
    m_selectAllOnPress = reason == Qt::MouseFocusReason;
}

void TNumEdit::focusOutEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    // Another window or a popup menu taking the focus does not leave the control.
    if (!m_focused || reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason) {
        QLineEdit::focusOutEvent(event);
        update();
        return;
    }
    if (inRange()) {
        m_focused = false;
        update();
        QLineEdit::focusOutEvent(event);
        if (OnExit)
            ui::guard(this, [this] { OnExit(this); });
        return;
    }
    // m_focused stays true on this path, so the next attempt to leave is checked again and OnExit
    // waits until the value is in range. m_refocusing must be set around setFocus because
    // focusInEvent runs inside that call.
    QLineEdit::focusOutEvent(event);
    signalOutOfRange();
    m_refocusing = true;
    setFocus(Qt::OtherFocusReason);
    m_refocusing = false;
    selectAll();
}

bool TNumEdit::focusNextPrevChild(bool next)
{
    // Tab and Enter navigation: an out-of-range value keeps the focus here.
    if (hasFocus() && !inRange()) {
        // The check happens before the focus moves, so focusOutEvent does not signal the same
        // failure again. Returning true reports the key as handled.
        signalOutOfRange();
        return true;
    }
    return QLineEdit::focusNextPrevChild(next);
}

void TNumEdit::mousePressEvent(QMouseEvent *event)
{
    const bool selectWhole = m_selectAllOnPress && event->button() == Qt::LeftButton;
    m_selectAllOnPress = false;
    QLineEdit::mousePressEvent(event);
    if (selectWhole)
        selectAll();
}

void TNumEdit::mouseReleaseEvent(QMouseEvent *event)
{
    QLineEdit::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick)
        ui::guard(this, [this] { OnClick(this); });
}

bool TNumEdit::raiseKeyDown(QKeyEvent *event)
{
    // Returns false when the guard does or when the handler sets the key to 0. On success the flag
    // tells keyPressEvent that OnKeyDown has already run for this press.
    m_keyDownRaised = false;
    if (OnKeyDown) {
        int key = event->key();
        if (!ui::guard(this, [&] { OnKeyDown(this, key, event->modifiers()); }) || key == 0)
            return false;
    }
    m_keyDownRaised = true;   // the press goes on to the control
    return true;
}

void TNumEdit::keyPressEvent(QKeyEvent *event)
{
    // A window that called raiseKeyDown beforehand has set the flag, so the handler is not run
    // twice. The flag is cleared below for the next press.
    if (!m_keyDownRaised && !raiseKeyDown(event)) {
        event->accept();
        return;
    }
    m_keyDownRaised = false;

    const QChar typed = ui::typedChar(event);
    if (typed.isNull() || typed == QChar(ui::keys::Tab)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    QChar key = typed;
    if (OnKeyPress && !ui::guard(this, [&] { OnKeyPress(this, key); })) {
        event->accept();
        return;
    }
    // A read-only edit must not reach typeChar, whose setText calls would change the text
    // regardless of the read-only state.
    if (isReadOnly()) {
        if (!key.isNull())
            QLineEdit::keyPressEvent(event);
        return;
    }
    if (!key.isNull())
        typeChar(key);
    event->accept();
}

void TNumEdit::keyReleaseEvent(QKeyEvent *event)
{
    if (OnKeyUp) {
        int key = event->key();
        if (!ui::guard(this, [&] { OnKeyUp(this, key, event->modifiers()); }) || key == 0) {
            event->accept();
            return;
        }
    }
    QLineEdit::keyReleaseEvent(event);
}

int TNumEdit::selStart() const
{
    // selectionStart is -1 without a selection, so the caret position stands in for it.
    return hasSelectedText() ? selectionStart() : cursorPosition();
}

int TNumEdit::selLength() const
{
    return hasSelectedText() ? selectionLength() : 0;
}

void TNumEdit::reject()
{
    ui::beep();
}

// The typed-character filter. `key` has been through OnKeyPress; each step works on
// the current text, caret and selection.
void TNumEdit::typeChar(QChar key)
{
    const QChar dec = decimalSeparator();
    const QChar minus = QLatin1Char('-');
    QString t = text();
    int n = int(t.size());
    int start = selStart();
    int length = selLength();
    // Also true for an empty text, where both are 0. That lets a minus typed into an empty box be
    // inserted below instead of toggling a sign.
    bool wholeSelected = length == n;

    // 1. Filter.
    if (key == QLatin1Char(',') || key == QLatin1Char('.'))
        key = dec;
    const char16_t u = key.unicode();
    const bool allowed = u == ui::keys::Copy || u == ui::keys::Backspace || u == ui::keys::Paste
        || u == ui::keys::Cut || key == QLatin1Char(',') || key == minus || key == QLatin1Char('.')
        || isAsciiDigit(key);
    if (!allowed)
        return reject();
    if (Value() < 0 && start == 0 && length == 0 && key != minus)
        return reject();   // nothing goes in front of the minus sign
    if (key == dec && m_decimals == 0)
        return reject();

    // 2. Sign: toggles, unless the minus replaces the whole text.
    if (key == minus && !wholeSelected) {
        const double v = Value();
        if (v > 0)
            setText(minus + t);
        else if (v < 0)
            setText(t.mid(1));
        // Shifts the caret by the change in length so that it stays beside the same digit:
        // position 1 in "12" becomes 2 in "-12". Removing the minus with the caret at 0 would give
        // -1, hence the qMax. A value of 0 changes nothing.
        setCursorPosition(qMax(0, start + int(text().size()) - n));
        return;
    }

    // 3. Decimal separator.
    if (key == dec) {
        const int at = int(t.indexOf(dec));
        if (at >= 0 && !wholeSelected) {
            setCursorPosition(at + 1);   // jump behind the separator already there
            return;
        }
        // With two decimals and the caret at 2 in "123456", the text is cut to "1234" and the
        // separator then gives "12,34". With the caret at 4 nothing is cut and the result is
        // "1234,56".
        if (!wholeSelected && start + m_decimals < n) {
            // At most `Decimals` digits may follow the new separator.
            setText(t.left(start + m_decimals));
            setCursorPosition(start);
        }
    }

    // 4. Limit of decimals.
    t = text();
    n = int(t.size());
    start = selStart();
    length = selLength();
    const int at = int(t.indexOf(dec));
    // With two decimals, typing 7 at position 3 of "1,25" cuts it to "1,2" and then yields "1,27";
    // at position 2 it yields "1,72". At the end of the text there is no decimal to replace, so
    // the key is rejected.
    if (at >= 0 && start > at && n - at - 1 >= m_decimals && length == 0) {
        if (start < n) {
            // The typed character takes the place of the last decimal.
            setText(t.left(n - 1));
            setCursorPosition(start);
        } else if (key.unicode() != ui::keys::Backspace) {
            return reject();
        }
    }

    // 5. The edit receives the character.
    switch (key.unicode()) {
    case ui::keys::Copy: copy(); break;
    case ui::keys::Paste: paste(); break;
    case ui::keys::Cut: cut(); break;
    case ui::keys::Backspace: backspace(); break;
    default: insertTyped(key); break;
    }
}

// Inserts a typed character unless the text would no longer fit the box: the edit
// does not scroll, so nothing can be typed beyond its visible width.
void TNumEdit::insertTyped(QChar key)
{
    // The width is measured with the selection already replaced, so a digit can overwrite selected
    // text in a full box.
    QString after = text();
    after.replace(selStart(), selLength(), key);
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this)
                               .marginsRemoved(textMargins());
    const int room = contents.width() - 2 * kEditHorizontalMargin - 1;
    if (fontMetrics().horizontalAdvance(after) > room)
        return;
    insert(QString(key));
}

// Without the focus the control paints the display text itself: grouped or fixed.
void TNumEdit::paintEvent(QPaintEvent *event)
{
    if (hasFocus()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter p(this);
    QStyleOptionFrame option;
    initStyleOption(&option);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &p, this);

    // The area inside the border; the border allowance is 1 for the edit's frame.
    const int frame = hasFrame() ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this) : 0;
    const QRect area = rect().adjusted(frame, frame, -frame, -frame);
    const int allowance = hasFrame() ? 1 : 0;
    const int leftMargin = allowance + kEditHorizontalMargin + textMargins().left();
    const int topMargin = allowance + textMargins().top();

    const QString shown = UnfocusedText();
    const QFontMetrics fm(font());
    const int width = fm.horizontalAdvance(shown);
    const int areaRight = area.left() + area.width();   // exclusive right edge
    int x = area.left() + leftMargin;
    // For a box 100 wide with a frame of 1 and no text margins, the area ends at 99 and leftMargin
    // is 3; a text 40 wide then starts at 99 - 40 - 3 - 1 = 55.
    if (m_alignment == TAlignment::taRightJustify)
        x = areaRight - width - leftMargin - 1;
    else if (m_alignment == TAlignment::taCenter)
        x = (area.left() + areaRight - width) / 2;

    p.setClipRect(area);
    p.fillRect(area, palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Base));
    p.setFont(font());
    p.setPen(isEnabled() ? palette().color(QPalette::Text) : palette().color(QPalette::Disabled, QPalette::Text));
    // drawText takes the baseline, so the ascent is added to the top of the text.
    p.drawText(x, area.top() + topMargin + fm.ascent(), shown);
}
