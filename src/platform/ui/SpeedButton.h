#pragma once
#include <QAbstractButton>
#include <functional>

namespace ui {

// A toolbar button that never takes the keyboard focus (clicking it leaves the focus
// where it was), with its glyph above its caption. Its click handler is a
// replaceable slot, as window layouts bind it: a window may read the handler bound
// by its layout and install another in its place. Clicks run the handler through
// the guard.
class SpeedButton : public QAbstractButton {
    Q_OBJECT
public:
    using Handler = std::function<void(QObject *Sender)>;

    explicit SpeedButton(QWidget *parent = nullptr, const QString &name = {});

    Handler OnClick;

    // Runs the bound click handler with this button as sender, unguarded: the caller
    // decides where errors go. Does nothing when no handler is bound.
    void Click();

    bool isFlat() const { return m_flat; }
    void setFlat(bool flat);
    // The glyph; its disabled look is derived from it.
    void setGlyph(const QIcon &glyph);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_flat = true;
    bool m_hover = false;
};

} // namespace ui
