#pragma once
// A prompter for widget tests: records every message and returns queued
// answers (Ok, or the first button offered, once the queue is empty).
#include "core/prompter.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace tarvelo::testing {

struct PromptRecord {
    std::string caption;
    std::string text;
    PromptIcon icon;
    PromptButtons buttons;
};

class ScriptedPrompter final : public Prompter {
public:
    void queue(PromptAnswer answer) { answers_.push_back(answer); }

    PromptAnswer ask(const std::string& caption, const std::string& text, PromptIcon icon,
                     PromptButtons buttons) override
    {
        messages.push_back({caption, text, icon, buttons});
        if (onAsk)
            onAsk();
        if (!answers_.empty()) {
            const PromptAnswer answer = answers_.front();
            answers_.pop_front();
            return answer;
        }
        return buttons == PromptButtons::Ok || buttons == PromptButtons::OkCancel ? PromptAnswer::Ok
                                                                                  : PromptAnswer::Yes;
    }

    std::size_t pendingAnswers() const { return answers_.size(); }

    std::vector<PromptRecord> messages;
    // Runs while a message "shows" (what a real box does to the windows under it).
    std::function<void()> onAsk;

private:
    std::deque<PromptAnswer> answers_;
};

} // namespace tarvelo::testing
