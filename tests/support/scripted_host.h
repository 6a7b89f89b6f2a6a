// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A Host for tests: records every message, question and progress change, and answers
// questions from a script (Ok/Yes by default when the script runs out, or a fixed answer).
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "base/host.h"

namespace tavrel::testing {

class ScriptedHost : public base::Host {
public:
    struct Message {
        std::string text;
        std::string caption;
        base::MessageIcon icon;
    };

    void showMessage(const std::string& text, const std::string& caption,
                     base::MessageIcon icon) override;
    base::Answer ask(const std::string& text, const std::string& caption,
                     base::QuestionButtons buttons, base::MessageIcon icon) override;
    void dispatchPendingEvents() override;
    void showProgress(bool shown) override { progressShown = shown; }
    void setProgressCaption(const std::string& caption) override { captions.push_back(caption); }
    void setProgressStatus(const std::string& status) override { statuses.push_back(status); }
    void setProgressValue(int percent) override { percents.push_back(percent); }
    void enableProgressCancel(bool enabled) override { cancelEnabled = enabled; }
    bool progressCancelled() const override { return cancelled; }
    void resetProgressCancelled() override { cancelled = false; }
    void enableMainWindow(bool enabled) override { mainWindowEnabled = enabled; }
    void playCompletionSound() override { ++soundsPlayed; }

    // Answers given to the next questions, in order.
    std::deque<base::Answer> answers;
    // Called from dispatchPendingEvents(); a test sets cancelled = true from here, say.
    std::function<void(ScriptedHost&)> onDispatch;

    std::vector<Message> messages;
    std::vector<Message> questions;
    std::vector<std::string> captions, statuses;
    std::vector<int> percents;
    bool progressShown = false;
    bool cancelEnabled = true;
    bool cancelled = false;
    bool mainWindowEnabled = true;
    int soundsPlayed = 0;
    int dispatches = 0;
};

}  // namespace tavrel::testing
