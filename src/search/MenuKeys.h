#pragma once
#include <QHash>
#include <QObject>
#include <QPointer>

class QKeyEvent;
class QMenu;
class QWidget;

namespace search {

// The shortcut keys of a window's context menus, looked up as the dialogs' layouts
// expect: a key pressed in a control is searched in the menu of that control, then in
// the menus of its parents up to the window; the first enabled entry with that key
// runs (its triggered signal) and the key goes no further. A disabled entry does not
// stop the search, so a parent's entry with the same key may run. Enter is the main
// keyboard's Return and the keypad's Enter alike.
//
// The menus also open as the controls' context menus. Their entries are not shortcuts
// of Qt's own, so the same key can mean different things in different controls.
class MenuKeys : public QObject {
    Q_OBJECT
public:
    explicit MenuKeys(QWidget *window);
    ~MenuKeys() override;

    // Makes `menu` the context menu of `control` (the window itself or one of its controls).
    void attach(QWidget *control, QMenu *menu);

    // Runs the entry for `event` as a key pressed in `control`; false when no menu on the
    // way has an enabled entry for it.
    bool dispatch(QWidget *control, const QKeyEvent *event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    QHash<QWidget *, QPointer<QMenu>> m_menus;
};

} // namespace search
