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
    savedRevision_ = changed ? -1 : revision_;
}

void ScriptEditor::remember(std::optional<Snapshot> before, bool counts)
{
    undo_.push_back(before ? std::move(*before) : snapshot());
    if (undo_.size() > kHistoryDepth)
        undo_.erase(undo_.begin());
    redo_.clear();
    prepared_.reset();
    if (counts)
        revision_ = nextRevision_++;
}

void ScriptEditor::startHistory()
{
    undo_.clear();
    redo_.clear();
    prepared_.reset();
    revision_ = nextRevision_++;
    savedRevision_ = geaendert_ ? -1 : revision_;
}

void ScriptEditor::restore(Snapshot state, std::vector<Snapshot>& other)
{
    other.push_back(snapshot());
    lines_ = std::move(state.lines);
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
    Snapshot state = std::move(undo_.back());
    undo_.pop_back();
    restore(std::move(state), redo_);
    return true;
}

bool ScriptEditor::redo()
{
    if (!canRedo())
        return false;
    Snapshot state = std::move(redo_.back());
    redo_.pop_back();
    restore(std::move(state), undo_);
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
    if (!lines_.empty() && selected_ >= 0 && hasNoCommand(lines_[static_cast<std::size_t>(selected_)])) {
        prepared_ = snapshot();
        NeuDurchzaehlen();
        neuHinzugefuegt_ = true;
        notify({.lines = true});
        return true;
    }
    if (refuseAtLimit(1))
        return false;
    long long last = -1;
    if (!lines_.empty() && !tryParseInteger(characterSlice(lines_.back(), 1, 3), last))
        last = count() - 1; // a line out of layout: number by its place instead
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
    remember(aendern_ ? std::nullopt : std::move(prepared_));
    std::string& line = lines_[static_cast<std::size_t>(selected_)];
    if (aendern_)
        line = characterSlice(line, 0, 5);
    line += text;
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
    const int at = selected_ >= 0 ? selected_ + 1 : 0;
    remember(std::nullopt, false);
    lines_.insert(lines_.begin() + at, linePrefix(at));
    selected_ = at;
    NeuDurchzaehlen();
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
    remember();
    lines_.erase(lines_.begin() + selected_);
    --selected_;
    NeuDurchzaehlen();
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
    if (target < 0 || target >= count())
        target = count() - 1;
    if (target == 0)
        return false;
    remember();
    std::string moved = std::move(lines_[static_cast<std::size_t>(from)]);
    lines_.erase(lines_.begin() + from);
    lines_.insert(lines_.begin() + target, std::move(moved));
    selected_ = target;
    NeuDurchzaehlen();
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
    startHistory();
    notify({.lines = true, .selection = true, .redraw = Redraw::Path});
}

bool ScriptEditor::appendLines(const std::vector<std::string>& fileLines)
{
    const std::size_t added = fileLines.empty() ? 0 : fileLines.size() - 1;
    if (refuseAtLimit(added))
        return false;
    remember();
    if (added > 0)
        lines_.insert(lines_.end(), fileLines.begin() + 1, fileLines.end());
    selected_ = count() - 1;
    scanSelectedState();
    geaendert_ = true;
    notify({.lines = true, .selection = true, .redraw = Redraw::Path});
    return true;
}

} // namespace tarvelo
