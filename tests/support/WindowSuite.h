#pragma once
// The set-up shared by the window suites: the module's application in the plant's number
// format, the module's database on a SQLite file, a window shown and made active, a
// record of the errors that reach the application's error handling, and where grabs go.
#include <QRgb>
#include <QString>
#include <QStringList>
#include <memory>

class QWidget;
namespace db {
class Database;
}
namespace ui {
class Application;
}

namespace testsupport {

// The plant's number format on the module's settings: decimal comma, thousands dot.
void usePlantNumberFormat();

// The module's application for a window suite, in the plant's number format.
std::unique_ptr<ui::Application> startWindowApplication();

// The module's database "Data_Base" open on the SQLite file `file`, `sql` run on it.
std::unique_ptr<db::Database> openSqliteDataBase(const QString &file, const QString &sql);

// Shows `window` and makes it the active window; false when it does not become active.
[[nodiscard]] bool showActive(QWidget *window);

// The folder for the suites' PNG grabs ($AUDITORIA_GRAB_DIR, else the working directory),
// made when missing.
QString grabDir();
// Whether a grabbed pixel is white (the blank of a window or page).
bool isWhite(QRgb p);

// Collects the messages of the errors that reach the application's error handling while
// it lives.
class ErrorRecorder {
public:
    explicit ErrorRecorder(ui::Application &application);
    ~ErrorRecorder();
    ErrorRecorder(const ErrorRecorder &) = delete;
    ErrorRecorder &operator=(const ErrorRecorder &) = delete;
    const QStringList &messages() const { return m_messages; }

private:
    ui::Application &m_application;
    QStringList m_messages;
};

} // namespace testsupport
