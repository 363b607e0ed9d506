#pragma once
// How far a long command got, on standard error. On a terminal one line is redrawn in
// place (at most twice a second); otherwise (a log file, a pipe) a plain line is written
// now and then (every ten seconds). The line is ended before anything else is written
// on standard error: call end() before a message, or let the destructor do it (also
// when an error unwinds the command).
#include <QElapsedTimer>
#include <QString>

namespace auditoria {

class ProgressLine {
public:
    ProgressLine();
    ~ProgressLine();
    ProgressLine(const ProgressLine &) = delete;
    ProgressLine &operator=(const ProgressLine &) = delete;

    // Shows `text` when it is time to.
    void show(const QString &text);
    // Ends a drawn line so that the next text starts on a line of its own.
    void end();

    static bool standardErrorIsTerminal();
    // Writes a line of its own on standard error, ending the progress line being drawn
    // (if any) first.
    static void note(const QString &text);

private:
    bool m_terminal;
    bool m_drawn = false;
    QElapsedTimer m_sinceShown;
};

} // namespace auditoria
