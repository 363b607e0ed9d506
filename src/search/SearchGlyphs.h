#pragma once
// The pictures of the search dialogs' own buttons: OK and cancel on the toolbar, and the
// three commands of the report search dialog's multi-selection bar.
#include <QIcon>

namespace search {

enum class SearchGlyph { Ok, Cancel, SelectAll, ClearAll, Invert };

QIcon searchGlyph(SearchGlyph which);

} // namespace search
