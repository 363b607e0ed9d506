/*
 * Asks for a path through a runner shared by all SaveDialog objects and completes it with the
 * default extension. Execute() stores the path only when the runner returned one, so cancelling
 * leaves the earlier file name in place.
 */
#include "SaveDialog.h"
#include <QFileDialog>
#include <QFileInfo>
#include <QWidget>

namespace ui {

namespace {

QString systemDialog(SaveDialog &d, QWidget *owner)
{
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setDefaultSuffix(d.defaultExt());
    if (!d.fileName().isEmpty())
        dialog.selectFile(d.fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

SaveDialog::Runner &runner()
{
    static SaveDialog::Runner r = systemDialog;
    return r;
}

} // namespace

SaveDialog::SaveDialog(QWidget *owner, const QString &name) : QObject(owner), m_owner(owner)
{
    setObjectName(name);
}

bool SaveDialog::Execute()
{
    QString chosen = runner()(*this, m_owner);
    if (chosen.isEmpty())
        return false;
    // Covers runners that add no extension themselves: with "abc" as default, "plan" becomes
    // "plan.abc" and "plan.txt" stays. The default is given without its dot.
    if (!m_defaultExt.isEmpty() && QFileInfo(chosen).suffix().isEmpty())
        chosen += QLatin1Char('.') + m_defaultExt;
    m_fileName = chosen;
    return true;
}

void SaveDialog::setRunner(Runner r)
{
    runner() = r ? std::move(r) : Runner(systemDialog);
}

} // namespace ui
