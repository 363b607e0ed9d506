#pragma once
#include <QDialog>
#include <QSize>
#include <functional>

namespace ui {

// The platform's form: a top-level window built from a layout in code, with the
// events a layout binds (creation, show, destroy, key press), key preview, screen
// centring and modal showing.
//
// Life: the form factory (Application::createForm) builds it and then runs create(),
// which raises OnCreate once the most derived layout is complete (create() also runs
// before the first showing if nobody called it). release() raises OnDestroy and
// deletes the form. Closing a form hides it; a modal form returns from showModal().
//
// Unlike a plain QDialog, Enter and Esc have no built-in meaning here (no default
// button, no reject on Esc): windows give them one through key preview and shortcuts.
class Form : public QDialog {
    Q_OBJECT
public:
    using Notify = std::function<void(QObject *Sender)>;
    using KeyPress = std::function<void(QObject *Sender, QChar &Key)>;

    enum class Position { Designed, ScreenCenter };
    enum class Border { Single, Sizeable };
    enum BorderIcon { SystemMenu = 0x1, Minimize = 0x2, Maximize = 0x4 };
    Q_DECLARE_FLAGS(BorderIcons, BorderIcon)

    explicit Form(QWidget *parent = nullptr);
    ~Form() override;

    // Events; every one runs through the guard.
    Notify OnCreate;
    Notify OnShow;
    Notify OnDestroy;
    // With key preview on, receives each typed character before the focused control;
    // setting Key to a null character swallows the key, another character replaces it.
    KeyPress OnKeyPress;

    bool keyPreview() const { return m_keyPreview; }
    void setKeyPreview(bool on);

    void setPosition(Position position) { m_position = position; }
    // Client size, border and border icons of the window.
    void setFrame(const QSize &clientSize, Border border, BorderIcons icons);

    void create();
    bool created() const { return m_created; }
    void release();

    // Shows the window modally; returns its result when it closes.
    int showModal() { return exec(); }

    // The control that has the focus in this window; nullptr for none. Setting nullptr
    // takes the focus away from the focused control (its exit handling runs).
    QWidget *activeControl() const;
    void setActiveControl(QWidget *control);

    void setVisible(bool visible) override;

protected:
    // Runs in create() before OnCreate, once the most derived layout is complete
    // (components that need the whole layout, such as a translation table, start here).
    virtual void loaded() {}

    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool previewKey(QWidget *receiver, QKeyEvent *event);

    bool m_keyPreview = false;
    bool m_created = false;
    bool m_released = false;
    bool m_centred = false;
    bool m_replaying = false;
    Position m_position = Position::Designed;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(Form::BorderIcons)

// Builds a form that the caller owns and runs its creation handler.
template <class T, class... Args>
T *makeForm(Args &&...args)
{
    T *form = new T(std::forward<Args>(args)...);
    form->create();
    return form;
}

} // namespace ui
