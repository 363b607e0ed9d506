/*
 * Records each message with the answer it got, and swaps the recorder in and out as the message
 * service for the length of a scope.
 */
#include "MessageRecorder.h"

namespace ui {

MsgButton MessageRecorder::show(QWidget *parent, const Message &message)
{
    MsgButton answer = message.defaultButton;
    if (!m_answers.empty()) {
        answer = m_answers.front();
        m_answers.pop_front();
    }
    m_shown.append({parent, message, message.title.isEmpty() ? standardCaption(message.icon) : message.title,
                    answer});
    return answer;
}

ScopedMessageRecorder::ScopedMessageRecorder()
{
    auto recorder = std::make_unique<MessageRecorder>();
    // The pointer is taken first, as the move below empties recorder.
    m_recorder = recorder.get();
    m_previous = setMessageService(std::move(recorder));
}

ScopedMessageRecorder::~ScopedMessageRecorder()
{
    setMessageService(std::move(m_previous));
}

} // namespace ui
