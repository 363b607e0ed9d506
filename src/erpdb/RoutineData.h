#pragma once
// Data that the routines of both engines share, kept once so that SQLite and
// PostgreSQL answer alike.
#include <string>
#include <vector>

namespace erpdb {

// One row of talvo.traducao_erro: a raw database message that contains `pattern`
// (case as written) is shown to the user as `sentence`.
struct ErrorTranslation {
    std::string pattern;
    std::string sentence;
};

// The rows in order: the first pattern found in a message wins.
const std::vector<ErrorTranslation> &errorTranslations();

// The session's NLS settings as talvo.set_nls_parameters sets them.
struct NlsParameter {
    std::string name;    // NLS_DATE_FORMAT, ...
    std::string value;
};
const std::vector<NlsParameter> &nlsParameters();

// Start of the message of a failed on-line accounting posting; the marker
// "CTB_ONLINE" is what the module's error handler looks for.
inline constexpr const char *kCtbOnlineMessage = "CTB_ONLINE: Contabilização on-line não efetuada: ";

} // namespace erpdb
