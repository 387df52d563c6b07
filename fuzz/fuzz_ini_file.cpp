// The INI document: any file reads without harm, and writing one key changes
// no other key.
#include "core/ini_file.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// One file per fuzzing process, in memory where the system offers it (every
// write ends in fsync).
const std::string& filePath()
{
    static const std::string path = [] {
        const std::string folder = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        return folder + "/tarvelo-fuzz-ini-" + std::to_string(::getpid()) + ".ini";
    }();
    return path;
}

struct Key {
    const char* section;
    const char* key;
};
constexpr Key kKeys[] = {{"X-Achse", "xTakt-Weg"}, {"Y-Achse", "yTakt-Weg"},
                         {"NullPunkt", "X"},       {"Portadresse", "Adresse"},
                         {"Fenster", "Top"},       {"Zoom", "Faktor"}};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        std::ofstream out(filePath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    tarvelo::IniFile file(filePath());
    std::string before[std::size(kKeys)];
    for (std::size_t i = 0; i < std::size(kKeys); ++i) {
        before[i] = file.readString(kKeys[i].section, kKeys[i].key, "\x01");
        (void)file.readInteger(kKeys[i].section, kKeys[i].key, 0);
    }
    file.writeString("Fuzz", "Wert", "12,5");
    if (file.readString("Fuzz", "Wert", "") != "12,5")
        std::abort();
    for (std::size_t i = 0; i < std::size(kKeys); ++i)
        if (file.readString(kKeys[i].section, kKeys[i].key, "\x01") != before[i])
            std::abort();
    ::unlink(filePath().c_str());
    return 0;
}
