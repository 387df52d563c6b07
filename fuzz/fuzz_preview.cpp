// The preview pass over any script, on a canvas that draws nothing: it must
// never throw and never leave the read-outs undefined.
#include "core/file_error.h"
#include "core/script_file.h"
#include "preview/canvas.h"
#include "preview/preview.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

class NullCanvas : public tarvelo::Canvas {
public:
    int width() const override { return 594; }
    int height() const override { return 232; }
    void setPenColor(tarvelo::Rgb) override {}
    void setPenWidth(int) override {}
    void setBrushColor(tarvelo::Rgb) override {}
    void moveTo(int, int) override {}
    void lineTo(int, int) override {}
    void rectangle(int, int, int, int) override {}
    void ellipse(int, int, int, int) override {}
    void floodFill(int, int, tarvelo::Rgb) override {}
    void keepCopy() override {}
    void restoreCopy() override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    tarvelo::ScriptText script;
    try {
        // The first byte steers the view, the rest is the script file.
        script = tarvelo::decodeScript(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    } catch (const tarvelo::FileError&) {
        return 0;
    }
    NullCanvas canvas;
    tarvelo::ViewState view;
    view.zoom = 2 + data[0] % 49;
    view.fraeser = data[0] % 3 == 0 ? 0 : 4;
    tarvelo::machGitter(canvas, view);
    tarvelo::PreviewPass pass;
    tarvelo::Readouts readouts;
    tarvelo::PassFlags flags;
    flags.findeElement = data[0] % 5;
    (void)pass.neuZeichnen(canvas, view, script.lines, flags, readouts);
    // A second pass over the same script reuses the list; a job line too.
    flags.fraesVorgang = true;
    flags.zeile = 1 + data[0] % 7;
    (void)pass.neuZeichnen(canvas, view, script.lines, flags, readouts);
    return 0;
}
