#pragma once
// The script as the user edits it: the lines, the selected line and the
// editing flags, with every list operation the main window and the command
// dialogs use. No window: the list widget shows these lines and reports the
// user's gestures here; the preview panel redraws when a change asks for it.
//
// Protocol for a command dialog (adding):
//   1. the opener calls NeueZeile(); on false it stops (job running, or the
//      script is full and the user was told);
//   2. the dialog shows; on OK it checks its fields and calls
//      appendCommand("G01  X10  Y0  Z0") (Geaendert is set); on Cancel it calls
//      cancelPrepared(); closing by the close box calls nothing;
//   3. the opener calls finishNewCommand(redrawIfReused).
// Protocol for a double click (editing):
//   1. beginEdit() sets Aendern and says which dialog to open with which line;
//   2. the dialog's OK calls appendCommand(text), which replaces the command of
//      the selected line and keeps its number; Cancel calls cancelPrepared(),
//      which changes nothing while Aendern is set;
//   3. endEdit() clears Aendern and asks for a redraw.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarvelo {

class Prompter;

// What a preview panel has to do after a change.
enum class Redraw {
    None,      // nothing: the line carries no drawing yet, or a dialog drew it at once
    Path,      // the preview pass (NeuZeichnen)
    Background // grid and zero-point marker only (MachGitter, MachNullPunkt), as after New
};

struct ScriptChange {
    bool lines = false;      // the lines changed: show them again
    bool selection = false;  // the selected index changed
    Redraw redraw = Redraw::None;
    int highlight = -1;      // script line to draw highlighted in this redraw (FindeElement)
};

// The dialogs a command button or a double click opens for a script line.
enum class CommandDialog {
    None,           // the line's command has no dialog ("G91", "M03", ...)
    Line,           // "G01" in X and Y
    Positionierung, // "G00"
    ZVorschub,      // "G01" with X and Y exactly "0"
    KreisRechts,    // "G02"
    KreisLinks,     // "G03"
    Pause,          // "G04"
    REM,            // "REM"
    Text,           // "GT0"
    Wiederhol,      // "L00"
};

// The dialog that edits a line with this command; a "G01" whose X and Y texts
// are both exactly "0" is a Z infeed.
CommandDialog dialogForLine(const std::string& line);

// What a double click asks the window to do.
struct EditRequest {
    bool started = false;                     // Aendern is set: call endEdit() afterwards
    CommandDialog dialog = CommandDialog::None; // the dialog to open, None for none
    std::string line;                         // the selected line as it stands
};

class ScriptEditor {
public:
    using Listener = std::function<void(const ScriptChange&)>;

    // Messages of the list operations go through prompter. The script starts empty.
    explicit ScriptEditor(Prompter& prompter);

    // ---- what the list shows -----------------------------------------------
    const std::vector<std::string>& lines() const { return lines_; }
    int count() const { return static_cast<int>(lines_.size()); }
    // -1 for none.
    int selected() const { return selected_; }
    // The selected line, empty when none is selected.
    std::string selectedLine() const;

    // ---- flags ------------------------------------------------------------
    // A dialog opened by a double click edits the selected line (set by beginEdit).
    bool Aendern() const { return aendern_; }
    // NeueZeile put the next command into an existing placeholder.
    bool NeuHinzugefuegt() const { return neuHinzugefuegt_; }
    // The script changed since it was made new, loaded or saved.
    bool Geaendert() const { return geaendert_; }
    // Set by a successful save and by the file commands that throw the change away.
    void setGeaendert(bool changed);
    // Spindle and coolant state at the selected line (scan of M03/M05, M07/M09).
    bool SpindelEinCheck() const { return spindelEinCheck_; }
    bool KuehlungEinCheck() const { return kuehlungEinCheck_; }
    // A job or a manual move runs. While set, NeueZeile, insert, delete, find
    // and beginEdit do nothing; the job runner and the manual window set it.
    bool Aktiv() const { return aktiv_; }
    void setAktiv(bool active) { aktiv_ = active; }

    // ---- change notification ------------------------------------------------
    // Every operation that changes lines, selection or picture calls every
    // listener once, after the change, in the order they were added.
    void addListener(Listener listener);

    // ---- selection --------------------------------------------------------
    // Selects index (-1, or anything out of range, for none) and updates the
    // spindle and coolant state at the selected line. Allowed while Aktiv.
    void select(int index);

    // ---- the operations -------------------------------------------------
    // NeuDurchzaehlen: every line becomes "N", its index with at least three
    // digits, a blank and its text from position 6 on.
    void NeuDurchzaehlen();

    // NeueZeile: prepares the line for a new command. A selected placeholder is
    // reused (renumbers, sets NeuHinzugefuegt); otherwise a placeholder numbered
    // one above the last line's number is appended and selected. Returns false
    // and changes nothing while Aktiv, or when the script holds kMaxScriptLines
    // lines (a "Hinweis!" names the limit).
    bool NeueZeile();

    // The dialog's OK: while Aendern the selected line is cut to its first five
    // characters (number and blank); then text is appended to it and Geaendert
    // is set. Asks for no redraw: the dialog draws the element itself, and the
    // opener or endEdit() redraws. Returns false (nothing changed) with no
    // line selected.
    bool appendCommand(const std::string& text);

    // The dialog's Cancel: while adding, a selected last line is deleted (the
    // placeholder NeueZeile appended) and nothing stays selected. While
    // Aendern it changes nothing.
    void cancelPrepared();

    // After an opener's dialog has closed: when redrawIfReused and
    // NeuHinzugefuegt, clear NeuHinzugefuegt and ask for a redraw.
    void finishNewCommand(bool redrawIfReused);

    // Context menu "Zeile einfügen     ": a placeholder after the selected line
    // (at the top with none selected), selected, whole list renumbered. Does not
    // set Geaendert nor redraw. Refused like NeueZeile (Aktiv, limit).
    bool insertLine();

    // Delete key / "Zeile löschen": line 0 is refused with "Diese Zeile kann
    // nicht gelöscht werden!"; with none selected nothing happens; otherwise
    // the line goes, the one before it is selected, the list is renumbered,
    // Geaendert is set and a redraw asked for. Does nothing while Aktiv.
    bool deleteLine();

    // Drop of a dragged line: from is the dragged line, target the line under
    // the drop point, or -1 for below the last line (the last line's index).
    // Line 0 neither moves nor can be displaced; otherwise the line is taken
    // out and put in at target (counted after the removal), selected there,
    // renumbered, Geaendert set, redraw asked for. Allowed while Aktiv: the
    // job runs from its own prepared copy of the script.
    bool moveLine(int from, int target);

    // "Finde Element": a redraw that highlights the selected line's element.
    // Does nothing while Aktiv.
    void findElement();

    // Double click. With no line selected, or while Aktiv: nothing. A line with
    // no command: "Bitte zuerst Arbeitsschritt für diese Zeile wählen!"
    // ("Hinweis!"). Otherwise sets Aendern and names the dialog for the line.
    EditRequest beginEdit();
    // After the edit dialog has closed (or at once when there was none): clears
    // Aendern and asks for a redraw.
    void endEdit();

    // ---- file commands ----------------------------------------------------
    // New: the script becomes "N000 G91" alone, nothing selected, Geaendert
    // cleared; asks for the background only.
    void newScript();
    // Open / hand-over: the lines are replaced as they are (no renumbering),
    // nothing selected, a redraw asked for. Geaendert is left as it is.
    void replaceLines(std::vector<std::string> newLines);
    // Hinzuladen: the file's lines without its first are added unchanged, the
    // last line is selected, Geaendert is set and a redraw asked for. Refused
    // with the limit message (nothing changed) when the script would pass
    // kMaxScriptLines; returns false then.
    bool appendLines(const std::vector<std::string>& fileLines);

    // ---- undo and redo ----------------------------------------------------
    // Every change of the lines (a dialog's OK together with the placeholder
    // NeueZeile made for it, insert, delete, move, append) can be taken back
    // and made again, the selection with it. New and open start an empty
    // history. Geaendert follows: it is clear exactly when the lines are back
    // at the state of the last save, new or open. Both do nothing (false)
    // while Aktiv, while a dialog edits a line, or with nothing to undo/redo;
    // otherwise they ask for a redraw.
    // Inserting a placeholder does not count as a change of the script, so
    // undoing or redoing it alone leaves Geaendert as it was.
    bool canUndo() const { return !aktiv_ && !aendern_ && !undo_.empty(); }
    bool canRedo() const { return !aktiv_ && !aendern_ && !redo_.empty(); }
    bool undo();
    bool redo();
    // The steps held, whatever the flags say (for enabling menu entries).
    std::size_t undoCount() const { return undo_.size(); }
    std::size_t redoCount() const { return redo_.size(); }
    // The number of steps kept; older ones are dropped.
    static constexpr std::size_t kHistoryDepth = 100;
    // Each step keeps only what it changed (a renumbering keeps the old numbers,
    // not the lines). The bytes the steps of each direction may hold: beyond it
    // the oldest steps are dropped, the newest is always kept.
    static constexpr std::size_t kHistoryBytes = 64u * 1024u * 1024u;
    // The bytes the undo steps hold now (text of the lines they keep).
    std::size_t undoBytes() const;

    // How to rebuild an older state of the lines from a newer one: the lines in
    // between the parts both share are kept whole, lines that only changed
    // their number ("N" + digits + blank) keep their old number alone.
    struct LinesDelta {
        std::size_t at = 0;                 // first line that is not shared
        std::size_t newerCount = 0;         // lines of the newer state from at on that are replaced
        std::vector<std::string> older;     // the older state's lines in their place
        // Kept lines whose number changed: runs of older indices that were
        // numbered by their place (as after every renumbering), and single
        // lines with any other number.
        struct Run {
            std::uint32_t first;
            std::uint32_t count;
        };
        struct Number {
            std::uint32_t index;
            std::array<char, 5> text;
        };
        std::vector<Run> byPlace;
        std::vector<Number> numbers;
        std::size_t bytes() const;
    };
    static LinesDelta difference(const std::vector<std::string>& older,
                                 const std::vector<std::string>& newer);
    static std::vector<std::string> rebuild(const LinesDelta& delta, const std::vector<std::string>& newer);

private:
    struct Snapshot {
        std::vector<std::string> lines;
        int selected = -1;
        long long revision = 0;
    };
    struct Step {
        LinesDelta delta; // rebuilds the step's state from the state after it
        int selected = -1;
        long long revision = 0;
        std::size_t bytes = 0;
    };
    Snapshot snapshot() const { return {lines_, selected_, revision_}; }
    // After a change: keeps how to get back to before (a snapshot taken before
    // the change, or the state NeueZeile left behind for this command) and starts
    // a new revision. A change that does not count (a placeholder insert) keeps
    // the revision.
    void remember(Snapshot before, bool counts = true);
    void startHistory();
    void restore(std::vector<Step>& from, std::vector<Step>& other);
    static void push(std::vector<Step>& steps, Step step);

    bool refuseAtLimit(std::size_t added);
    void scanSelectedState();
    void notify(const ScriptChange& change);

    Prompter& prompter_;
    std::vector<std::string> lines_;
    int selected_ = -1;
    bool aendern_ = false;
    bool neuHinzugefuegt_ = false;
    bool geaendert_ = false;
    bool spindelEinCheck_ = false;
    bool kuehlungEinCheck_ = false;
    bool aktiv_ = false;
    std::vector<Listener> listeners_;

    std::vector<Step> undo_;
    std::vector<Step> redo_;
    std::optional<Snapshot> prepared_; // the state before NeueZeile, until OK or Cancel
    long long revision_ = 0;           // names the state of the lines
    long long nextRevision_ = 1;
    long long savedRevision_ = 0;      // the state Geaendert is clear at; -1 for none
};

// The "Hinweis!" text that refuses a line beyond the limit.
std::string scriptFullMessage();

} // namespace tarvelo
