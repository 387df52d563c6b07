#pragma once
// The twenty machine settings, held as the texts the user typed. Every consumer
// converts the text it needs at the moment of use, so a value typed into the
// settings window takes effect for the next move whether or not it was saved.
#include <array>
#include <cstdint>
#include <string>

namespace tarvelo {

enum class Setting {
    PortAdresse, SensorNull, SignalPause,
    XRe, XLi, XSens, XSpiel, XTakt,
    ZAuf, ZAb, ZSens, ZSpiel, ZTakt,
    YVor, YZurueck, YSens, YSpiel, YTakt,
    Sonder1, Sonder2,
};
inline constexpr std::size_t kSettingCount = 20;

struct SettingInfo {
    Setting field;
    const char* name;          // "PortAdresse"
    const char* section;       // "Portadresse"
    const char* key;           // "LPT"
    const char* windowText;    // text before anything is loaded
    const char* startDefault;  // default when loading at start
    const char* rereadDefault; // default when re-reading on Cancel
};

// In the order the settings window writes them.
const std::array<SettingInfo, kSettingCount>& settingTable();
const SettingInfo& settingInfo(Setting s);

class MachineSettings {
public:
    MachineSettings(); // window texts
    const std::string& text(Setting s) const { return texts_[static_cast<std::size_t>(s)]; }
    void setText(Setting s, std::string value)
    {
        texts_[static_cast<std::size_t>(s)] = std::move(value);
        revision_ = nextRevision();
    }
    // A number that changes with every setText and that no other set of texts
    // ever had (a copy takes it along with the texts), so a reader that keeps
    // its conversions can tell in one comparison that they still hold.
    std::uint64_t revision() const { return revision_; }

    // Conversions at the moment of use; both throw ConversionError.
    long long integer(Setting s) const;
    double decimal(Setting s) const;

    // The status register: port address plus one, as text ("889"); the port
    // address text itself when it is no number.
    std::string statusRegisterText() const;

private:
    static std::uint64_t nextRevision();

    std::array<std::string, kSettingCount> texts_;
    std::uint64_t revision_ = 0;
};

// The keys of the file that belong to other windows.
struct ZeroPointSettings {
    std::string x = "5";
    std::string y = "5";
    bool visible = true;
};
struct WindowSettings {
    long long height = 460;
    long long width = 640;
    long long zoom = 5;
    bool toolbar = false;
};
struct StartSettings {
    ZeroPointSettings zeroPoint;
    WindowSettings window;
};

// The five operations on the settings file. Each opens the file by its path and
// lets go of it when done. Writers throw FileError naming the file.
StartSettings loadAllSettings(const std::string& iniPath, MachineSettings& settings);
enum class SaveResult { Saved, RefusedSignalPause };
SaveResult saveMachineSettings(const std::string& iniPath, const MachineSettings& settings);
void rereadMachineSettings(const std::string& iniPath, MachineSettings& settings);
void saveWindowState(const std::string& iniPath, const WindowSettings& window);
void saveZeroPoint(const std::string& iniPath, const ZeroPointSettings& zeroPoint);

// The refusal text of saveMachineSettings.
inline constexpr const char* kSignalPauseRefusal = "Sensorpause von \"0\" ist nicht zulässig!";

// Where the settings file lives: an explicit path (--ini) wins; then
// tarvelo.ini beside the executable when it exists (portable use); otherwise
// $XDG_CONFIG_HOME/tarvelo/tarvelo.ini, with ~/.config when XDG_CONFIG_HOME is
// unset, empty or not absolute. Writers create the missing folder.
std::string settingsFilePath(const std::string& explicitPath, const std::string& executableDir);

} // namespace tarvelo
