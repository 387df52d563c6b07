#pragma once
// A prompter for widget tests: records every message and returns queued
// answers (Ok, or the first button offered, once the queue is empty).
#include "core/prompter.h"

#include <deque>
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

private:
    std::deque<PromptAnswer> answers_;
};

} // namespace tarvelo::testing
