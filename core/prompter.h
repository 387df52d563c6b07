#pragma once
// Message boxes as seen from the code that needs an answer. The program shows
// real dialogs; tests use a scripted prompter that records every message.
#include <string>

namespace tarvelo {

enum class PromptIcon { Warning, Information, Question, Error, None };
enum class PromptButtons { Ok, YesNo, YesNoCancel, OkCancel };
enum class PromptAnswer { Ok, Yes, No, Cancel };

class Prompter {
public:
    virtual ~Prompter() = default;
    virtual PromptAnswer ask(const std::string& caption, const std::string& text, PromptIcon icon,
                             PromptButtons buttons) = 0;
    void warn(const std::string& caption, const std::string& text) {
        ask(caption, text, PromptIcon::Warning, PromptButtons::Ok);
    }
    void inform(const std::string& caption, const std::string& text) {
        ask(caption, text, PromptIcon::Information, PromptButtons::Ok);
    }
};

} // namespace tarvelo
