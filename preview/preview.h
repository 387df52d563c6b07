#pragma once
// The preview of the main window: the background (MachGitter), the zero-point
// marker with the workpiece outline (MachNullPunkt) and the pass that draws the
// tool path of the expanded list (NeuZeichnen).
//
// The caller owns the canvas, the view state and the read-outs; the pass reads
// the view at the moment of drawing, exactly as the window's controls stand.
#include "core/job_list.h"
#include "core/line_table.h"
#include "preview/canvas.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarvelo {

// What the controls of the main window and its zero-point and workpiece windows
// hold. The picture size is the canvas's own.
struct ViewState {
    int zoom = 5;                      // pixels per millimetre (2 to 50)
    int scrollX = 0;                   // sx, whole millimetres
    int scrollY = 0;                   // sy, whole millimetres
    int zeroX = 5;                     // zero point, table millimetres
    int zeroY = 5;
    bool markerVisible = true;         // "Sichtbar"
    std::string workpieceLength = "25"; // "Länge", converted when drawn
    std::string workpieceWidth = "50";  // "Breite", converted when drawn
    bool outlineHidden = true;         // "Nicht anzeigen"
    int fraeser = 0;                   // tool diameter in mm, 0 for none
};

// The flags of the main window that steer one pass.
struct PassFlags {
    bool fraesVorgang = false; // a job runs: draw only line zeile, over the picture
    int zeile = 0;             // 1-based line of the expanded list (with fraesVorgang)
    bool einfaerben = false;   // draw in yellow instead of black
    int findeElement = -1;     // 0-based script line to highlight, -1 for none
    // A job run from a line: the 1-based line of the expanded list it starts
    // at. The lines before it are the skipped part, drawn in grey (kSkipped):
    // in the yellow pass, and in the single-line pass of line startZeile, which
    // draws them first, from the zero point whatever the read-outs say, so the
    // pen goes on where they end. 1 for a whole job; other passes ignore it.
    int startZeile = 1;
    // The job holds (with fraesVorgang): the whole picture is drawn anew so the
    // user can zoom and scroll. Background, the path in yellow with the skipped
    // part grey, then the lines run so far (startZeile to zeile - 1) in black
    // over it, the marker on top; the pen and the read-outs end where line
    // zeile - 1 ends, where the next single-line pass goes on. The depth
    // read-out keeps what the job's passes left in it.
    bool angehalten = false;
};

// The read-outs beside the preview: the pen position in pixels and the summed
// infeed as shown ("Z in mm"). They are the only pen state the pass keeps.
struct Readouts {
    long long xPos = 0;
    long long yPos = 0;
    std::string zPosmm = "0";
    // What rounding the pen to whole pixels left over, in pixels. Only a pass
    // over a list converted from a G-code file keeps it: such a list is made of
    // pulse steps, most far below a pixel, and rounding each on its own would
    // let the picture drift away from the path line by line. Setting the pen
    // to the zero point clears it.
    double remainderX = 0.0;
    double remainderY = 0.0;
};

// Why a pass stopped.
struct PassError {
    enum class Kind {
        Expansion,  // loops or texts could not be expanded; nothing was drawn
        Conversion, // a number could not be read; what was drawn stays
    };
    Kind kind = Kind::Conversion;
    int lineIndex = -1;    // 0-based line of the expanded list, -1 when no line is to blame
    std::string lineText;  // that line
    std::string badText;   // the text that could not be read
    std::string message;   // German, for the user
};

// Background: white, the millimetre grid, the frame and the Z gauge; then keeps
// a copy of it on the canvas (BildPuffer). The zoom is at least 1.
void machGitter(Canvas& canvas, const ViewState& view);

// Zero-point marker (when visible) and workpiece outline (unless hidden); sets
// the read-outs to the zero point's pixel and moves the pen there. Throws
// ConversionError when the outline is shown and its length or width is no
// integer; the read-outs are then left as they were.
void machNullPunkt(Canvas& canvas, const ViewState& view, Readouts& readouts);

// The zero point's pixel position: zoom * (zero - scroll) on both axes.
long long zeroPixelX(const ViewState& view);
long long zeroPixelY(const ViewState& view);

// The pen width of cutting moves: zoom * Fraeser, or 3 without a tool.
int cuttingPenWidth(const ViewState& view);

// An arc of rp pixels radius (also its steps per quarter) from the pen, which
// stands on the arc's point at the start angle aw; angles in whole degrees
// clockwise from the top. Steps up to aw are only counted, the arc ends with the
// last step not beyond ew; a counter-clockwise arc mirrors both angles (an end
// at 0 or 360 is the top). Each drawn step moves the read-outs. Returns false,
// drawing nothing, when the radius is too large to step.
bool drawArcSteps(Canvas& canvas, long long rp, long long aw, long long ew, bool clockwise,
                  int penWidth, Readouts& readouts);

// The preview pass. Keeps the expanded list of the last script it saw, so the
// single-line passes of a running job cost the same whatever the list's length;
// the list is rebuilt whenever the script lines differ.
class PreviewPass {
public:
    // NeuZeichnen. Never throws for bad input: an expansion error draws nothing
    // and leaves an empty expanded list; a conversion error stops the drawing at
    // that line with everything drawn so far kept.
    std::optional<PassError> neuZeichnen(Canvas& canvas, const ViewState& view,
                                         const std::vector<std::string>& script,
                                         const PassFlags& flags, Readouts& readouts);

    // The expanded list of the last pass (pufferBox); empty after an expansion error.
    // With a prepared list, that list.
    LineView expandedList() const { return prepared_ ? LineView(*prepared_) : LineView(*expanded_.lines); }

    // The expansion of script as the passes draw it, built now when the last
    // pass saw another script; nothing is drawn. Shared, not copied: a job
    // runs the lines the preview draws. Not for a prepared list.
    ExpandedScript expansion(const std::vector<std::string>& script);

    // How a pass rounds the pen to whole pixels: every line's end on its own
    // (a script's list), or from where the exact path stands (a list converted
    // from a G-code file: see Readouts::remainderX).
    enum class Rounding { PerLine, FollowPath };

    // A list expanded elsewhere (a G-code file converted once when it was
    // opened): every following pass draws it and ignores its script argument,
    // until clearPreparedList(). The list is shared, not copied, so the window,
    // its job and the preview hold it once. A null pointer clears it.
    void setPreparedList(std::shared_ptr<const LineTable> expanded, Rounding rounding);
    void clearPreparedList();
    bool hasPreparedList() const { return prepared_ != nullptr; }
    // Changes whenever the expanded list is built anew or another list is set,
    // so a view of the list knows when to look again.
    std::uint64_t listVersion() const { return listVersion_; }

private:
    bool ensureExpanded(const std::vector<std::string>& script, std::optional<PassError>& error);
    // Lines [first, last) from the read-outs: those before skippedEnd grey, the
    // others in runColor (rapids red); the sought script line lime over both.
    void drawLines(Canvas& canvas, const ViewState& view, int findeElement, Rgb runColor,
                   std::size_t skippedEnd, Readouts& readouts, std::size_t first,
                   std::size_t last, std::optional<PassError>& error) const;

    bool valid_ = false;
    std::uint64_t listVersion_ = 0;
    std::shared_ptr<const LineTable> prepared_;
    Rounding rounding_ = Rounding::PerLine;
    std::vector<std::string> script_;
    ExpandedScript expanded_;
    // For every line of the expanded list: how many lines beginning with "N"
    // stand at or before it, i.e. 1 + the index of the script line it belongs to.
    std::vector<int> ownerCount_;
};

} // namespace tarvelo
