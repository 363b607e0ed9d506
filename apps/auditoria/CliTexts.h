#pragma once
// What the command line says besides its commands' own messages: Qt's option parser in
// Portuguese, and the libraries' diagnostics kept off standard error (set
// AUDITORIA_QT_MESSAGES=1 to see them), so that a scheduled job's log holds only what the
// program itself says.
class QCoreApplication;

namespace auditoria {

// Before the application object: routes Qt's messages.
void quietLibraryMessages();
// After the application object: the option parser's texts in Portuguese.
void installParserTexts(QCoreApplication &app);

} // namespace auditoria
