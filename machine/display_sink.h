#pragma once
// The small texts a machine loop shows while it runs: target and count of each
// axis, and the target and elapsed time of a pause. The main window shows them
// in its job displays; the cli and most tests drop them or keep the last value.
#include <array>
#include <cstddef>
#include <string>

namespace tarvelo {

enum class Display { XWertSoll, XWertIst, YWertSoll, YWertIst, ZWertSoll, ZWertIst, PauseSoll, PauseIst };
inline constexpr std::size_t kDisplayCount = 8;
inline constexpr std::array<Display, kDisplayCount> kAllDisplays{
    Display::XWertSoll, Display::XWertIst, Display::YWertSoll, Display::YWertIst,
    Display::ZWertSoll, Display::ZWertIst, Display::PauseSoll, Display::PauseIst};

constexpr std::size_t displayIndex(Display d) { return static_cast<std::size_t>(d); }
// The control names: "XWertSoll", ..., "PauseIst".
constexpr const char* displayName(Display d)
{
    constexpr const char* names[kDisplayCount] = {"XWertSoll", "XWertIst", "YWertSoll", "YWertIst",
                                                  "ZWertSoll", "ZWertIst", "PauseSoll", "PauseIst"};
    return names[displayIndex(d)];
}

class DisplaySink {
public:
    virtual ~DisplaySink() = default;
    // Shows text ("-11", "0", "500") in the display at once. Must not run
    // pending events of the user interface; the loops decide when that happens.
    virtual void show(Display display, const std::string& text) = 0;
};

// Keeps the last text of every display (all "0" at first): for the cli and tests.
class TextDisplaySink final : public DisplaySink {
public:
    TextDisplaySink() { texts_.fill("0"); }
    void show(Display display, const std::string& text) override { texts_[displayIndex(display)] = text; }
    const std::string& text(Display display) const { return texts_[displayIndex(display)]; }

private:
    std::array<std::string, kDisplayCount> texts_;
};

} // namespace tarvelo
