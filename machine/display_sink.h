#pragma once
// The small texts a machine loop shows while it runs: target and count of each
// axis, and the target and elapsed time of a pause. The main window shows them
// in its job displays; the cli and most tests drop them or keep the last value.
#include <array>
#include <charconv>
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

// "-12": a count behind its prefix ("-" or ""), as a display shows it.
inline std::string countText(const char* prefix, long long count)
{
    char text[32];
    char* end = text;
    for (const char* p = prefix; *p != '\0' && end < text + 8; ++p)
        *end++ = *p;
    end = std::to_chars(end, text + sizeof text, count).ptr;
    return std::string(text, end);
}

class DisplaySink {
public:
    virtual ~DisplaySink() = default;
    // Shows text ("-11", "0", "500") in the display at once. Must not run
    // pending events of the user interface; the loops decide when that happens.
    virtual void show(Display display, const std::string& text) = 0;
    // Shows countText(prefix, count), made at every sensor pulse: a sink that
    // is read only now and then may keep the number and make the text when
    // it is read. prefix is a literal that outlives the sink.
    virtual void showCount(Display display, const char* prefix, long long count)
    {
        show(display, countText(prefix, count));
    }
};

// Keeps the last text of every display (all "0" at first): for the cli and
// tests. A count is kept as its number until its text is read.
class TextDisplaySink final : public DisplaySink {
public:
    TextDisplaySink() { texts_.fill("0"); }
    void show(Display display, const std::string& text) override
    {
        texts_[displayIndex(display)] = text;
        counts_[displayIndex(display)].prefix = nullptr;
    }
    void showCount(Display display, const char* prefix, long long count) override
    {
        counts_[displayIndex(display)] = {prefix, count};
    }
    const std::string& text(Display display) const
    {
        Count& count = counts_[displayIndex(display)];
        if (count.prefix) {
            texts_[displayIndex(display)] = countText(count.prefix, count.value);
            count.prefix = nullptr;
        }
        return texts_[displayIndex(display)];
    }

private:
    struct Count {
        const char* prefix = nullptr; // none: the text stands
        long long value = 0;
    };
    mutable std::array<std::string, kDisplayCount> texts_;
    mutable std::array<Count, kDisplayCount> counts_{};
};

} // namespace tarvelo
