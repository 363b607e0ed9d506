#pragma once
// The auditoria command run as a process, the way a user or a scheduled job runs it: with
// the Brazilian number format and without a display.
#include <QMap>
#include <QString>
#include <QStringList>

namespace testsupport {

struct ProgramRun {
    int exitCode = -1;   // -1 when it crashed or did not end within two minutes
    QString out;
    QString err;
};

// Runs the built `auditoria` with `arguments` (the subcommand first) and waits for it.
// `environment` changes the environment further: a name with a null text is removed.
ProgramRun runAuditoria(const QStringList &arguments, const QMap<QString, QString> &environment = {});

// One line of a CSV the program wrote, split into cells at `separator` (quoted cells may
// hold separators and doubled quotes).
QStringList csvCells(const QString &line, QChar separator = QLatin1Char(','));

} // namespace testsupport
