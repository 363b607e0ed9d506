/*
 * Runs Qt's print dialog on one QPrinter, created on first use and kept, so the settings of one
 * Execute() are there for the next.
 */
#include "PrintDialog.h"
#include "platform/i18n/QtTexts.h"
#include <QPrintDialog>
#include <QPrinter>
#include <QWidget>

namespace ui {

PrintDialog::PrintDialog(QWidget *owner, const QString &name) : QObject(owner), m_owner(owner)
{
    setObjectName(name);
}

// Defined here because deleting the QPrinter needs its full type, which the header only declares.
PrintDialog::~PrintDialog() = default;

QPrinter &PrintDialog::printer()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>();
    return *m_printer;
}

bool PrintDialog::Execute()
{
    QPrintDialog dialog(&printer(), m_owner);
    dialog.setObjectName(objectName());
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, m_pageRange);
    if (const i18n::QtTexts *texts = i18n::QtTexts::active())
        texts->localize(&dialog);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace ui
