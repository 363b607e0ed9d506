#pragma once
#include <QLineEdit>
#include <platform/ui/Keys.h>
#include <functional>

// A single-line edit for numbers. With the focus it shows the plain number (fixed
// decimals, no grouping) and filters what is typed: digits, one decimal separator, a
// minus sign that toggles the sign, and at most `Decimals` digits after the separator.
// Without the focus it paints the number itself, grouped when `ShowSeparator` is on.
// Leaving it checks the value against [MinValue, MaxValue] (no check when both are 0)
// and keeps the focus when the value is outside.
//
// Separators are the module's format settings (db::FormatSettings::module()).
// Everything else (caret, selection, clipboard, undo) is the line edit's own.
class TNumEdit : public QLineEdit, public ui::KeyDownSource {
    Q_OBJECT
public:
    enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
    enum class TBorderStyle { bsNone, bsSingle };

    using TNotifyEvent = std::function<void(QObject *Sender)>;
    using TKeyPressEvent = std::function<void(QObject *Sender, QChar &Key)>;
    // Key is a Qt key code (Qt::Key_F3, ...); setting it to 0 swallows the key.
    using TKeyEvent = std::function<void(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift)>;

    explicit TNumEdit(QWidget *parent = nullptr, const QString &name = {});
    ~TNumEdit() override;

    TAlignment Alignment() const { return m_alignment; }
    void setAlignment(TAlignment alignment);
    quint8 Decimals() const { return m_decimals; }
    void setDecimals(quint8 decimals);
    bool ShowSeparator() const { return m_showSeparator; }
    void setShowSeparator(bool show);
    double MinValue() const { return m_minValue; }
    void setMinValue(double v) { m_minValue = v; }
    double MaxValue() const { return m_maxValue; }
    void setMaxValue(double v) { m_maxValue = v; }
    TBorderStyle BorderStyle() const { return hasFrame() ? TBorderStyle::bsSingle : TBorderStyle::bsNone; }
    void setBorderStyle(TBorderStyle style);

    // The number read from the text: digits and the first decimal separator count,
    // everything else is skipped; a leading "-" makes it negative.
    double Value() const;
    void setValue(double value);

    // The texts the control shows: fixed while focused, grouped or fixed without the focus.
    QString FixedText(double value) const;
    QString GroupedText(double value) const;
    QString UnfocusedText() const;

    // Handlers; all run through the guard.
    TNotifyEvent OnChange;
    TNotifyEvent OnClick;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;
    TKeyEvent OnKeyUp;
    TNotifyEvent OnOutOfRange;

    bool raiseKeyDown(QKeyEvent *event) override;
    void forgetKeyDown() override { m_keyDownRaised = false; }

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool inRange() const;
    void signalOutOfRange();
    void typeChar(QChar key);
    void reject();
    void insertTyped(QChar key);
    int selStart() const;
    int selLength() const;
    void applyAlignment();

    TAlignment m_alignment = TAlignment::taRightJustify;
    quint8 m_decimals = 2;
    bool m_showSeparator = true;
    double m_minValue = 0;
    double m_maxValue = 0;

    bool m_focused = false;          // focus gained and not yet lost
    bool m_refocusing = false;       // taking the focus back after a failed range check
    bool m_selectAllOnPress = false; // the focus came with a mouse press
    bool m_keyDownRaised = false;    // the window already raised OnKeyDown for this press
};
