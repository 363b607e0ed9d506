#pragma once
#include <QDate>
#include <QLineEdit>
#include <QPointer>
#include <functional>

class QAction;
class QCalendarWidget;

namespace ui {

// A date field typed like any text field: the mask "dd/mm/aaaa" ("__/__/____" when
// empty) takes the digits where the cursor is, so typing a whole date over a selected or
// a filled field gives exactly that date, whatever the field held; a click puts the
// cursor where it lands, Tab and Shift+Tab select the whole text. Nothing is corrected
// while typing: a text that is no date (31/06/2026, 29/02/2026, a field left half
// typed) stays as typed, date() is then invalid and the window's exit check refuses it.
// The button at the right opens a calendar (also Alt+Down or F4).
class DateEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DateEdit(QWidget *parent = nullptr, const QString &name = {});
    ~DateEdit() override;

    // The date the text spells; invalid when it spells none.
    QDate date() const;
    bool hasValidDate() const { return date().isValid(); }
    // Writes `date` as dd/mm/yyyy; an invalid date empties the field.
    void setDate(const QDate &date);

    // Runs, guarded, when the focus leaves the field for another control (not for a
    // message box, a menu or the calendar).
    std::function<void(QObject *Sender)> OnExit;

    // The calendar popup, created on first use; opening it starts from the field's date.
    QCalendarWidget *calendar();
    void showCalendar();
    bool calendarVisible() const;

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QAction *m_calendarAction = nullptr;
    QPointer<QWidget> m_popup;
    QCalendarWidget *m_calendar = nullptr;
};

// The text of `date` as the module's date fields show it (dd/mm/yyyy).
QString dateText(const QDate &date);

} // namespace ui
