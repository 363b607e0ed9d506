#pragma once
// The module's deployment settings: the database driver and the connection it opens
// of its own (server, user, password), and the password of the database role that its
// own connections enable. They come from an INI file and from environment variables,
// never from the code; an environment variable wins over the file.
//
//   file: $AUDITORIA_CONFIG when set (it must exist), otherwise the first
//         auditoria/auditoria.ini in the user's and the system's configuration folders
//         ($XDG_CONFIG_HOME, $XDG_CONFIG_DIRS: ~/.config, /etc/xdg), when there is one.
//   [database]                      environment
//   driver = SQLITE | POSTGRES      AUDITORIA_DB_DRIVER          (SQLITE when unset)
//   server_name = ...               AUDITORIA_DB_SERVER_NAME     (SQLite: the database folder;
//                                                                 PostgreSQL: a connection string)
//   user_name = ...                 AUDITORIA_DB_USER_NAME
//   password = ...                  AUDITORIA_DB_PASSWORD
//   role_password = ...             AUDITORIA_DB_ROLE_PASSWORD
//   lock_timeout = 30               AUDITORIA_DB_LOCK_TIMEOUT    (seconds the module's own
//                                                                 connection waits for a lock
//                                                                 another session holds, 1-3600)
//   locale = pt_BR                  AUDITORIA_LOCALE             (the separators of figures;
//                                                                 unset: the user's, Brazilian
//                                                                 when that is C or POSIX)
//
// The two passwords are secrets: nothing in the module logs, shows or writes them; they
// reach the database only as connection parameters or bound statement values.
#include <QString>
#include <stdexcept>

namespace data {

// Seconds a statement waits for a lock that another session holds, unless set otherwise.
constexpr int kDefaultLockTimeoutSeconds = 30;
constexpr int kMaxLockTimeoutSeconds = 3600;

// Settings that cannot be read (a named file that is missing or unreadable, an unknown driver).
class SettingsError : public std::runtime_error {
public:
    explicit SettingsError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

struct DeploymentSettings {
    QString driver = QStringLiteral("SQLITE");
    QString serverName;
    QString userName;
    QString password;       // secret
    QString rolePassword;   // secret
    int lockTimeoutSeconds = kDefaultLockTimeoutSeconds;
    QString lockTimeoutText;   // as written; load() checks it and sets lockTimeoutSeconds
    QString localeName;        // empty: the module's rule (db::FormatSettings::locale)

    // Reads the file (when there is one) and the environment. Throws SettingsError.
    static DeploymentSettings load();
    // The file load() reads; empty when there is none.
    static QString filePath();
};

} // namespace data
