/*
 * Keeps the message box texts in one process-wide array indexed by StandardText, filled with the
 * English words on first use and again on reset.
 */
#include "StandardTexts.h"
#include <array>

namespace i18n {

namespace {

// Help must stay the last enumerator, as the array size comes from it.
constexpr int kCount = int(StandardText::Help) + 1;

std::array<QString, kCount> builtIn()
{
    // The order must match StandardText, since texts are found by position.
    return {QStringLiteral("Warning"), QStringLiteral("Error"),   QStringLiteral("Information"),
            QStringLiteral("Confirm"), QStringLiteral("&Yes"),    QStringLiteral("&No"),
            QStringLiteral("OK"),      QStringLiteral("Cancel"),  QStringLiteral("&Abort"),
            QStringLiteral("&Retry"),  QStringLiteral("&Ignore"), QStringLiteral("&All"),
            QStringLiteral("N&o to All"), QStringLiteral("Yes to &All"), QStringLiteral("&Help")};
}

std::array<QString, kCount> &texts()
{
    static std::array<QString, kCount> current = builtIn();
    return current;
}

} // namespace

QString standardText(StandardText id)
{
    return texts().at(std::size_t(id));
}

void setStandardText(StandardText id, const QString &text)
{
    texts().at(std::size_t(id)) = text;
}

void resetStandardTexts()
{
    texts() = builtIn();
}

} // namespace i18n
