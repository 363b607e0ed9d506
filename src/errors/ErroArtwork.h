#pragma once
// The pictures of the error window, drawn in code: the background artwork that fills the
// window and the error icon above the message.
#include <QPixmap>
#include <QString>

namespace errors {

// White ground, a navy title strip carrying `caption`, a pale band at the foot for the
// button and a thin frame (the window has no border of its own).
QPixmap fundoJanelaErro(const QSize &size, const QString &caption);

// A red disc with a white cross, `size` pixels square, transparent around it.
QPixmap iconeErro(int size);

} // namespace errors
