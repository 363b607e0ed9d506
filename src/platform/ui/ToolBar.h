#pragma once
#include <QWidget>

class QHBoxLayout;

namespace ui {

// A row of controls placed left to right in the order they are added, hidden ones
// taking no room. Buttons added without a size of their own get the default size.
class ToolBar : public QWidget {
    Q_OBJECT
public:
    explicit ToolBar(QWidget *parent = nullptr, const QString &name = {});

    void setColor(const QColor &color);
    void setButtonSize(const QSize &size) { m_buttonSize = size; }
    QSize buttonSize() const { return m_buttonSize; }

    // Appends `control`; with `useDefaultSize` it gets buttonSize().
    void addControl(QWidget *control, bool useDefaultSize = false);

private:
    QHBoxLayout *m_layout;
    QSize m_buttonSize{23, 22};
};

// The divider between groups of toolbar buttons: a vertical etched line.
class ToolDivider : public QWidget {
    Q_OBJECT
public:
    explicit ToolDivider(QWidget *parent = nullptr, const QString &name = {}, int width = 8);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace ui
