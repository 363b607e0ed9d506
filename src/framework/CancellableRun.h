#pragma once
#include <platform/db/CancellableWork.h>

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <vector>

// A report button's run in its window (a statement, then the preview or the printout):
// the work is cancellable (db::CancellableWork) and the program handles its windows' events
// about every 50 ms, so that the window stays painted (timers and sockets wait for the end
// of the run: the host's code does not run meanwhile). Meanwhile the window answers only its
// cancel button and Esc, which cancel the run; closing it cancels the run and closes it
// once the run has stopped (closeRequested). Windows the run opens on top (the preview,
// the print dialog, a message) work as usual; every other window of the program ignores
// the user until the run ends. The window's other controls are disabled meanwhile and
// enabled again after.
class CancellableRun : public QObject {
public:
    CancellableRun(QWidget *window, QWidget *cancelButton);
    ~CancellableRun() override;
    CancellableRun(const CancellableRun &) = delete;
    CancellableRun &operator=(const CancellableRun &) = delete;

    // Whether the user closed the window during the run.
    bool closeRequested() const { return m_closeRequested; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool allowsInput(QObject *receiver) const;

    db::CancellableWork m_work;
    QWidget *m_window;
    QPointer<QWidget> m_cancel;
    std::vector<QPointer<QWidget>> m_disabled;
    bool m_closeRequested = false;
};
