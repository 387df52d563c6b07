/*
 * Hands out queued answers per dialog kind, one per call in queued order; a queued nullopt or an
 * empty queue reads as the user cancelling. Only the open and save dialogs count how often they
 * were shown.
 */
#pragma once
// A file chooser for tests: returns queued paths (nothing: the user cancelled)
// and counts how often each dialog was shown.
#include "core/file_commands.h"

#include <deque>
#include <optional>
#include <string>

namespace tarvelo::testing {

class ScriptedFileChooser final : public FileChooser {
public:
    void queueOpen(std::optional<std::string> path) { opens_.push_back(std::move(path)); }
    void queueSave(std::optional<std::string> path) { saves_.push_back(std::move(path)); }
    void queueExport(std::optional<std::string> path) { exports_.push_back(std::move(path)); }
    void queueGcode(std::optional<std::string> path) { gcodes_.push_back(std::move(path)); }

    std::optional<std::string> openFileName() override
    {
        ++openShown;
        return next(opens_);
    }
    std::optional<std::string> saveFileName() override
    {
        ++saveShown;
        return next(saves_);
    }

    std::optional<std::string> exportFileName() override { return next(exports_); }
    std::optional<std::string> openGcodeFileName() override { return next(gcodes_); }

    // Export and G-code dialogs leave these counts alone.
    int openShown = 0;
    int saveShown = 0;

private:
    static std::optional<std::string> next(std::deque<std::optional<std::string>>& queue)
    {
        if (queue.empty())
            return std::nullopt;
        // The path is moved out before pop_front destroys the front element, so the caller gets
        // the queued value itself.
        std::optional<std::string> path = std::move(queue.front());
        queue.pop_front();
        return path;
    }
    std::deque<std::optional<std::string>> opens_;
    std::deque<std::optional<std::string>> saves_;
    std::deque<std::optional<std::string>> exports_;
    std::deque<std::optional<std::string>> gcodes_;
};

} // namespace tarvelo::testing
