#pragma once
// A Windows-style profile file. Every call opens the file, does its one read or
// write and lets go of it again; nothing is cached between calls.
#include <string>
#include <vector>

namespace tarvelo {

// One key to write: section, key name and the value text as it is stored.
struct IniEntry {
    std::string section;
    std::string key;
    std::string value;
};

class IniFile {
public:
    explicit IniFile(std::string path);
    const std::string& path() const noexcept { return path_; }

    // Missing file, section or key -> defaultValue. Values are trimmed and lose
    // one pair of matching quotes.
    std::string readString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const;
    // Decimal, or hexadecimal after "0x"/"0X"; anything else -> defaultValue.
    long long readInteger(const std::string& section, const std::string& key,
                          long long defaultValue) const;
    // Read as an integer, non-zero is true.
    bool readBool(const std::string& section, const std::string& key, bool defaultValue) const;

    // Replaces an existing key in place, keeping every other line; a new key goes
    // to the end of its section, a new section to the end of the file; a missing
    // file is created. Written atomically; throws FileError naming the file.
    void writeString(const std::string& section, const std::string& key, const std::string& value);
    void writeInteger(const std::string& section, const std::string& key, long long value);
    void writeBool(const std::string& section, const std::string& key, bool value);

    // Several keys in one go: the same result as writing them one after the
    // other in this order, but the file is read once and replaced once, so
    // either all of them reach the disk or none.
    void writeStrings(const std::vector<IniEntry>& entries);

private:
    std::string path_;
};

} // namespace tarvelo
