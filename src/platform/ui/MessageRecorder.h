#pragma once
#include "Messages.h"
#include <QList>
#include <deque>

namespace ui {

// A message service for tests: records every box instead of showing it and answers
// questions from a queue of prepared answers (the box's default button when the
// queue is empty). Installing it through ScopedMessageRecorder restores the previous
// service afterwards.
class MessageRecorder : public MessageService {
public:
    struct Shown {
        QWidget *parent = nullptr;
        Message message;
        QString caption;   // the title the box would carry
        MsgButton answer = MsgButton::NoButton;
    };

    MsgButton show(QWidget *parent, const Message &message) override;

    void answerNext(MsgButton button) { m_answers.push_back(button); }
    const QList<Shown> &shown() const { return m_shown; }
    int count() const { return int(m_shown.size()); }
    const Shown &last() const { return m_shown.constLast(); }
    void clear() { m_shown.clear(); m_answers.clear(); }

private:
    QList<Shown> m_shown;
    std::deque<MsgButton> m_answers;
};

class ScopedMessageRecorder {
public:
    ScopedMessageRecorder();
    ~ScopedMessageRecorder();
    ScopedMessageRecorder(const ScopedMessageRecorder &) = delete;
    ScopedMessageRecorder &operator=(const ScopedMessageRecorder &) = delete;

    MessageRecorder *operator->() const { return m_recorder; }
    MessageRecorder &operator*() const { return *m_recorder; }

private:
    MessageRecorder *m_recorder;
    std::unique_ptr<MessageService> m_previous;
};

} // namespace ui
