#pragma once
// From the fields of a command window to the command text of a script line.
//
// Each window filters keys and shows its fields; the rules live here: how a
// length snaps to whole sensor pulses, which inputs are refused with which
// message, and how each command is written (the pieces after the line's
// "N001 " prefix). The windows call checkX() first, show the refusal when there
// is one and write nothing; otherwise they append xCommand() to the prepared line.
//
// All texts are UTF-8.
#include "core/machine_settings.h"
#include "core/prompter.h"

#include <array>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelo {

// A message box that refuses an OK; the window stays open and nothing is written.
struct Refusal {
    std::string caption;
    std::string text;
    PromptIcon icon = PromptIcon::Warning;
    friend bool operator==(const Refusal&, const Refusal&) = default;
};
using Check = std::optional<Refusal>;

// Shows the refusal, if any, and says whether there was one.
bool refuse(Prompter& prompter, const Check& check);

inline constexpr const char* kHinweis = "Hinweis!";
// The message for a travel per pulse still at its new-file value "0"
// (caption "Tarvelo", information icon). Its line breaks are LF CR.
extern const char* const kConfigurationMessage;

// ---- Lengths and sensor pulses --------------------------------------------

// The length divided by the travel per pulse, rounded half to even. Empty when
// the length or the travel is no number, the travel is 0, or the count does not
// fit a whole number: the pulse label then keeps what it showed.
std::optional<long long> pulseCount(std::string_view length, std::string_view travel);

// The length the pulse label stands for: travel times pulses, rounded to 1/1000
// mm (half to even), in the shortest comma form. Empty when the travel or the
// label is no number, or the length cannot be written without an exponent so
// that it reads back the same: the field then keeps its text.
std::optional<std::string> snappedLength(std::string_view travel, std::string_view pulseLabel);

// A length the field holds as a number that cannot be counted in pulses or
// written back into a script line: too many digits, or a snapped value that
// would need an exponent (the "E" of "R1E15" reads as the key of the end
// angle) or would not read back the same. Such a text is not snapped away but
// refused on OK. A text that is no number at all (empty, "-") is not overlong:
// its field falls back to the last pulse count.
bool isOverlongLength(std::string_view length, std::string_view travel);

struct LengthText {
    const char* name; // "X", "Y", "Z", "Radius"
    std::string_view text;
    std::string_view travel;
};
// Refuses the first overlong length, naming its field ("Hinweis!").
Check checkLengthsFit(std::initializer_list<LengthText> lengths);

// The lengths as they will be written must be numbers; one that is not (its
// travel per pulse is no number, so it could not snap) is refused with the
// conversion message that quotes it (caption "Tarvelo").
Check checkNumbers(std::initializer_list<std::string_view> lengths);

// ---- Straight moves: line "G01", positioning "G00", Z infeed "G01" ----------

// Texts as typed, before snapping.
Check checkLine(const MachineSettings& settings, std::string_view x, std::string_view y);
Check checkPositioning(const MachineSettings& settings, std::string_view x, std::string_view y);
Check checkZInfeed(const MachineSettings& settings, std::string_view z);

// Snapped texts.
std::string lineCommand(std::string_view x, std::string_view y);
std::string positioningCommand(std::string_view x, std::string_view y, std::string_view z);
std::string zInfeedCommand(std::string_view z);

// The Z read-out after an infeed of z: its value plus z, shortest comma form.
// Empty when either is no number.
std::optional<std::string> addToDepth(std::string_view zPosmm, std::string_view z);
// The same with z taken away (the height before an edited infeed).
std::optional<std::string> subtractFromDepth(std::string_view zPosmm, std::string_view z);

// ---- Arcs "G02" (clockwise) and "G03" (counter-clockwise) -------------------

enum class ArcDirection { Clockwise, CounterClockwise };

struct AnglePreset {
    const char* aw;
    const char* ew;
};
// The four quarter presets from left to right; [0] is also the first start and
// end angle of the window.
const std::array<AnglePreset, 4>& arcPresets(ArcDirection direction);

// The angle texts must be whole degrees that the readers of arcs take: an empty
// one, a pasted one that is no whole number or one beyond 720 cannot be drawn,
// so it is refused before the line changes.
Check checkArc(const MachineSettings& settings, std::string_view radius, std::string_view aw,
               std::string_view ew);
std::string arcCommand(ArcDirection direction, std::string_view radius, std::string_view aw,
                       std::string_view ew);

// ---- Pause "G04", remark "REM", loop "L00" ----------------------------------

Check checkPause(std::string_view milliseconds);
std::string pauseCommand(std::string_view milliseconds);

Check checkRemark(std::string_view text);
std::string remarkCommand(std::string_view text);

// What the count field becomes when its text changes: "99" for 100 or more,
// "1" for 0; empty when the text stays as it is.
std::optional<std::string> correctedLoopCount(std::string_view count);

// The line numbers as they are written: at least three digits ("5" -> "005").
struct LoopLines {
    std::string von;
    std::string bis;
};
// scriptLines counts the loop's own line. On success the numbers come back
// padded for the fields and the line.
Check checkLoop(std::string_view von, std::string_view bis, std::string_view count,
                std::size_t scriptLines, LoopLines& padded);
std::string loopCommand(std::string_view von, std::string_view bis, std::string_view count);

// ---- Workpiece size ----------------------------------------------------------

Check checkWorkpiece(std::string_view laenge, std::string_view breite);

// ---- Zero point ----------------------------------------------------------------

// A table coordinate of the zero point is stored as typed and read back at the
// next start as a whole number in [low, high]; anything else would be replaced
// there without a word, so it is refused now.
Check checkZeroCoordinate(const char* name, std::string_view text, long long low, long long high);

// ---- Text "GT0" ----------------------------------------------------------------

// The characters the text field takes: A-Z, a-z, 0-9, blank, "+", "-", ".", "=".
bool isTextCharacter(char32_t c);
// What the height field becomes when it loses the focus (8 to 100), and what the
// depth field becomes when it changes (1 to 100); empty when it stays.
std::optional<std::string> correctedTextHeight(std::string_view height);
std::optional<std::string> correctedTextDepth(std::string_view depth);

// Besides the text, the three numbers must be whole millimetres the lettering
// can compute with: an emptied or pasted field is refused, not written.
Check checkText(const MachineSettings& settings, std::string_view text, std::string_view height,
                std::string_view depth, std::string_view spacing);
// The largest height, depth and spacing a text line takes.
inline constexpr long long kMaxTextMillimetres = 999999999;
std::string textCommand(std::string_view text, std::string_view height, std::string_view depth,
                        std::string_view spacing);

} // namespace tarvelo
