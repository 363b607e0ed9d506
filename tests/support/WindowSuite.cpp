/*
 * Gives window tests their application, database, activation and error capture. The caller owns
 * the application and database it is handed and must keep them alive while its windows use them.
 */
#include "WindowSuite.h"

#include <platform/db/Database.h>
#include <platform/db/FormatSettings.h>
#include <platform/db/Query.h>
#include <platform/ui/Application.h>

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QWidget>

namespace testsupport {

void usePlantNumberFormat()
{
    db::FormatSettings::module().decimalSeparator = QLatin1Char(',');
    db::FormatSettings::module().thousandSeparator = QLatin1Char('.');
}

std::unique_ptr<ui::Application> startWindowApplication()
{
    auto app = std::make_unique<ui::Application>();
    usePlantNumberFormat();
    return app;
}

std::unique_ptr<db::Database> openSqliteDataBase(const QString &file, const QString &sql)
{
    auto database = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
    database->setDriver(QStringLiteral("SQLITE"));
    database->setParams({QStringLiteral("SERVER NAME=") + file});
    database->open();
    // Built without an alias, and only after open(), as its statement needs the open database.
    db::Query setup;
    setup.setSql(sql);
    setup.execSQL();
    return database;
}

bool showActive(QWidget *window)
{
    window->show();
    QApplication::setActiveWindow(window);
    // Activation arrives through the event loop, so this waits for it, up to Qt's default timeout.
    return QTest::qWaitForWindowActive(window);
}

QString grabDir()
{
    const QString dir = qEnvironmentVariable("AUDITORIA_GRAB_DIR", QDir::currentPath());
    QDir().mkpath(dir);
    return dir;
}

bool isWhite(QRgb p)
{
    // Each channel must be 246 or more: (250, 250, 250) counts as white, (255, 255, 240) does not.
    // Alpha is ignored.
    return qRed(p) > 245 && qGreen(p) > 245 && qBlue(p) > 245;
}

ErrorRecorder::ErrorRecorder(ui::Application &application) : m_application(application)
{
    m_application.setErrorHandler(
        [this](QObject *, const std::exception &error) { m_messages << QString::fromUtf8(error.what()); });
}

ErrorRecorder::~ErrorRecorder()
{
    // The handler captures this, so it must not outlive the recorder; the application must still
    // exist here.
    m_application.clearErrorHandler();
}

} // namespace testsupport
