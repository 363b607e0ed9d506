#pragma once
#include <QObject>
#include <memory>

class QPrinter;
class QWidget;

namespace ui {

// The system print dialog as a component of a window: its options are set in the
// layout, Execute() opens it modally over the window and keeps the printer chosen.
class PrintDialog : public QObject {
    Q_OBJECT
public:
    explicit PrintDialog(QWidget *owner, const QString &name = {});
    ~PrintDialog() override;

    // Whether the user may enter a first and a last page.
    bool pageRange() const { return m_pageRange; }
    void setPageRange(bool on) { m_pageRange = on; }

    // Opens the dialog; true when the user confirmed it.
    bool Execute();
    QPrinter &printer();

private:
    QWidget *m_owner;
    bool m_pageRange = false;
    std::unique_ptr<QPrinter> m_printer;
};

} // namespace ui
