/*
 * Loads the deployment settings in layers: the configuration file first, then environment
 * variables over it, then checks on the combined result. One table ties each file key and variable
 * to its text field, so both layers fill the same fields. Normalizing and validating come last, so
 * a bad value is refused whichever layer gave it. Failures are thrown as SettingsError, but having
 * no file at the standard location is not a failure.
 */
#include "Settings.h"

#include <platform/db/FormatSettings.h>

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringList>

namespace data {

namespace {

const char *const kSection = "database";

// The member pointer lets the file loop and the environment loop share one table. It can point
// only to QString fields, so the lock timeout is held as text until load() converts it.
struct Item {
    const char *key;          // in the file's [database] section
    const char *environment;  // variable that overrides it
    QString DeploymentSettings::*field;
};

const Item kItems[] = {
    {"driver", "AUDITORIA_DB_DRIVER", &DeploymentSettings::driver},
    {"server_name", "AUDITORIA_DB_SERVER_NAME", &DeploymentSettings::serverName},
    {"user_name", "AUDITORIA_DB_USER_NAME", &DeploymentSettings::userName},
    {"password", "AUDITORIA_DB_PASSWORD", &DeploymentSettings::password},
    {"role_password", "AUDITORIA_DB_ROLE_PASSWORD", &DeploymentSettings::rolePassword},
    {"lock_timeout", "AUDITORIA_DB_LOCK_TIMEOUT", &DeploymentSettings::lockTimeoutText},
    {"locale", "AUDITORIA_LOCALE", &DeploymentSettings::localeName},
};

// Reads `key = value` lines of the [database] section. Values are taken as written
// (trimmed): no quoting, no escapes, no lists, so that any password can be written.
void readFile(const QString &path, DeploymentSettings &s)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SettingsError(QStringLiteral("Não foi possível ler o arquivo de configuração \"%1\": %2")
                                .arg(path, file.errorString()));
    // The decoder drops a leading byte order mark, which would otherwise keep the first line from
    // starting with "[".
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(file.readAll());
    QString section;
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        // Trimming also removes the carriage return of files with CRLF line ends.
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        // Only the first "=" separates, so "password = a=b#c" gives "a=b#c"; a "#" or ";" starts a
        // comment only at the start of a line.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0 || section.compare(QLatin1String(kSection), Qt::CaseInsensitive) != 0)
            continue;
        const QString key = line.left(eq).trimmed();
        // Unknown keys are ignored, and a repeated key takes its last value.
        for (const Item &item : kItems)
            if (key.compare(QLatin1String(item.key), Qt::CaseInsensitive) == 0)
                s.*item.field = line.mid(eq + 1).trimmed();
    }
}

} // namespace

// An empty AUDITORIA_CONFIG counts as unset. An empty result means no file was found, and load()
// then goes on without one.
QString DeploymentSettings::filePath()
{
    const QString named = qEnvironmentVariable("AUDITORIA_CONFIG");
    if (!named.isEmpty())
        return named;
    return QStandardPaths::locate(QStandardPaths::GenericConfigLocation, QStringLiteral("auditoria/auditoria.ini"));
}

DeploymentSettings DeploymentSettings::load()
{
    DeploymentSettings s;
    const QString path = filePath();
    if (!path.isEmpty()) {
        // Only a path named in AUDITORIA_CONFIG is likely to fail here, since locate() returns
        // files that exist.
        if (!QFileInfo::exists(path))
            throw SettingsError(QStringLiteral("Arquivo de configuração não encontrado: \"%1\"").arg(path));
        // A FIFO or a device would block the reading (inside the host's loading of the
        // module) or never end: it is refused before it is opened.
        const QFileInfo info(path);
        // A directory is let through because opening it fails at once, and readFile then reports
        // the system's reason.
        if (!info.isFile() && !info.isDir())
            throw SettingsError(QStringLiteral("Não foi possível ler o arquivo de configuração \"%1\": não é um arquivo "
                                               "comum (um FIFO ou um dispositivo); indique um arquivo .ini em "
                                               "AUDITORIA_CONFIG.")
                                    .arg(path));
        readFile(path, s);
    }
    // A variable that is set but empty still overrides, so it can clear a value from the file.
    // Values are taken untrimmed here, which keeps outer spaces in a password.
    for (const Item &item : kItems)
        if (qEnvironmentVariableIsSet(item.environment))
            s.*item.field = qEnvironmentVariable(item.environment);

    // Upper case makes "postgres" acceptable and gives the exact spelling compared below; an empty
    // driver means SQLITE.
    s.driver = s.driver.trimmed().toUpper();
    if (s.driver.isEmpty())
        s.driver = QStringLiteral("SQLITE");
    if (s.driver != QLatin1String("SQLITE") && s.driver != QLatin1String("POSTGRES"))
        throw SettingsError(
            QStringLiteral("Driver de banco de dados \"%1\" desconhecido na configuração (use SQLITE ou POSTGRES)")
                .arg(s.driver));
    // Blank text leaves lockTimeoutSeconds as it was initialized. Otherwise the whole text must be
    // a number: "30" passes, while "0", "-5" and "30s" are refused.
    if (!s.lockTimeoutText.trimmed().isEmpty()) {
        bool ok = false;
        const int seconds = s.lockTimeoutText.trimmed().toInt(&ok);
        if (!ok || seconds < 1 || seconds > kMaxLockTimeoutSeconds)
            throw SettingsError(QStringLiteral("Tempo de espera por bloqueio \"%1\" inválido na configuração "
                                               "(lock_timeout: segundos, de 1 a %2)")
                                    .arg(s.lockTimeoutText)
                                    .arg(kMaxLockTimeoutSeconds));
        s.lockTimeoutSeconds = seconds;
    }
    s.localeName = s.localeName.trimmed();
    if (!s.localeName.isEmpty() && !db::FormatSettings::isLocaleName(s.localeName))
        throw SettingsError(QStringLiteral("Localidade \"%1\" inválida na configuração (locale: por exemplo pt_BR)")
                                .arg(s.localeName));
    return s;
}

} // namespace data
