#pragma once
// A G-code file open as a read-only job beside the script: its lines as they
// stand in the file, and the converted program the preview draws and the
// machine runs. The conversion depends on the travel per pulse of each axis;
// whoever asks for the program hands in the settings in force, and a program
// converted with other travels is converted again before it is used.
//
// A file that reads but does not convert stays open with its error, so the
// list can show the lines (those the conversion read, from the one reading of
// the file) and mark the one refused; nothing runs then.
#include "core/gcode_program.h"

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarvelo {

class MachineSettings;

class GcodeJob {
public:
    // Why the file cannot run: the German message, and the refused line of the
    // file (1-based; 0 when no line is to blame, e.g. a travel setting).
    struct Error {
        std::size_t fileLine = 0;
        std::string message;
    };

    // Reads and converts the file. Returns false, changing nothing, when it
    // cannot be read at all (the reason in failure: missing, unreadable, past
    // the size bound). A file with a line the conversion refuses is open
    // afterwards, with error() telling why.
    bool open(const std::string& path, const MachineSettings& settings, std::string& failure);
    // Back to the script: no file open.
    void close();

    bool isOpen() const { return open_; }
    // The file's full path.
    const std::string& path() const { return path_; }
    // The file's lines as they stand (held once: by the program when the
    // file converted, else here).
    const LineTable& fileLines() const { return program_ ? program_->fileLines : lines_; }

    // Converts again when the travel per pulse in settings differs from the
    // one of the last conversion. Returns whether it converted.
    bool refresh(const MachineSettings& settings);
    // The program of the last conversion; null while error() is set or no
    // file is open. Shared, so a view may keep it while it draws.
    std::shared_ptr<const GcodeProgram> program() const { return program_; }
    const std::optional<Error>& error() const { return error_; }

private:
    void convert(const MachineSettings& settings);

    bool open_ = false;
    std::string path_;
    LineTable lines_; // while there is no program
    std::shared_ptr<const GcodeProgram> program_;
    std::optional<Error> error_;
    std::array<std::string, 3> travels_; // X, Y, Z texts of the last conversion
};

} // namespace tarvelo
