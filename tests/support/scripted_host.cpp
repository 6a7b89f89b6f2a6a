// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/scripted_host.h"

namespace tavrel::testing {

// Stands in for a user in tests: messages and questions are recorded instead of shown, and
// questions are answered from a prepared queue.
void ScriptedHost::showMessage(const std::string& text, const std::string& caption,
                               base::MessageIcon icon) {
    messages.push_back({text, caption, icon});
}

base::Answer ScriptedHost::ask(const std::string& text, const std::string& caption,
                               base::QuestionButtons buttons, base::MessageIcon icon) {
    questions.push_back({text, caption, icon});
    if (!answers.empty()) {
        base::Answer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // With the queue used up, the agreeing answer that fits the buttons is given.
    return buttons == base::QuestionButtons::OkCancel ? base::Answer::Ok : base::Answer::Yes;
}

void ScriptedHost::dispatchPendingEvents() {
    ++dispatches;
    // The count is raised first, so the callback sees the current call included; it gets the host
    // itself and can queue answers.
    if (onDispatch) onDispatch(*this);
}

}  // namespace tavrel::testing
