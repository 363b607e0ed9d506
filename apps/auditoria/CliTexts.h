#pragma once
// What the command line says besides its commands' own messages: Qt's option parser in
// Portuguese, and the libraries' diagnostics kept off standard error (set
// AUDITORIA_QT_MESSAGES=1 to see them), so that a scheduled job's log holds only what the
// program itself says.
#include <QStringList>

class QCoreApplication;
class QCommandLineParser;

namespace auditoria {

// Before the application object: routes Qt's messages.
void quietLibraryMessages();
// After the application object: the option parser's texts in Portuguese.
void installParserTexts(QCoreApplication &app);
// After a successful parse of `arguments` (the program's name first): what the parser
// takes silently and the command refuses, a repeated option ("--company 1 --company 2")
// and an option's value that is another option ("--csv --pdf", which would write a file
// named --pdf). Empty when there is neither. "--csv=--x" and "--csv ./--x" name such a
// file on purpose and pass.
QString optionProblem(const QCommandLineParser &parser, const QStringList &arguments);

} // namespace auditoria
