#pragma once
#include "Align.h"
#include <QColor>
#include <QWidget>

namespace ui {

// A plain container with a background colour and no bevel; its aligned children
// follow its size.
class Panel : public QWidget {
    Q_OBJECT
public:
    explicit Panel(QWidget *parent = nullptr, const QString &name = {});
    void setColor(const QColor &color);

protected:
    void resizeEvent(QResizeEvent *event) override;
};

// A bevel drawn as a bottom line: a shadow line above a highlight line along the
// lower edge.
class Bevel : public QWidget {
    Q_OBJECT
public:
    explicit Bevel(QWidget *parent = nullptr, const QString &name = {});

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace ui
