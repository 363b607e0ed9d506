#pragma once
// Command line of auditoria-host.
#include <string>

namespace host_program {

struct Options {
    std::string sqliteFolder;       // --sqlite DIR
    std::string postgresConninfo;   // --postgres CONNINFO
    int language = 1;               // --language N: the LANGUAGE row (1 Portuguese, 2 Spanish, 3 English)
    long long company = 1;          // --company N: the session's current company and DEFAULT COMPANY
    bool modal = true;              // --modal / --non-modal
    bool report = true;             // --no-report: DBSync and LibExit only
    std::string library;            // --library PATH
    bool help = false;
};

// Parses argv; throws std::invalid_argument with a message for the user on a bad command line.
Options parseOptions(int argc, char **argv);

const char *helpText();

} // namespace host_program
