#pragma once
#include <QIcon>

namespace ui {

// The pictures of the toolbar buttons, drawn in code.
enum class Glyph {
    Exit,       // leave the window: a door with an arrow
    Preview,    // show a report on screen: a monitor with a page
    Print,      // a printer
    Export,     // a spreadsheet with an arrow
    Send,       // an envelope
    Locate,     // a magnifying glass
    Details,    // a page with a list
    Chart,      // a bar chart
    Setup,      // printer set-up: a printer with a gear mark
    Save,       // a diskette
    Folder,     // an open folder (choose a file)
};

QIcon glyph(Glyph which);

} // namespace ui
