#pragma once
#include <QIcon>
#include <functional>

class QPainter;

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
    Cancel,     // stop what runs: a red disc with a white cross
    Calendar,   // a calendar sheet (a date field's popup)
};

QIcon glyph(Glyph which);

// An icon at the sizes the buttons use (12 to 16 and 32 pixels), from a picture that
// `draw` paints, antialiased, on a 32 x 32 grid.
QIcon drawnIcon(const std::function<void(QPainter &)> &draw);

} // namespace ui
