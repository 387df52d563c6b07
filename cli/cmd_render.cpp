// tarvelo-cli render: the preview exactly as the main window draws it after
// start (background, then the pass), written as a PNG.
#include "cli_commands.h"
#include "cli_gcode.h"
#include "cli_settings.h"

#include "core/atomic_file.h"
#include "core/file_error.h"
#include "core/machine_settings.h"
#include "core/numbers.h"
#include "core/script_file.h"
#include "preview/preview.h"
#include "preview/view_rules.h"
#include "render/qimage_canvas.h"

#include <QBuffer>
#include <QByteArray>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <tuple>

namespace tarvelo::cli {

namespace {

// A refused command line; what() is the German message.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An unset iniPath becomes "" via value_or in runRender, which selects the usual settings file.
struct RenderOptions {
    std::string scriptPath;
    std::string outPath;
    std::optional<std::string> iniPath;
    ViewState view;
    int width = 594; // the preview at the main window's design size
    int height = 232;
    // Passed into PassFlags unchanged. The default of -1 is also the lowest value --find accepts.
    int findeElement = -1;
    bool gcode = false;
};

// The picture is held three times (picture, background copy, restore), so the
// size is kept to what a screen could show.
constexpr int kMaxImageSide = 4000;

// The text is parsed as long long and range-checked before narrowing, so "3000000000" is refused
// instead of wrapping into a negative int.
int integerOption(const std::string& option, const std::string& text)
{
    long long value = 0;
    if (!tryParseInteger(text, value) || value < INT32_MIN || value > INT32_MAX)
        throw UsageError(option + ": „" + text + "“ ist keine ganze Zahl. Bitte eine ganze Zahl angeben.");
    return static_cast<int>(value);
}

// Both bounds are inclusive: checkRange("--size (Breite)", 4000, 1, 4000) passes, while 4001
// throws.
void checkRange(const std::string& option, int value, int low, int high)
{
    if (value < low || value > high)
        throw UsageError(option + ": " + std::to_string(value) + " liegt nicht zwischen " +
                         std::to_string(low) + " und " + std::to_string(high) +
                         ". Bitte einen Wert in diesem Bereich angeben.");
}

// "594x232" or "0,-10": two integers around a separator.
std::pair<int, int> integerPair(const std::string& option, const std::string& text, char separator)
{
    // The split is at the first separator only: "10x20x30" yields "10" and "20x30", and the second
    // part fails integerOption. "0,-10" yields 0 and -10.
    const auto at = text.find(separator);
    if (at == std::string::npos)
        throw UsageError(option + ": „" + text + "“ hat nicht die Form A" + separator +
                         "B. Bitte zwei ganze Zahlen angeben, z. B. " +
                         (separator == 'x' ? "594x232." : "0,0."));
    return {integerOption(option, text.substr(0, at)), integerOption(option, text.substr(at + 1))};
}

// The loop only collects raw texts; conversion happens afterwards. This lets --scroll be checked
// against the final zoom whatever order --zoom and --scroll came in.
RenderOptions parseOptions(const Args& args)
{
    RenderOptions o;
    std::optional<std::string> zoom, size, scroll, tool, find;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // The lambda advances i, so an option's value is never taken as the script path. A value
        // starting with "-" is accepted as a value, not read as an option.
        const auto value = [&]() -> std::string {
            if (i + 1 >= args.size())
                throw UsageError(a + ": der Wert fehlt. Bitte einen Wert nach " + a + " angeben.");
            return args[++i];
        };
        if (a == "-o") o.outPath = value();
        else if (a == "--ini") o.iniPath = value();
        else if (a == "--zoom") zoom = value();
        else if (a == "--size") size = value();
        else if (a == "--scroll") scroll = value();
        else if (a == "--tool") tool = value();
        else if (a == "--find") find = value();
        else if (a == "--gcode") o.gcode = true;
        else if (!a.empty() && a.front() == '-')
            throw UsageError("Unbekannte Option „" + a + "“. Aufruf: tarvelo-cli render FILE.cnc -o OUT.png "
                             "[--ini FILE] [--zoom N] [--size WxH] [--scroll X,Y] [--tool D] [--find K] [--gcode]");
        else if (o.scriptPath.empty()) o.scriptPath = a;
        else throw UsageError("Nur eine Skriptdatei angeben (zusätzlich: „" + a + "“).");
    }
    // Output and script are checked before any value is converted, so a missing -o is reported
    // even when other values are also bad.
    if (o.scriptPath.empty())
        throw UsageError("Keine Skriptdatei angegeben. Aufruf: tarvelo-cli render FILE.cnc -o OUT.png");
    if (o.outPath.empty())
        throw UsageError("Keine Ausgabedatei angegeben. Bitte mit -o OUT.png eine PNG-Datei nennen.");

    if (zoom) {
        o.view.zoom = integerOption("--zoom", *zoom);
        checkRange("--zoom", o.view.zoom, view::kZoomMin, view::kZoomMax);
    }
    if (size) {
        std::tie(o.width, o.height) = integerPair("--size", *size, 'x');
        checkRange("--size (Breite)", o.width, 1, kMaxImageSide);
        checkRange("--size (Höhe)", o.height, 1, kMaxImageSide);
    }
    if (scroll) {
        // The scroll bars' ranges as the zoom sets them.
        std::tie(o.view.scrollX, o.view.scrollY) = integerPair("--scroll", *scroll, ',');
        // The scroll maximum depends on zoom, which has already been set above, or left at the
        // view's default when --zoom is absent.
        checkRange("--scroll (X)", o.view.scrollX, view::kScrollXMin, view::scrollXMaximum(o.view.zoom));
        checkRange("--scroll (Y)", o.view.scrollY, view::kScrollYMin, view::scrollYMaximum(o.view.zoom));
    }
    if (tool) {
        o.view.fraeser = integerOption("--tool", *tool);
        // Only the diameters that isToolDiameter accepts pass. Any other whole number is refused
        // with the list of allowed values.
        if (!view::isToolDiameter(o.view.fraeser))
            throw UsageError("--tool: „" + *tool + "“ ist kein Fräser des Werkzeugmenüs. "
                             "Bitte 0 (ohne), 1, 2, 4, 5, 6, 8, 10, 12, 16 oder 20 angeben.");
    }
    if (find) {
        o.findeElement = integerOption("--find", *find);
        // The upper bound is INT32_MAX - 1, not INT32_MAX.
        checkRange("--find", o.findeElement, -1, INT32_MAX - 1);
    }
    return o;
}

// The zero point from the settings file, as the zero point window's up-down
// controls hold it (within their ranges). Without a settings file yet, the
// window's start values stay.
void applyZeroPoint(const std::string& iniPath, ViewState& shown)
{
    // Only whether the path exists is asked here. When it does not, the default zero point in
    // shown stays and nothing is loaded.
    struct stat info {};
    if (::stat(iniPath.c_str(), &info) != 0)
        return;
    MachineSettings settings;
    const StartSettings start = loadAllSettings(iniPath, settings);
    const std::optional<int> x = view::zeroXFromText(start.zeroPoint.x);
    const std::optional<int> y = view::zeroYFromText(start.zeroPoint.y);
    // Both values must convert. A zero point that is not a whole number fails the whole render as
    // a UsageError rather than being silently defaulted.
    if (!x || !y)
        throw UsageError("Der Werkstücknullpunkt in „" + iniPath + "“ (X=" + start.zeroPoint.x +
                         ", Y=" + start.zeroPoint.y +
                         ") ist keine ganze Zahl. Bitte im Abschnitt NullPunkt ganze Millimeter eintragen.");
    shown.zeroX = *x;
    shown.zeroY = *y;
    // Visibility is copied only together with a valid zero point.
    shown.markerVisible = start.zeroPoint.visible;
}

// The PNG goes through the same atomic writer as every other file: each write
// is checked, so a full disk keeps the old file and fails the command, and the
// name stays the bytes it was given.
void savePng(QImageCanvas& canvas, const std::string& path)
{
    // The PNG is encoded into memory first, so an encoding failure throws before the target file
    // is touched.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!canvas.image().save(&buffer, "PNG"))
        throw FileError(path, "Das Bild f\xC3\xBCr „" + path + "“ konnte nicht erzeugt werden.");
    writeFileAtomically(path, std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
}

} // namespace

// Every failure, command-line errors included, ends in return 1 through the catch blocks below.
// The PNG is written only after the pass has been drawn, and the readouts are printed only after
// the PNG is written.
int runRender(const Args& args)
{
    try {
        RenderOptions o = parseOptions(args);
        // The settings file every verb and the window read: --ini, else the user's.
        const std::string iniPath = settingsFileToRead(o.iniPath.value_or(std::string()));
        applyZeroPoint(iniPath, o.view);
        PreviewPass pass;
        std::vector<std::string> script;
        // A G-code file is handed to the pass already expanded, and script stays empty. A script
        // instead passes its lines to neuZeichnen.
        if (readsAsGcode(o.scriptPath, o.gcode)) {
            MachineSettings settings;
            loadAllSettings(iniPath, settings);
            GcodeProgram program = loadGcode("tarvelo-cli render", o.scriptPath, settings);
            pass.setPreparedList(std::make_shared<const LineTable>(std::move(program.expanded)),
                                 PreviewPass::Rounding::FollowPath);
        } else {
            script = readScriptFile(o.scriptPath).lines;
        }

        QImageCanvas canvas(o.width, o.height);
        // The background goes into the canvas before the pass, so the pass draws over it.
        machGitter(canvas, o.view);
        Readouts readouts;
        PassFlags flags;
        flags.findeElement = o.findeElement;
        const std::optional<PassError> error =
            pass.neuZeichnen(canvas, o.view, script, flags, readouts);

        // An expansion error writes no file at all. Any other pass error still saves what was
        // drawn and returns 1.
        if (error && error->kind == PassError::Kind::Expansion) {
            std::cerr << "tarvelo-cli render: " << error->message << "\nEs wurde kein Bild geschrieben.\n";
            return 1;
        }
        savePng(canvas, o.outPath);
        if (error) {
            std::cerr << "tarvelo-cli render: " << error->message
                      << "\nDas bis dahin Gezeichnete wurde nach „" << o.outPath << "“ geschrieben.\n";
            return 1;
        }
        // Printed only on full success, as three values separated by blanks.
        std::cout << readouts.xPos << ' ' << readouts.yPos << ' ' << readouts.zPosmm << '\n';
        std::cout.flush();
        // The PNG is already saved by this point, so the message says so while still returning 1.
        if (!std::cout) {
            std::cerr << "tarvelo-cli render: Das Bild wurde nach „" << o.outPath
                      << "“ geschrieben, die Werte XPos YPos ZPosmm konnten aber nicht ausgegeben "
                         "werden.\n";
            return 1;
        }
        return 0;
    } catch (const UsageError& e) {
        std::cerr << "tarvelo-cli render: " << e.what() << '\n';
    } catch (const FileError& e) {
        std::cerr << "tarvelo-cli render: " << e.what() << '\n';
    } catch (const std::exception& e) {
        std::cerr << "tarvelo-cli render: " << errorText(e) << '\n';
    }
    return 1;
}

} // namespace tarvelo::cli
