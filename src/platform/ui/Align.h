#pragma once

class QWidget;

namespace ui {

// Docking of a control in its parent, as window layouts describe it: aligned
// controls take the full width (top, bottom) or height (left, right) of what their
// earlier siblings left, and a client-aligned control fills the rest.
enum class Align { None, Top, Bottom, Left, Right, Client };

void setAlign(QWidget *control, Align align);
Align alignOf(const QWidget *control);

// Lays out the aligned children of `parent` (visible ones only, in creation order:
// top, then bottom, left, right, client). Forms and panels call it when resized.
void alignChildren(QWidget *parent);

} // namespace ui
