/*
 * Shows the state of a long task on standard error: redrawn in place on a terminal, as occasional
 * whole lines elsewhere. A file-level pointer to the latest line lets note() wipe it before
 * printing.
 */
#include "ProgressLine.h"

#include <QTextStream>

#include <cstdio>
#include <unistd.h>

namespace auditoria {

namespace {

constexpr qint64 kTerminalIntervalMs = 500;
constexpr qint64 kLogIntervalMs = 10000;

ProgressLine *g_current = nullptr;   // the line being shown, if any

} // namespace

bool ProgressLine::standardErrorIsTerminal()
{
    return ::isatty(STDERR_FILENO) == 1;
}

ProgressLine::ProgressLine() : m_terminal(standardErrorIsTerminal())
{
    m_sinceShown.start();
    g_current = this;
}

ProgressLine::~ProgressLine()
{
    end();
    // A line created later may have taken the pointer, which must then stay.
    if (g_current == this) g_current = nullptr;
}

void ProgressLine::note(const QString &text)
{
    if (g_current) g_current->end();
    QTextStream(stderr) << text << Qt::endl;
}

void ProgressLine::show(const QString &text)
{
    // Texts arriving too soon are dropped, not queued; the first waits a full interval too.
    if (m_sinceShown.elapsed() < (m_terminal ? kTerminalIntervalMs : kLogIntervalMs)) return;
    m_sinceShown.restart();
    QTextStream err(stderr);
    if (m_terminal) {
        err << "\r" << text << "\x1b[K" << Qt::flush;   // clear what a longer text left
        m_drawn = true;
    } else {
        err << text << Qt::endl;
    }
}

void ProgressLine::end()
{
    if (!m_drawn) return;
    m_drawn = false;
    QTextStream(stderr) << "\r\x1b[K" << Qt::flush;
}

} // namespace auditoria
