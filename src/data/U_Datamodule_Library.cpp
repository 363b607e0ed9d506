#include "U_Datamodule_Library.h"

#include <platform/db/FormatSettings.h>

#include "EngineSql.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <erpdb/SqliteErp.h>
#include <platform/db/Error.h>
#include <platform/db/Query.h>
#include <platform/db/SqliteDriver.h>
#include <platform/ui/Application.h>
#include <platform/db/Value.h>
#include <platform/ui/Application.h>
#include <platform/ui/Guard.h>
#include <report/PrinterDevice.h>

TDataModule_Library *DataModule_Library = nullptr;

namespace {

const QString kSqlite = QStringLiteral("SQLITE");

// "SET ROLE TALVO_USER IDENTIFIED BY <role password>": the password is a bound value.
const data::EngineSql &sqlHabilitaPapel()
{
    static const data::EngineSql sql{
        {QStringLiteral("SELECT talvo_habilita_papel('TALVO_USER', :senha)")},
        {QStringLiteral("CALL talvo.habilita_papel('TALVO_USER', :senha)")},
    };
    return sql;
}

const data::EngineSql &sqlSetNlsParameters()
{
    static const data::EngineSql sql{
        {QStringLiteral("SELECT talvo_set_nls_parameters()")},
        {QStringLiteral("CALL talvo.set_nls_parameters()")},
    };
    return sql;
}

const data::EngineSql &sqlSetEmpresa()
{
    static const data::EngineSql sql{
        {QStringLiteral("SELECT talvo_pkg_talvo_set_empresa(:empresa)")},
        {QStringLiteral("CALL talvo.pkg_talvo_set_empresa(:empresa)")},
    };
    return sql;
}

// DEFAULT COMPANY of a parameter list as a number (module format settings); 1 when the
// parameter is missing, empty or not a number.
double defaultCompany(const QStringList &params)
{
    const QString text = db::paramValue(params, QStringLiteral("DEFAULT COMPANY"));
    if (text.trimmed().isEmpty())
        return 1;
    try {
        return db::Value(text).toDouble();
    } catch (const db::Error &) {
        return 1;
    }
}

// A connection of the module's own on an ERP database folder (SERVER NAME): the main
// file opened, the schema files attached and the routines registered, as every program
// opens the folder. USER NAME is the session's user.
std::unique_ptr<db::Connection> openErpFolder(const QStringList &params)
{
    const QString folder = db::paramValue(params, QStringLiteral("SERVER NAME"));
    if (folder.trimmed().isEmpty())
        throw db::Error(QStringLiteral("O parâmetro SERVER NAME do banco de dados não foi informado"));
    const QString mainFile = QDir(folder).filePath(QStringLiteral("main.db"));
    if (!QFileInfo::exists(mainFile))
        throw db::Error(QStringLiteral("Arquivo do banco de dados não encontrado: %1").arg(mainFile));
    auto connection = db::openSqlite(mainFile);
    std::string error;
    const QString user = db::paramValue(params, QStringLiteral("USER NAME"));
    if (!erpdb::sqlite::prepareConnection(static_cast<sqlite3 *>(connection->nativeHandle()), folder.toStdString(),
                                          user.toStdString(), &error)) {
        const QString message = QString::fromStdString(error);
        throw db::Error(db::isDamagedFileText(message) ? db::damagedFileLead() + u'\n' + message : message);
    }
    return connection;
}

void runStatement(const data::EngineSql &sql, const QString &alias, const char *param = nullptr, const db::Value &value = {})
{
    db::Query q(alias);
    q.setSql(sql.linesFor(alias));
    if (param)
        q.paramByName(QString::fromLatin1(param)).setValue(value);
    q.execSQL();
}

} // namespace

TDataModule_Library::TDataModule_Library(const QString &localizerFile)
    : qtTexts(ui::Application::instance() && ui::Application::instance()->createdQApplication()),
      m_localizerFile(localizerFile)
{
    setObjectName(QStringLiteral("DataModule_Library"));
    // Qt's texts in the module's language; the print dialog of every report in it.
    qtTexts.setLanguage(siLangDispatcher_Main.activeLanguage());
    siLangDispatcher_Main.languageChanged = [this](int language) { qtTexts.setLanguage(language); };
    report::setPrintDialogHook([](QWidget *dialog) {
        if (const i18n::QtTexts *texts = i18n::QtTexts::active())
            texts->localize(dialog);
    });
    // Nothing modal runs here: the data module is built inside the library's load hook,
    // where no one may be there to answer a message box. Settings that cannot be read
    // are written on standard error now and raised by the first entry point that needs
    // the database (settingsError()); the module is built with the defaults meanwhile.
    try {
        m_settings = data::DeploymentSettings::load();
    } catch (const data::SettingsError &e) {
        m_settingsError = QString::fromUtf8(e.what());
        reportAtLoad(m_settingsError);
    }
    db::FormatSettings::setLocaleName(m_settings.localeName);
    Database1.setDriver(m_settings.driver);
    Database1.setParams(builtInParams(m_settings));
    Database1.afterConnect = [this](db::Database &sender) { Database1AfterConnect(sender); };
    db::Database::setOpener(kSqlite, openErpFolder);

    ui::guard(this, [&] { DataModuleCreate(this); });
}

void TDataModule_Library::reportAtLoad(const QString &message)
{
    std::fprintf(stderr, "libauditoria: %s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
}

void TDataModule_Library::raiseSettingsError() const
{
    if (!m_settingsError.isEmpty())
        throw data::SettingsError(m_settingsError);
}

TDataModule_Library::~TDataModule_Library()
{
    if (DataModule_Library == this)
        DataModule_Library = nullptr;
    db::Database::setOpener(kSqlite, {});
    report::setPrintDialogHook({});
    // Database1 goes with the members: an attached handle is only dropped, a
    // connection of its own is closed.
}

QStringList TDataModule_Library::builtInParams(const data::DeploymentSettings &settings)
{
    return {
        QStringLiteral("SERVER NAME=") + settings.serverName,
        QStringLiteral("NET PROTOCOL=TNS"),
        QStringLiteral("OPEN MODE=READ/WRITE"),
        QStringLiteral("SCHEMA CACHE SIZE=8"),
        QStringLiteral("LANGDRIVER=BLLT1PT0"),
        QStringLiteral("SQLQRYMODE=SERVER"),
        QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT"),
        QStringLiteral("SCHEMA CACHE TIME=-1"),
        QStringLiteral("MAX ROWS=-1"),
        QStringLiteral("BATCH COUNT=200"),
        QStringLiteral("ENABLE SCHEMA CACHE=FALSE"),
        QStringLiteral("SCHEMA CACHE DIR="),
        QStringLiteral("ENABLE BCD=FALSE"),
        QStringLiteral("ENABLE INTEGERS=FALSE"),
        QStringLiteral("LIST SYNONYMS=NONE"),
        QStringLiteral("ROWSET SIZE=20"),
        QStringLiteral("BLOBS TO CACHE=6144"),
        QStringLiteral("BLOB SIZE=8192"),
        QStringLiteral("USER NAME=") + settings.userName,
        QStringLiteral("PASSWORD=") + settings.password,
        QStringLiteral("DEFAULT COMPANY=1"),
    };
}

void TDataModule_Library::DataModuleCreate(QObject *)
{
    // In a Qt host the translator would serve the host's windows too: its texts are given
    // to the module's windows only.
    if (const ui::Application *app = ui::Application::instance(); app && !app->createdQApplication())
        cxLocalizer.setScope(&ui::Application::ownWindowActive);
    // Nothing to do without a file; a file that cannot be read is an error.
    cxLocalizer.loadAndActivate(m_localizerFile);
}

void TDataModule_Library::Database1AfterConnect(db::Database &Sender)
{
    const QString alias = Sender.alias();
    // A lock another session holds makes the module's statements wait a bounded time.
    Sender.connection().setLockTimeout(m_settings.lockTimeoutSeconds * 1000);
    runStatement(sqlHabilitaPapel(), alias, "senha", db::Value(m_settings.rolePassword));
    runStatement(sqlSetNlsParameters(), alias);
    runStatement(sqlSetEmpresa(), alias, "empresa", db::Value(defaultCompany(Sender.params())));
}

void TDataModule_Library::SetEmpresa(double codigo_empresa)
{
    runStatement(sqlSetEmpresa(), QStringLiteral("Data_Base"), "empresa", db::Value(codigo_empresa));
}
