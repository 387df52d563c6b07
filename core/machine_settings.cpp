/*
 * Reads and writes the machine settings and the other windows' keys of one INI file through
 * IniFile, and decides where that file lives. The table kSettings drives every read and write of
 * the twenty machine settings: readMachineSettings fills a MachineSettings from each section and
 * key, and saveMachineSettings writes them back in table order. A compile-time check ties each
 * row's position to its enum value, so settingInfo indexes the table directly. settingsFilePath
 * falls back to a config folder found from XDG_CONFIG_HOME, HOME or the user database.
 */
#include "core/machine_settings.h"

#include "core/ini_file.h"
#include "core/numbers.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <pwd.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace tarvelo {
namespace {

namespace fs = std::filesystem;

// The file's sections follow from this order: a settings file written from
// scratch gets Portadresse, X-Achse, Z-Achse, Y-Achse, Sonderfunktionen.
constexpr std::array<SettingInfo, kSettingCount> kSettings{{
    {Setting::PortAdresse, "PortAdresse", "Portadresse", "LPT", "888", "888", "888"},
    {Setting::SensorNull, "SensorNull", "Portadresse", "SensorNull", "120", "0", "0"},
    {Setting::SignalPause, "SignalPause", "Portadresse", "SignalPause", "200", "250", "0"},
    {Setting::XRe, "XRe", "X-Achse", "xRechts", "8", "0", "0"},
    {Setting::XLi, "XLi", "X-Achse", "xLinks", "4", "0", "0"},
    {Setting::XSens, "XSens", "X-Achse", "xSens", "60", "0", "0"},
    {Setting::XSpiel, "XSpiel", "X-Achse", "xSpindelspiel", "1", "0", "0"},
    {Setting::XTakt, "XTakt", "X-Achse", "xTakt-Weg", "0,04347826087", "0", "0"},
    {Setting::ZAuf, "ZAuf", "Z-Achse", "zAuf", "16", "0", "0"},
    {Setting::ZAb, "ZAb", "Z-Achse", "zAb", "2", "0", "0"},
    {Setting::ZSens, "ZSens", "Z-Achse", "zSens", "248", "0", "0"},
    {Setting::ZSpiel, "ZSpiel", "Z-Achse", "zSpindelspiel", "3", "0", "0"},
    {Setting::ZTakt, "ZTakt", "Z-Achse", "zTakt-Weg", "0,25", "0", "0"},
    {Setting::YVor, "YVor", "Y-Achse", "yVor", "1", "0", "0"},
    {Setting::YZurueck, "YZurueck", "Y-Achse", "yZurueck", "32", "0", "0"},
    {Setting::YSens, "YSens", "Y-Achse", "ySens", "88", "0", "0"},
    {Setting::YSpiel, "YSpiel", "Y-Achse", "ySpindelspiel", "2", "0", "0"},
    {Setting::YTakt, "YTakt", "Y-Achse", "yTakt-Weg", "0,04347826087", "0", "0"},
    {Setting::Sonder1, "Sonder1", "Sonderfunktionen", "SpindelEin", "8", "0", "0"},
    {Setting::Sonder2, "Sonder2", "Sonderfunktionen", "KuehlungEin", "8", "0", "0"},
}};

// Row i must hold the setting whose enum value is i; a reordered row fails the build instead of
// making settingInfo return the wrong row.
constexpr bool tableFollowsEnum()
{
    for (std::size_t i = 0; i < kSettings.size(); ++i)
        if (static_cast<std::size_t>(kSettings[i].field) != i)
            return false;
    return true;
}
static_assert(tableFollowsEnum(), "settingInfo() indexes the table by the enum value");

// atStart picks the default a missing key gets: for SensorNull that is "120" at start and "0" when
// rereading. Every setting gets a setText, so the revision changes even when no text does.
void readMachineSettings(const std::string& iniPath, MachineSettings& settings, bool atStart)
{
    const IniFile ini(iniPath);
    for (const auto& info : kSettings)
        settings.setText(info.field,
                         ini.readString(info.section, info.key,
                                        atStart ? info.startDefault : info.rereadDefault));
}

std::string homeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    // No HOME (a service or a stripped environment): ask the user database.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system sets no limit; 16384 bytes then hold the entry's strings.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    // Only a successful lookup that found an entry with a home folder counts; otherwise the result
    // is empty, and configFolder then yields the relative path ".config".
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result
        && result->pw_dir)
        return result->pw_dir;
    return {};
}

fs::path configFolder()
{
    // An empty or relative XDG_CONFIG_HOME is passed over in favour of the home folder.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
        return xdg;
    return fs::path(homeFolder()) / ".config";
}

} // namespace

const std::array<SettingInfo, kSettingCount>& settingTable() { return kSettings; }

const SettingInfo& settingInfo(Setting s) { return kSettings[static_cast<std::size_t>(s)]; }

std::uint64_t MachineSettings::nextRevision()
{
    // Settings objects live on the window's and the machine's threads alike.
    static std::atomic<std::uint64_t> last{0};
    // fetch_add returns the old value, so the first revision handed out is 1. Relaxed order is
    // enough: only distinct numbers matter, not ordering against other memory.
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

MachineSettings::MachineSettings()
{
    // Each setText draws a fresh revision, so a newly built object shares its revision with no
    // other.
    for (const auto& info : kSettings)
        setText(info.field, info.windowText);
}

long long MachineSettings::integer(Setting s) const { return parseInteger(text(s)); }

// Travel values are written with a decimal comma whatever the desktop's locale:
// the bundled settings and every stored file use it.
double MachineSettings::decimal(Setting s) const { return parseDecimal(text(s)); }

// "888" gives "889". At the largest long long adding one would overflow, so that text comes back
// unchanged, as does text that is no integer.
std::string MachineSettings::statusRegisterText() const
{
    const auto& port = text(Setting::PortAdresse);
    long long address = 0;
    if (!tryParseInteger(port, address) || address == std::numeric_limits<long long>::max())
        return port;
    return std::to_string(address + 1);
}

// The file is opened twice: once inside readMachineSettings for the twenty settings, then here for
// the zero point and window keys, whose defaults match the structs' own.
StartSettings loadAllSettings(const std::string& iniPath, MachineSettings& settings)
{
    readMachineSettings(iniPath, settings, true);
    const IniFile ini(iniPath);
    StartSettings start;
    start.zeroPoint.x = ini.readString("NullPunkt", "X", "5");
    start.zeroPoint.y = ini.readString("NullPunkt", "Y", "5");
    start.zeroPoint.visible = ini.readBool("NullPunkt", "Checked", true);
    start.window.height = ini.readInteger("Fenster", "Hoehe", 460);
    start.window.width = ini.readInteger("Fenster", "Weite", 640);
    start.window.zoom = ini.readInteger("Zoom", "Position", 5);
    start.window.toolbar = ini.readBool("Toolbar", "Checked", false);
    return start;
}

SaveResult saveMachineSettings(const std::string& iniPath, const MachineSettings& settings)
{
    // Only the exact text "0" is refused, and then nothing is written.
    if (settings.text(Setting::SignalPause) == "0")
        return SaveResult::RefusedSignalPause;
    std::vector<IniEntry> entries;
    for (const auto& info : kSettings)
        entries.push_back({info.section, info.key, settings.text(info.field)});
    // All twenty entries reach the file in one writeStrings call, so the file's sections follow
    // the table order.
    IniFile(iniPath).writeStrings(entries);
    return SaveResult::Saved;
}

void rereadMachineSettings(const std::string& iniPath, MachineSettings& settings)
{
    readMachineSettings(iniPath, settings, false);
}

void saveWindowState(const std::string& iniPath, const WindowSettings& window)
{
    // The numbers are written as decimal text and the toolbar flag as "1" or "0".
    IniFile(iniPath).writeStrings({
        {"Zoom", "Position", std::to_string(window.zoom)},
        {"Fenster", "Hoehe", std::to_string(window.height)},
        {"Fenster", "Weite", std::to_string(window.width)},
        {"Toolbar", "Checked", window.toolbar ? "1" : "0"},
    });
}

// X goes under "NullPunkt", Y and Checked under "Nullpunkt": the same section,
// since section names compare without regard to case.
void saveZeroPoint(const std::string& iniPath, const ZeroPointSettings& zeroPoint)
{
    IniFile(iniPath).writeStrings({
        {"NullPunkt", "X", zeroPoint.x},
        {"Nullpunkt", "Y", zeroPoint.y},
        {"Nullpunkt", "Checked", zeroPoint.visible ? "1" : "0"},
    });
}

std::string settingsFilePath(const std::string& explicitPath, const std::string& executableDir)
{
    if (!explicitPath.empty())
        return explicitPath;
    if (!executableDir.empty()) {
        const auto beside = fs::path(executableDir) / "tarvelo.ini";
        std::error_code ec;
        // Any error while checking counts as no file beside the executable, and only a regular
        // file counts, not a folder of that name.
        if (fs::is_regular_file(beside, ec))
            return beside.string();
    }
    return (configFolder() / "tarvelo" / "tarvelo.ini").string();
}

} // namespace tarvelo
