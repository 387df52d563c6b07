/*
 * Turns the fields of the command windows into refusals and script command text. Each checkX runs
 * its guards in a fixed order and returns the first Refusal, or an empty Check when the fields may
 * be written. Each xCommand only joins the texts it is given, so it relies on the check and on
 * snapping having run first. Lengths go through pulseCount and snappedLength, which convert
 * between millimetre text and whole sensor pulses with roundHalfEven. isOverlongLength combines
 * the two to find a length that cannot survive that round trip, and refuse shows any Check through
 * the Prompter.
 */
#include "core/command_text.h"

#include "core/arc_angles.h"
#include "core/numbers.h"
#include "core/script_line.h"


namespace tarvelo {

const char* const kConfigurationMessage =
    "Bitte zuerst die Konfiguration der Maschine über \"Extras/Einstellungen\" "
    "\n\r"
    "vornehmen. Wichtig zur Berechnung des Verfahrweges ist der Wert \"Weg zwischen zwei Signalen\". "
    "\n\r\n\r"
    "Der Voreingestellte Wert \"0\" ist nicht plausibel!";

namespace {

// The builder for every refusal with the kHinweis caption and a warning icon; the configuration
// and conversion refusals use the caption "Tarvelo" instead.
Refusal hinweis(std::string text)
{
    return Refusal{kHinweis, std::move(text), PromptIcon::Warning};
}

// A travel per pulse that still stands at "0", the value a new settings file
// starts with, means the machine was never configured.
Check unconfigured(const MachineSettings& settings, std::initializer_list<Setting> travels)
{
    // Travels are tested in the order given, and the first that reads exactly "0" refuses; this is
    // a text comparison, so "0.0" passes.
    for (Setting s : travels)
        if (settings.text(s) == "0")
            return Refusal{"Tarvelo", kConfigurationMessage, PromptIcon::Information};
    return std::nullopt;
}

// Only whether the text parses as a whole number; the value is dropped, so a negative number
// passes too.
bool isWhole(std::string_view text)
{
    long long ignored = 0;
    return tryParseInteger(text, ignored);
}

// An angle every reader of arcs takes.
bool isArcAngle(std::string_view text)
{
    // Both bounds are inclusive.
    long long angle = 0;
    return tryParseInteger(text, angle) && angle >= kMinArcAngle && angle <= kMaxArcAngle;
}

// A whole-number field corrected into [low, high] only where the rule says so.
std::optional<std::string> clampedText(std::string_view text, long long low, long long high)
{
    // A replacement text comes back only for a value out of range; text that is no number, or a
    // value inside the range, gives an empty result so the field keeps its text. With 8 and 100,
    // "5" becomes "8", "120" becomes "100", and "50" stays.
    long long value = 0;
    if (!tryParseInteger(text, value))
        return std::nullopt;
    if (value < low)
        return std::to_string(low);
    if (value > high)
        return std::to_string(high);
    return std::nullopt;
}

// The sign picks addition or subtraction: zPosmm "2", z "0.5" and sign -1 give formatGeneral(1.5).
std::optional<std::string> depthSum(std::string_view zPosmm, std::string_view z, double sign)
{
    double depth = 0.0;
    double infeed = 0.0;
    if (!tryParseDecimal(zPosmm, depth) || !tryParseDecimal(z, infeed))
        return std::nullopt;
    return formatGeneral(depth + sign * infeed);
}

} // namespace

// With no refusal nothing is shown and false tells the caller to go on writing.
bool refuse(Prompter& prompter, const Check& check)
{
    if (!check)
        return false;
    prompter.ask(check->caption, check->text, check->icon, PromptButtons::Ok);
    return true;
}

// For length "10" and travel "0.3", 33.33 rounds to 33. Half to even sends 2.5 to 2, not 3.
std::optional<long long> pulseCount(std::string_view length, std::string_view travel)
{
    double l = 0.0;
    double t = 0.0;
    if (!tryParseDecimal(length, l) || !tryParseDecimal(travel, t) || t == 0.0)
        return std::nullopt;
    // A quotient that roundHalfEven cannot convert throws ConversionError, which is turned into an
    // empty result here.
    try {
        return roundHalfEven(l / t);
    } catch (const ConversionError&) {
        return std::nullopt; // too many pulses to count: keep the label
    }
}

std::optional<std::string> snappedLength(std::string_view travel, std::string_view pulseLabel)
{
    double t = 0.0;
    double pulses = 0.0;
    if (!tryParseDecimal(travel, t) || !tryParseDecimal(pulseLabel, pulses))
        return std::nullopt;
    long long thousandths = 0;
    try {
        // Travel "0.3" with label "33" gives 9.9 mm, which is 9900 thousandths after rounding away
        // the floating-point error of the product.
        thousandths = roundHalfEven(t * pulses * 1000.0);
    } catch (const ConversionError&) {
        return std::nullopt;
    }
    // The shortest form has 15 digits at most and switches to an exponent for
    // large values; a script line takes neither an exponent nor a rounded value.
    std::string text = formatGeneral(static_cast<double>(thousandths) / 1000.0);
    // The written text must parse back to the same thousandths; a form that lost digits to the
    // 15-digit limit fails here.
    double readBack = 0.0;
    if (text.find('E') != std::string::npos || !tryParseDecimal(text, readBack))
        return std::nullopt;
    try {
        if (roundHalfEven(readBack * 1000.0) != thousandths)
            return std::nullopt;
    } catch (const ConversionError&) {
        return std::nullopt;
    }
    return text;
}

bool isOverlongLength(std::string_view length, std::string_view travel)
{
    double t = 0.0;
    // Text without decimal shape, or a travel that is no number or is 0, is not refused here,
    // because those fields fall back to the last pulse count.
    if (!hasDecimalShape(length) || !tryParseDecimal(travel, t) || t == 0.0)
        return false;
    // A length is overlong when no pulse count exists, or when the length for that count cannot be
    // written back.
    const std::optional<long long> pulses = pulseCount(length, travel);
    return !pulses || !snappedLength(travel, std::to_string(*pulses));
}

Check checkLengthsFit(std::initializer_list<LengthText> lengths)
{
    // Lengths are tested in list order; only the first overlong one is named.
    for (const LengthText& l : lengths)
        if (isOverlongLength(l.text, l.travel))
            return hinweis(std::string("Der Wert bei \"") + l.name +
                           "\" ist zu gro\xC3\x9F f\xC3\xBCr eine Programmzeile. Bitte einen kleineren "
                           "Wert eingeben.");
    return std::nullopt;
}

Check checkNumbers(std::initializer_list<std::string_view> lengths)
{
    for (std::string_view text : lengths) {
        double ignored = 0.0;
        // The refusal text is the what() of a ConversionError built from the offending text.
        if (!tryParseDecimal(text, ignored))
            return Refusal{"Tarvelo", ConversionError(std::string(text)).what(), PromptIcon::Error};
    }
    return std::nullopt;
}

// ---- Straight moves ----------------------------------------------------------

Check checkLine(const MachineSettings& settings, std::string_view x, std::string_view y)
{
    if (auto c = unconfigured(settings, {Setting::XTakt, Setting::YTakt}))
        return c;
    // The texts are compared joined, so X "0" with Y "0" is refused, while "0.0" is not.
    if (std::string(x) + std::string(y) == "00")
        return hinweis("X und Y=0 macht keinen Sinn!");
    return std::nullopt;
}

Check checkPositioning(const MachineSettings& settings, std::string_view x, std::string_view y)
{
    // Positioning also writes a Z move, so the Z travel must be configured as well.
    if (auto c = unconfigured(settings, {Setting::XTakt, Setting::YTakt, Setting::ZTakt}))
        return c;
    if (std::string(x) + std::string(y) == "00")
        return hinweis("X und Y=0 macht keinen Sinn!");
    return std::nullopt;
}

Check checkZInfeed(const MachineSettings& settings, std::string_view z)
{
    if (auto c = unconfigured(settings, {Setting::XTakt, Setting::YTakt, Setting::ZTakt}))
        return c;
    if (z == "0")
        return hinweis("Z=0 macht keinen Sinn!");
    return std::nullopt;
}

std::string lineCommand(std::string_view x, std::string_view y)
{
    // The fields are separated by two blanks and Z is always 0: x "10", y "5" give "G01  X10  Y5
    // Z0".
    return "G01  X" + std::string(x) + "  Y" + std::string(y) + "  Z0";
}

std::string positioningCommand(std::string_view x, std::string_view y, std::string_view z)
{
    return "G00  X" + std::string(x) + "  Y" + std::string(y) + "  Z" + std::string(z);
}

std::string zInfeedCommand(std::string_view z)
{
    return "G01  X0  Y0  Z" + std::string(z);
}

std::optional<std::string> addToDepth(std::string_view zPosmm, std::string_view z)
{
    return depthSum(zPosmm, z, 1.0);
}

std::optional<std::string> subtractFromDepth(std::string_view zPosmm, std::string_view z)
{
    return depthSum(zPosmm, z, -1.0);
}

// ---- Arcs ----------------------------------------------------------------------

const std::array<AnglePreset, 4>& arcPresets(ArcDirection direction)
{
    // Each window offers the quarters in its own direction of travel, starting
    // at the top of the circle.
    static const std::array<AnglePreset, 4> clockwise = {
        {{"0", "90"}, {"90", "180"}, {"180", "270"}, {"270", "360"}}};
    static const std::array<AnglePreset, 4> counterClockwise = {
        {{"360", "270"}, {"270", "180"}, {"180", "90"}, {"90", "360"}}};
    return direction == ArcDirection::Clockwise ? clockwise : counterClockwise;
}

Check checkArc(const MachineSettings& settings, std::string_view radius, std::string_view aw,
               std::string_view ew)
{
    // Guard order: configuration, then radius, start angle and end angle; only the first failure
    // is shown. The radius is only compared with the text "0".
    if (auto c = unconfigured(settings, {Setting::XTakt, Setting::YTakt}))
        return c;
    if (radius == "0")
        return hinweis("Kreis mir R=0 macht keinen Sinn!");
    if (!isArcAngle(aw))
        return hinweis("Bitte den Anfangswinkel in ganzen Grad von 0 bis 360 angeben!");
    if (!isArcAngle(ew))
        return hinweis("Bitte den Endwinkel in ganzen Grad von 0 bis 360 angeben!");
    return std::nullopt;
}

std::string arcCommand(ArcDirection direction, std::string_view radius, std::string_view aw,
                       std::string_view ew)
{
    // Clockwise with "10", "0", "90" gives "G02  R10  AW0  EW90".
    return std::string(direction == ArcDirection::Clockwise ? "G02" : "G03") + "  R" +
           std::string(radius) + "  AW" + std::string(aw) + "  EW" + std::string(ew);
}

// ---- Pause, remark, loop ---------------------------------------------------------

Check checkPause(std::string_view milliseconds)
{
    // "0" is tested before isWhole so that it gets its own message.
    if (milliseconds == "0")
        return hinweis("Eine Pause von 0 ms macht keinen Sinn!");
    // The job waits a whole number of milliseconds.
    if (!isWhole(milliseconds))
        return hinweis("Bitte die Pause in ganzen Millisekunden angeben!");
    return std::nullopt;
}

std::string pauseCommand(std::string_view milliseconds)
{
    // Only one blank follows the code here: "500" gives "G04 H500".
    return "G04 H" + std::string(milliseconds);
}

Check checkRemark(std::string_view text)
{
    if (text.empty())
        return hinweis("Nichts schreiben macht keinen Sinn!");
    return std::nullopt;
}

std::string remarkCommand(std::string_view text)
{
    return "REM " + std::string(text);
}

// "150" becomes "99" and "0" becomes "1"; "5", text that is no number, and any negative count give
// an empty result.
std::optional<std::string> correctedLoopCount(std::string_view count)
{
    long long value = 0;
    if (!tryParseInteger(count, value))
        return std::nullopt;
    if (value >= 100)
        return std::string("99");
    if (value == 0)
        return std::string("1");
    return std::nullopt;
}

Check checkLoop(std::string_view von, std::string_view bis, std::string_view count,
                std::size_t scriptLines, LoopLines& padded)
{
    // A line number is valid as a script index, from 0 to scriptLines - 1.
    const auto isLineIndex = [scriptLines](long long n) {
        return n >= 0 && static_cast<unsigned long long>(n) < scriptLines;
    };
    long long a = 0;
    if (!tryParseInteger(von, a))
        return hinweis("Bitte für \"Von\" eine ganze Zeilennummer angeben!");
    if (!isLineIndex(a))
        return hinweis("Anfangszeile wurde nicht gefunden!");
    long long b = 0;
    if (!tryParseInteger(bis, b))
        return hinweis("Bitte für \"Bis\" eine ganze Zeilennummer angeben!");
    if (!isLineIndex(b))
        return hinweis("Endzeile wurde nicht gefunden!");
    // Equal numbers pass, which makes a one-line range.
    if (b < a)
        return hinweis("Die Zeile \"Von\" muss vor der Zeile \"Bis\" liegen!");
    // The count is only required to be whole here; its 1 to 99 correction is correctedLoopCount's
    // job.
    if (!isWhole(count))
        return hinweis("Bitte für \"Wie Oft\" eine ganze Zahl angeben!");
    // The casts to int are in range because both numbers are below scriptLines.
    padded.von = lineNumberText(static_cast<int>(a));
    padded.bis = lineNumberText(static_cast<int>(b));
    return std::nullopt;
}

std::string loopCommand(std::string_view von, std::string_view bis, std::string_view count)
{
    // "005", "007", "3" give "L00 A N005  B N007  W3".
    return "L00 A N" + std::string(von) + "  B N" + std::string(bis) + "  W" + std::string(count);
}

// ---- Workpiece -------------------------------------------------------------------

Check checkWorkpiece(std::string_view laenge, std::string_view breite)
{
    // The preview draws the outline in whole millimetres.
    if (!isWhole(laenge))
        return hinweis("Bitte die Länge in ganzen Millimetern angeben!");
    if (!isWhole(breite))
        return hinweis("Bitte die Breite in ganzen Millimetern angeben!");
    return std::nullopt;
}

// ---- Zero point --------------------------------------------------------------------

Check checkZeroCoordinate(const char* name, std::string_view text, long long low, long long high)
{
    long long value = 0;
    // Both bounds are inclusive, and the message names the field and its range.
    if (!tryParseInteger(text, value) || value < low || value > high)
        return hinweis(std::string("Bitte f\xC3\xBCr ") + name + " eine ganze Zahl von " +
                       std::to_string(low) + " bis " + std::to_string(high) + " angeben!");
    return std::nullopt;
}

// ---- Text ----------------------------------------------------------------------

bool isTextCharacter(char32_t c)
{
    // Only ASCII letters are taken, so umlauts and other accented letters are refused.
    return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9') ||
           c == U' ' || c == U'+' || c == U'-' || c == U'.' || c == U'=';
}

std::optional<std::string> correctedTextHeight(std::string_view height)
{
    return clampedText(height, 8, 100);
}

std::optional<std::string> correctedTextDepth(std::string_view depth)
{
    return clampedText(depth, 1, 100);
}

Check checkText(const MachineSettings& settings, std::string_view text, std::string_view height,
                std::string_view depth, std::string_view spacing)
{
    if (auto c = unconfigured(settings, {Setting::XTakt, Setting::YTakt}))
        return c;
    if (text.empty())
        return hinweis("Nichts schreiben macht keinen Sinn!");
    // Height, depth and spacing are checked in that order, and the first failing one is named. The
    // range here is 0 to kMaxTextMillimetres, not the narrower ranges the correctedText functions
    // apply.
    const std::pair<std::string_view, const char*> numbers[] = {
        {height, "die Schrifth\xC3\xB6he"}, {depth, "die Tiefe"}, {spacing, "den Zeichenabstand"}};
    for (const auto& [number, name] : numbers) {
        long long value = 0;
        if (!tryParseInteger(number, value) || value < 0 || value > kMaxTextMillimetres)
            return hinweis(std::string("Bitte ") + name + " in ganzen Millimetern von 0 bis " +
                           std::to_string(kMaxTextMillimetres) + " angeben!");
    }
    return std::nullopt;
}

std::string textCommand(std::string_view text, std::string_view height, std::string_view depth,
                        std::string_view spacing)
{
    // Single blanks separate the fields and the text is quoted: "Hallo", "10", "2", "1" give GT0
    // H10 Z2 A1 "Hallo".
    return "GT0 H" + std::string(height) + " Z" + std::string(depth) + " A" + std::string(spacing) +
           " \"" + std::string(text) + "\"";
}

} // namespace tarvelo
