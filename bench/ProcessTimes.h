#pragma once
// Processor time of other processes of this machine, read from /proc, for the benchmarks
// that time a PostgreSQL server's work beside their own.
#include <QFile>
#include <QList>
#include <unistd.h>

// The processor time of the finished children of a process (cutime and cstime), in
// seconds; -1 when it cannot be read. A PostgreSQL backend's time goes to its postmaster's
// children once it has ended.
inline double childrenCpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    const qsizetype afterName = line.lastIndexOf(')');
    const QList<QByteArray> fields = line.mid(afterName + 2).split(' ');
    if (afterName < 0 || fields.size() < 15)
        return -1;
    const long ticks = sysconf(_SC_CLK_TCK);
    return (fields[13].toDouble() + fields[14].toDouble()) / double(ticks > 0 ? ticks : 100);
}

// The parent of a process of this machine; 0 when unknown.
inline qint64 parentOf(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (pid <= 0 || !status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("PPid:"))
            return line.mid(5).trimmed().toLongLong();
    return 0;
}

