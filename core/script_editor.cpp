/*
 * Holds the script's lines, selection and flags, carries out the list operations on them, and
 * tells each listener what changed. Each change takes a snapshot first and hands it to remember,
 * which keeps only a LinesDelta from the new lines back to the old ones on the undo stack and
 * clears redo. restore rebuilds a state from such a delta and pushes the reverse delta onto the
 * other stack. Revision numbers name states of the lines, and after undo or redo Geaendert is
 * whether the revision equals the saved one.
 */
#include "core/script_editor.h"

#include "core/numbers.h"
#include "core/prompter.h"
#include "core/script_line.h"

#include <string_view>

namespace tarvelo {
namespace {

const char* const kHinweis = "Hinweis!";
const char* const kTitle = "Tarvelo";

// "Nothing from position 6 on": the number and the blank alone, or less.
bool hasNoCommand(const std::string& line) { return characterCount(line) <= 5; }

} // namespace

std::string scriptFullMessage()
{
    return "Mehr als " + std::to_string(kMaxScriptLines) +
           " Zeilen fasst ein CNC-Script nicht (Zeilennummern N000 bis N999); das Programm "
           "bleibt, wie es ist. Bitte zuerst Zeilen löschen oder das Programm auf mehrere "
           "Dateien aufteilen.";
}

CommandDialog dialogForLine(const std::string& line)
{
    const std::string code = commandCode(line);
    if (code == "G00")
        return CommandDialog::Positionierung;
    if (code == "G01")
        return operandText(line, 'X') == "0" && operandText(line, 'Y') == "0" ? CommandDialog::ZVorschub
                                                                              : CommandDialog::Line;
    if (code == "G02")
        return CommandDialog::KreisRechts;
    if (code == "G03")
        return CommandDialog::KreisLinks;
    if (code == "G04")
        return CommandDialog::Pause;
    if (code == "REM")
        return CommandDialog::REM;
    if (code == "GT0")
        return CommandDialog::Text;
    if (code == "L00")
        return CommandDialog::Wiederhol;
    return CommandDialog::None;
}

ScriptEditor::ScriptEditor(Prompter& prompter) : prompter_(prompter) {}

std::string ScriptEditor::selectedLine() const
{
    return selected_ >= 0 ? lines_[static_cast<std::size_t>(selected_)] : std::string();
}

void ScriptEditor::setGeaendert(bool changed)
{
    geaendert_ = changed;
    // Revisions start at 0 and only grow, so -1 matches none of them and undo or redo cannot clear
    // Geaendert until setGeaendert(false) or a fresh history.
    savedRevision_ = changed ? -1 : revision_;
}

namespace {

// The number of a line in layout: "N", three digits and a blank, in bytes.
constexpr std::size_t kNumberBytes = 5;

// Equal apart from the line number: both carry one, and the rest is the same.
bool sameButNumber(const std::string& a, const std::string& b)
{
    // Lines shorter than five bytes count as the same only when they are equal as a whole.
    return a.size() >= kNumberBytes && b.size() >= kNumberBytes &&
           a.compare(kNumberBytes, std::string::npos, b, kNumberBytes, std::string::npos) == 0;
}

bool sameLine(const std::string& a, const std::string& b) { return a == b || sameButNumber(a, b); }

} // namespace

std::size_t ScriptEditor::LinesDelta::bytes() const
{
    std::size_t total = sizeof(LinesDelta);
    for (const std::string& line : older)
        total += sizeof(std::string) + line.capacity();
    total += byPlace.size() * sizeof(Run) + numbers.size() * sizeof(Number);
    return total;
}

ScriptEditor::LinesDelta ScriptEditor::difference(const std::vector<std::string>& older,
                                                  const std::vector<std::string>& newer)
{
    // Trims the longest shared front and back, counting renumbered lines as shared, and keeps the
    // older middle whole. Example: older [N000 G91, N001 A, N002 B], newer [N000 G91, N001 B]
    // after a delete. front is 1 and back is 1 (N002 B and N001 B differ only in number), so at is
    // 1, newerCount 0, older [N001 A], and older index 2 becomes the byPlace run {2, 1}.
    const std::size_t n = older.size();
    const std::size_t m = newer.size();
    std::size_t front = 0;
    while (front < n && front < m && sameLine(older[front], newer[front]))
        ++front;
    std::size_t back = 0;
    // Both limits keep the back from overlapping the front; front never exceeds n or m, so the
    // unsigned subtractions cannot wrap.
    while (back < n - front && back < m - front && sameLine(older[n - 1 - back], newer[m - 1 - back]))
        ++back;
    LinesDelta delta;
    delta.at = front;
    delta.newerCount = m - back - front;
    delta.older.assign(older.begin() + static_cast<std::ptrdiff_t>(front),
                       older.begin() + static_cast<std::ptrdiff_t>(n - back));
    // o indexes the older state, which is also the line's index in the vector that rebuild
    // produces. Lines that are equal as a whole need nothing.
    const auto keepNumber = [&](std::size_t o, std::size_t w) {
        if (older[o] == newer[w])
            return;
        const auto index = static_cast<std::uint32_t>(o);
        // A number equal to what linePrefix gives for the line's own older index is not stored.
        // Consecutive such indices join one run, so a renumbered list of hundreds of lines costs
        // only a few runs.
        if (o < static_cast<std::size_t>(kMaxScriptLines) && older[o].compare(0, kNumberBytes, linePrefix(static_cast<int>(o))) == 0) {
            if (!delta.byPlace.empty() && delta.byPlace.back().first + delta.byPlace.back().count == index)
                ++delta.byPlace.back().count;
            else
                delta.byPlace.push_back({index, 1});
            return;
        }
        LinesDelta::Number number{index, {}};
        // sameButNumber already proved at least five bytes. The copy is not null-terminated, and
        // rebuild uses it with its length.
        older[o].copy(number.text.data(), kNumberBytes);
        delta.numbers.push_back(number);
    };
    for (std::size_t i = 0; i < front; ++i)
        keepNumber(i, i);
    for (std::size_t j = 0; j < back; ++j)
        keepNumber(n - back + j, m - back + j);
    return delta;
}

std::vector<std::string> ScriptEditor::rebuild(const LinesDelta& delta, const std::vector<std::string>& newer)
{
    std::vector<std::string> lines;
    // The result has the older state's size: the newer lines, minus the replaced ones, plus the
    // kept older ones.
    lines.reserve(newer.size() - delta.newerCount + delta.older.size());
    const auto at = newer.begin() + static_cast<std::ptrdiff_t>(delta.at);
    lines.insert(lines.end(), newer.begin(), at);
    lines.insert(lines.end(), delta.older.begin(), delta.older.end());
    lines.insert(lines.end(), at + static_cast<std::ptrdiff_t>(delta.newerCount), newer.end());
    // Runs carry no text; the number is made again from the index. They are applied after the
    // splice, so their indices are older-state indices.
    for (const LinesDelta::Run& run : delta.byPlace)
        for (std::uint32_t i = run.first; i < run.first + run.count; ++i)
            lines[i].replace(0, kNumberBytes, linePrefix(static_cast<int>(i)));
    for (const LinesDelta::Number& number : delta.numbers)
        lines[number.index].replace(0, kNumberBytes, number.text.data(), kNumberBytes);
    return lines;
}

void ScriptEditor::push(std::vector<Step>& steps, Step step)
{
    // Drops the oldest steps while there are more than kHistoryDepth or their bytes pass
    // kHistoryBytes, but never the last one left, so a single step larger than kHistoryBytes is
    // still kept.
    steps.push_back(std::move(step));
    std::size_t total = 0;
    for (const Step& s : steps)
        total += s.bytes;
    std::size_t drop = 0;
    while (steps.size() - drop > 1 && (steps.size() - drop > kHistoryDepth || total > kHistoryBytes))
        total -= steps[drop++].bytes;
    steps.erase(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(drop));
}

std::size_t ScriptEditor::undoBytes() const
{
    std::size_t total = 0;
    for (const Step& s : undo_)
        total += s.bytes;
    return total;
}

void ScriptEditor::remember(Snapshot before, bool counts)
{
    // The delta leads from the lines now back to before; the step keeps before's selection and
    // revision so they are restored with it.
    Step step{difference(before.lines, lines_), before.selected, before.revision, 0};
    step.bytes = step.delta.bytes();
    push(undo_, std::move(step));
    // A new change makes the redo steps unreachable, and any NeueZeile snapshot is used up by this
    // step.
    redo_.clear();
    prepared_.reset();
    // A change that does not count keeps the revision, so undoing it returns to the same revision
    // and Geaendert stays as it was.
    if (counts)
        revision_ = nextRevision_++;
}

void ScriptEditor::startHistory()
{
    undo_.clear();
    redo_.clear();
    prepared_.reset();
    // With Geaendert already set (replaceLines keeps it), the saved revision is -1, so no undo can
    // clear it.
    revision_ = nextRevision_++;
    savedRevision_ = geaendert_ ? -1 : revision_;
}

void ScriptEditor::restore(std::vector<Step>& from, std::vector<Step>& other)
{
    // The popped step is rebuilt from the current lines. A step leading back to the current state,
    // with its selection and revision, goes onto the other stack, so undo and redo share this code
    // in opposite directions.
    Step state = std::move(from.back());
    from.pop_back();
    std::vector<std::string> lines = rebuild(state.delta, lines_);
    Step back{difference(lines_, lines), selected_, revision_, 0};
    back.bytes = back.delta.bytes();
    push(other, std::move(back));
    lines_ = std::move(lines);
    selected_ = state.selected < count() ? state.selected : -1;
    revision_ = state.revision;
    prepared_.reset();
    neuHinzugefuegt_ = false;
    geaendert_ = revision_ != savedRevision_;
    scanSelectedState();
    notify({.lines = true, .selection = true, .redraw = Redraw::Path});
}

bool ScriptEditor::undo()
{
    if (!canUndo())
        return false;
    restore(undo_, redo_);
    return true;
}

bool ScriptEditor::redo()
{
    if (!canRedo())
        return false;
    restore(redo_, undo_);
    return true;
}

void ScriptEditor::addListener(Listener listener) { listeners_.push_back(std::move(listener)); }

void ScriptEditor::notify(const ScriptChange& change)
{
    for (const Listener& listener : listeners_)
        listener(change);
}

void ScriptEditor::select(int index)
{
    selected_ = index >= 0 && index < count() ? index : -1;
    scanSelectedState();
    notify({.selection = true});
}

void ScriptEditor::scanSelectedState()
{
    bool spindle = false;
    bool coolant = false;
    for (int i = 0; i <= selected_; ++i) {
        const std::string code = commandCode(lines_[static_cast<std::size_t>(i)]);
        if (code == "M03")
            spindle = true;
        else if (code == "M05")
            spindle = false;
        else if (code == "M07")
            coolant = true;
        else if (code == "M09")
            coolant = false;
    }
    spindelEinCheck_ = spindle;
    kuehlungEinCheck_ = coolant;
}

void ScriptEditor::NeuDurchzaehlen()
{
    for (std::size_t i = 0; i < lines_.size(); ++i)
        lines_[i] = linePrefix(static_cast<int>(i)) + characterSlice(lines_[i], 5, std::string::npos);
}

bool ScriptEditor::refuseAtLimit(std::size_t added)
{
    if (lines_.size() + added <= static_cast<std::size_t>(kMaxScriptLines))
        return false;
    prompter_.warn(kHinweis, scriptFullMessage());
    return true;
}

bool ScriptEditor::NeueZeile()
{
    if (aktiv_)
        return false;
    // A selected placeholder is reused without checking the limit, since no line is added. The
    // snapshot is taken before the renumbering, so undo brings the old numbers back.
    if (!lines_.empty() && selected_ >= 0 && hasNoCommand(lines_[static_cast<std::size_t>(selected_)])) {
        prepared_ = snapshot();
        NeuDurchzaehlen();
        neuHinzugefuegt_ = true;
        notify({.lines = true});
        return true;
    }
    if (refuseAtLimit(1))
        return false;
    // -1 makes the first placeholder of an empty script number 0. Otherwise last is the last
    // line's number, so N007 leads to the placeholder linePrefix(8).
    long long last = -1;
    // A line out of layout, or one whose successor would need a fourth digit
    // (a file numbered up to 999 with fewer lines): number by its place instead.
    if (!lines_.empty() && (!tryParseInteger(characterSlice(lines_.back(), 1, 3), last) ||
                            last < 0 || last + 1 >= kMaxScriptLines))
        last = count() - 1;
    // No undo step yet: appendCommand turns this snapshot into one, and cancelPrepared throws it
    // away.
    prepared_ = snapshot();
    lines_.push_back(linePrefix(static_cast<int>(last + 1)));
    selected_ = count() - 1;
    scanSelectedState();
    notify({.lines = true, .selection = true});
    return true;
}

bool ScriptEditor::appendCommand(const std::string& text)
{
    if (selected_ < 0)
        return false;
    // When adding, the state before NeueZeile is used, so the placeholder and its command undo
    // together; while Aendern, the state just before this edit is used.
    Snapshot before = !aendern_ && prepared_ ? std::move(*prepared_) : snapshot();
    std::string& line = lines_[static_cast<std::size_t>(selected_)];
    if (aendern_)
        line = characterSlice(line, 0, 5);
    line += text;
    remember(std::move(before));
    geaendert_ = true;
    scanSelectedState();
    notify({.lines = true});
    return true;
}

void ScriptEditor::cancelPrepared()
{
    if (aendern_)
        return;
    prepared_.reset();
    // Only a selected last line is removed; a reused placeholder elsewhere stays, and the
    // renumbering its reuse did is kept.
    if (selected_ < 0 || selected_ != count() - 1)
        return;
    lines_.pop_back();
    selected_ = -1;
    scanSelectedState();
    notify({.lines = true, .selection = true});
}

void ScriptEditor::finishNewCommand(bool redrawIfReused)
{
    if (!redrawIfReused || !neuHinzugefuegt_)
        return;
    neuHinzugefuegt_ = false;
    notify({.redraw = Redraw::Path});
}

bool ScriptEditor::insertLine()
{
    if (aktiv_ || refuseAtLimit(1))
        return false;
    // With none selected, the new line goes in at index 0, ahead of the line deleteLine protects.
    const int at = selected_ >= 0 ? selected_ + 1 : 0;
    Snapshot before = snapshot();
    lines_.insert(lines_.begin() + at, linePrefix(at));
    selected_ = at;
    NeuDurchzaehlen();
    remember(std::move(before), false);
    scanSelectedState();
    notify({.lines = true, .selection = true});
    return true;
}

bool ScriptEditor::deleteLine()
{
    if (aktiv_ || selected_ < 0)
        return false;
    if (selected_ == 0) {
        prompter_.ask(kTitle, "Diese Zeile kann nicht gelöscht werden!", PromptIcon::None, PromptButtons::Ok);
        return false;
    }
    Snapshot before = snapshot();
    lines_.erase(lines_.begin() + selected_);
    --selected_;
    NeuDurchzaehlen();
    remember(std::move(before));
    scanSelectedState();
    geaendert_ = true;
    notify({.lines = true, .selection = true, .redraw = Redraw::Path});
    return true;
}

bool ScriptEditor::moveLine(int from, int target)
{
    // Not held back by a running job: the job works on its own prepared copy.
    if (from <= 0 || from >= count())
        return false;
    // Example: with 5 lines, from 1 and target -1, target becomes 4. After the erase 4 lines
    // remain, so the insert at 4 appends.
    if (target < 0 || target >= count())
        target = count() - 1;
    if (target == 0)
        return false;
    Snapshot before = snapshot();
    std::string moved = std::move(lines_[static_cast<std::size_t>(from)]);
    lines_.erase(lines_.begin() + from);
    lines_.insert(lines_.begin() + target, std::move(moved));
    selected_ = target;
    NeuDurchzaehlen();
    remember(std::move(before));
    scanSelectedState();
    geaendert_ = true;
    notify({.lines = true, .selection = true, .redraw = Redraw::Path});
    return true;
}

void ScriptEditor::findElement()
{
    if (aktiv_)
        return;
    notify({.redraw = Redraw::Path, .highlight = selected_});
}

EditRequest ScriptEditor::beginEdit()
{
    EditRequest request;
    if (aktiv_ || selected_ < 0)
        return request;
    request.line = selectedLine();
    if (commandCode(request.line).empty()) {
        prompter_.warn(kHinweis, "Bitte zuerst Arbeitsschritt für diese Zeile wählen!");
        return request;
    }
    aendern_ = true;
    request.started = true;
    request.dialog = dialogForLine(request.line);
    return request;
}

void ScriptEditor::endEdit()
{
    aendern_ = false;
    notify({.redraw = Redraw::Path});
}

void ScriptEditor::newScript()
{
    // Geaendert is cleared before startHistory, so the new revision becomes the saved one.
    lines_.assign(1, std::string(kStartLine));
    selected_ = -1;
    scanSelectedState();
    geaendert_ = false;
    startHistory();
    notify({.lines = true, .selection = true, .redraw = Redraw::Background});
}

void ScriptEditor::replaceLines(std::vector<std::string> newLines)
{
    lines_ = std::move(newLines);
    selected_ = -1;
    scanSelectedState();
    // startHistory reads the Geaendert left from before to decide whether this state counts as
    // saved.
    startHistory();
    notify({.lines = true, .selection = true, .redraw = Redraw::Path});
}

bool ScriptEditor::appendLines(const std::vector<std::string>& fileLines)
{
    // The file's first line is skipped, so a 4-line file adds 3. An empty or one-line file adds
    // nothing, but a step is still recorded and Geaendert set.
    const std::size_t added = fileLines.empty() ? 0 : fileLines.size() - 1;
    if (refuseAtLimit(added))
        return false;
    Snapshot before = snapshot();
    if (added > 0)
        lines_.insert(lines_.end(), fileLines.begin() + 1, fileLines.end());
    remember(std::move(before));
    selected_ = count() - 1;
    scanSelectedState();
    geaendert_ = true;
    notify({.lines = true, .selection = true, .redraw = Redraw::Path});
    return true;
}

} // namespace tarvelo
