/*
 * Ties a masked line edit to a popup calendar, with the text as the one place the date is held:
 * date() parses it on each call and setDate() writes it. The popup is built on the first
 * calendar() call and then kept; showCalendar() seeds it from the text, places it and gives it the
 * focus. A pick in the calendar goes back through setDate(). Focus leaving for the popup does not
 * raise OnExit.
 */
#include "DateEdit.h"
#include "Glyphs.h"
#include "Guard.h"
#include "platform/i18n/QtTexts.h"

#include <QAction>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace ui {

namespace {

const QString kFormat = QStringLiteral("dd/MM/yyyy");

} // namespace

QString dateText(const QDate &date)
{
    return date.toString(kFormat);
}

DateEdit::DateEdit(QWidget *parent, const QString &name) : QLineEdit(parent)
{
    setObjectName(name);
    setInputMask(QStringLiteral("99/99/9999;_"));
    m_calendarAction = addAction(ui::glyph(ui::Glyph::Calendar), QLineEdit::TrailingPosition);
    m_calendarAction->setObjectName(name + QStringLiteral("_Calendario"));
    m_calendarAction->setToolTip(QStringLiteral("Calendário (Alt+Seta para baixo)"));
    connect(m_calendarAction, &QAction::triggered, this, [this] { showCalendar(); });
}

DateEdit::~DateEdit()
{
    // The popup goes while this object's own members still exist; if it was never built, deleting
    // null does nothing.
    delete m_popup;
}

QDate DateEdit::date() const
{
    // text() leaves out the mask's blanks but keeps the slashes, so an empty field reads "//" and
    // parses to an invalid date.
    return QDate::fromString(text(), kFormat);
}

void DateEdit::setDate(const QDate &date)
{
    if (date.isValid())
        setText(dateText(date));
    else
        clear();
}

QCalendarWidget *DateEdit::calendar()
{
    if (!m_popup) {
        m_popup = new QWidget(this, Qt::Popup);
        m_popup->setObjectName(objectName() + QStringLiteral("_Popup"));
        auto *layout = new QVBoxLayout(m_popup);
        layout->setContentsMargins(1, 1, 1, 1);
        m_calendar = new QCalendarWidget(m_popup);
        m_calendar->setObjectName(objectName() + QStringLiteral("_Calendar"));
        m_calendar->setGridVisible(true);
        layout->addWidget(m_calendar);
        connect(m_calendar, &QCalendarWidget::activated, this, [this](const QDate &chosen) {
            setDate(chosen);
            m_popup->hide();
            setFocus(Qt::PopupFocusReason);
        });
        connect(m_calendar, &QCalendarWidget::clicked, this, [this](const QDate &chosen) {
            setDate(chosen);
            m_popup->hide();
        });
    }
    return m_calendar;
}

void DateEdit::showCalendar()
{
    QCalendarWidget *c = calendar();
    const i18n::QtTexts *texts = i18n::QtTexts::active();
    c->setLocale(texts ? texts->locale() : locale());
    if (texts)
        texts->localize(m_popup);
    const QDate current = date();
    c->setSelectedDate(current.isValid() ? current : QDate::currentDate());
    // The size must be settled here, since the placement below reads the popup's height and width.
    m_popup->adjustSize();
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen *s = screen()) {
        const QRect area = s->availableGeometry();
        // Flips the popup above the field when it would pass the bottom: with the field's top at
        // 1000, height 24, a popup 200 high and the area ending at 1079, 1224 is too low and y
        // becomes 800.
        if (at.y() + m_popup->height() > area.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - m_popup->height());
        // The inner max keeps the upper bound from falling under the lower one, which std::clamp
        // requires, when the popup is wider than the screen.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - m_popup->width())));
    }
    m_popup->move(at);
    m_popup->show();
    c->setFocus(Qt::PopupFocusReason);
}

bool DateEdit::calendarVisible() const
{
    return m_popup && m_popup->isVisible();
}

void DateEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // Tabbing in selects the whole date, so that what is typed replaces it.
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason ||
        reason == Qt::OtherFocusReason)
        selectAll();
}

void DateEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    const Qt::FocusReason reason = event->reason();
    // Focus lost to a popup or to another window is no exit from the field.
    if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason)
        return;
    if (calendarVisible())
        return;
    if (OnExit)
        ui::guard(this, [this] { OnExit(this); });
}

void DateEdit::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier)) || event->key() == Qt::Key_F4) {
        showCalendar();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace ui
