#pragma once
#include <QObject>
#include <QString>
#include <functional>

class QWidget;

namespace ui {

// The system save dialog as a component of a window: Execute() opens it modally over the
// window; when the user confirms, fileName() is the chosen path (completed with the
// default extension when the name has none). It never asks about an existing file.
class SaveDialog : public QObject {
    Q_OBJECT
public:
    explicit SaveDialog(QWidget *owner, const QString &name = {});

    const QString &defaultExt() const { return m_defaultExt; }
    void setDefaultExt(const QString &ext) { m_defaultExt = ext; }
    const QString &fileName() const { return m_fileName; }
    void setFileName(const QString &name) { m_fileName = name; }

    // True when the user confirmed a file name.
    bool Execute();

    // What opens the dialog; tests install their own (nullptr restores the system dialog).
    // It returns the chosen path, or an empty text when the user cancelled.
    using Runner = std::function<QString(SaveDialog &dialog, QWidget *owner)>;
    static void setRunner(Runner runner);

private:
    QWidget *m_owner;
    QString m_defaultExt;
    QString m_fileName;
};

} // namespace ui
