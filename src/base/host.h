// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the core talks to its user. The program implements this with Qt widgets, the command line
// with text on stderr, the tests with a scripted host. The core never shows a window itself.
#include <string>

namespace tavrel::base {

enum class MessageIcon { None, Information, Warning, Error, Question };
enum class QuestionButtons { OkCancel, YesNo, YesNoCancel };
enum class Answer { Ok, Cancel, Yes, No };

// The caption of a message box when none is given: the application's title.
inline constexpr const char* kApplicationTitle = "Tavrel";
// Asked (Yes/No) when the progress window's Cancel was pressed, before anything is stopped.
inline constexpr const char* kCancelQuestion = "Cancel current processing?";

class Host {
public:
    virtual ~Host() = default;

    // A modal message with one OK button. An empty caption means the application's title.
    virtual void showMessage(const std::string& text, const std::string& caption = {},
                             MessageIcon icon = MessageIcon::None) = 0;
    // A modal question; returns the button pressed.
    virtual Answer ask(const std::string& text, const std::string& caption = {},
                       QuestionButtons buttons = QuestionButtons::YesNo,
                       MessageIcon icon = MessageIcon::Question) = 0;

    // Handles whatever the user did meanwhile (a click on Cancel); long work calls it regularly.
    virtual void dispatchPendingEvents() {}

    // The progress window shared by the build, ripping and burning.
    virtual void showProgress(bool /*shown*/) {}
    virtual void setProgressCaption(const std::string& /*caption*/) {}
    virtual void setProgressStatus(const std::string& /*status*/) {}
    virtual void setProgressValue(int /*percent*/) {}  // 0..100
    virtual void enableProgressCancel(bool /*enabled*/) {}
    // True once the user pressed Cancel since the last reset.
    virtual bool progressCancelled() const { return false; }
    virtual void resetProgressCancelled() {}

    virtual void enableMainWindow(bool /*enabled*/) {}
    virtual void setWaitCursor(bool /*waiting*/) {}
    virtual void playCompletionSound() {}
};

// Lets pending events through; when Cancel was pressed, asks kCancelQuestion: true on Yes, and
// on No the press is taken back.
inline bool cancelConfirmed(Host& host) {
    host.dispatchPendingEvents();
    if (!host.progressCancelled()) return false;
    if (host.ask(kCancelQuestion, {}, QuestionButtons::YesNo, MessageIcon::Question) ==
        Answer::Yes)
        return true;
    host.resetProgressCancelled();
    return false;
}

}  // namespace tavrel::base
