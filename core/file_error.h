#pragma once
#include <stdexcept>
#include <string>

namespace tarvelo {

// A file that could not be read or written. what() is a German message for the
// user that names the file and the reason.
class FileError : public std::runtime_error {
public:
    FileError(std::string path, const std::string& message)
        : std::runtime_error(message), path_(std::move(path)) {}
    const std::string& path() const noexcept { return path_; }

private:
    std::string path_;
};

} // namespace tarvelo
