/*
 * Carries out the main window's file commands on a ScriptEditor and reaches the user only through
 * the Prompter and FileChooser. Loads go through readScriptFile, whose exceptions become a warning
 * or a failure string. A load then replaces the editor's lines, sets the file name, reports the
 * path as used and tells the listeners that the script is shown, which closes any open G-code job.
 * Saves go through write, which keeps the encoding written in encoding_ and the outcome in
 * saveIO_. neu, oeffnen, oeffnenDatei and mayClose guard unsaved changes through askToSave, and
 * G-code files open as a GcodeJob only after openGcodeWith.
 */
#include "core/file_commands.h"

#include "core/atomic_file.h"
#include "core/gcode_export.h"
#include "core/gcode_program.h"
#include "core/prompter.h"
#include "core/script_editor.h"

#include <exception>
#include <filesystem>
#include <system_error>

namespace tarvelo {
namespace {

const char* const kErrorCaption = "Tarvelo!";
const char* const kLoadFailed = "Fehler beim Laden des Programms.";
const char* const kSaveFailed = "Fehler beim Speichern des Programms.";

bool isExistingFile(const std::string& path)
{
    std::error_code error;
    // The error_code overload makes a filesystem error count as no file instead of throwing, and
    // an empty path is never a file, so speichern without a current file goes to save as.
    return !path.empty() && std::filesystem::exists(std::filesystem::u8path(path), error);
}

} // namespace

std::string withCncExtension(const std::string& chosen)
{
    // A dot before the last '/' belongs to a folder: "d.v2/prog" gives "d.v2/prog.cnc", and
    // "d/prog.txt" gives "d/prog.cnc".
    const std::size_t nameStart = chosen.find_last_of('/') == std::string::npos ? 0 : chosen.find_last_of('/') + 1;
    const std::size_t dot = chosen.find_last_of('.');
    const std::string stem = dot != std::string::npos && dot >= nameStart ? chosen.substr(0, dot) : chosen;
    return stem + ".cnc";
}

std::string withGcodeExtension(const std::string& chosen)
{
    const std::size_t nameStart = chosen.find_last_of('/') == std::string::npos ? 0 : chosen.find_last_of('/') + 1;
    const std::size_t dot = chosen.find_last_of('.');
    // This uses dot > nameStart, so a leading dot is not an extension: "d/.x" gives "d/.x.ngc",
    // "d/part" gives "d/part.ngc", and "d/part.nc" stays as it is.
    return dot != std::string::npos && dot > nameStart ? chosen : chosen + ".ngc";
}

std::string exportReplaceQuestion(const std::string& path)
{
    return "Die Datei " + quotedFileName(path) +
           " gibt es bereits. Soll sie durch den exportierten G-Code ersetzt werden?";
}

FileCommands::FileCommands(ScriptEditor& editor, Prompter& prompter, FileChooser& chooser)
    : editor_(editor), prompter_(prompter), chooser_(chooser)
{
}

void FileCommands::setDateiName(std::string path)
{
    dateiName_ = std::move(path);
    // The listener is called even when the name is unchanged.
    if (fileNameChanged_)
        fileNameChanged_();
}

FileCommands::Question FileCommands::askToSave()
{
    if (!editor_.Geaendert())
        return Question::GoOn;
    // Any answer other than Yes or No, such as Cancel, stops. Yes goes on only when the save wrote
    // the file.
    switch (prompter_.ask("Tarvelo", "Änderungen am Programm übernehmen?", PromptIcon::Warning,
                          PromptButtons::YesNoCancel)) {
    case PromptAnswer::Yes:
        return speichern() ? Question::GoOn : Question::Stop;
    case PromptAnswer::No:
        return Question::GoOn;
    default:
        return Question::Stop;
    }
}

void FileCommands::neu()
{
    // While a job runs, nothing is asked and nothing changes.
    if (editor_.Aktiv() || askToSave() == Question::Stop)
        return;
    // New loads nothing: the encoding of the last load stays for the next save.
    editor_.newScript();
    // An empty name means no current file, so the next speichern opens the save dialog.
    setDateiName({});
    scriptShown();
}

void FileCommands::addDocumentListener(std::function<void(DocumentChange)> listener)
{
    documentListeners_.push_back(std::move(listener));
}

void FileCommands::tell(DocumentChange change)
{
    for (const auto& listener : documentListeners_)
        listener(change);
}

void FileCommands::scriptShown()
{
    // The job is closed before the listeners are told, so they already see no open G-code file.
    gcode_.close();
    tell(DocumentChange::ScriptShown);
}

void FileCommands::openGcodeWith(const MachineSettings& settings)
{
    // Only the address is kept, and openGcode and refreshGcode read through it later, so settings
    // must outlive this object.
    gcodeSettings_ = &settings;
}

bool FileCommands::opensGcode(const std::string& path) const
{
    return gcodeSettings_ && isGcodeFileName(path);
}

bool FileCommands::openGcode(const std::string& path, std::string* failure)
{
    std::string reason;
    // Callers reach this only through opensGcode or gcodeOeffnen, which both make sure
    // gcodeSettings_ is set.
    if (!gcode_.open(path, *gcodeSettings_, reason)) {
        if (failure)
            *failure = reason;
        else
            prompter_.warn(kErrorCaption, reason);
        return false;
    }
    tell(DocumentChange::GcodeOpened);
    used(path);
    return true;
}

bool FileCommands::refreshGcode()
{
    if (!gcodeSettings_ || !gcode_.refresh(*gcodeSettings_))
        return false;
    tell(DocumentChange::GcodeConverted);
    return true;
}

bool FileCommands::gcodeOeffnen()
{
    if (editor_.Aktiv() || !gcodeSettings_)
        return false;
    const std::optional<std::string> path = chooser_.openGcodeFileName();
    return path && openGcode(*path, nullptr);
}

std::optional<ScriptText> FileCommands::read(const std::string& path)
{
    try {
        return readScriptFile(path);
    } catch (const std::exception& error) { // FileError, or a code page the system lacks
        prompter_.warn(kErrorCaption, std::string(kLoadFailed) + "\n" + error.what());
        return std::nullopt;
    }
}

void FileCommands::used(const std::string& path)
{
    if (fileUsed_)
        fileUsed_(path);
}

void FileCommands::oeffnen()
{
    if (editor_.Aktiv())
        return;
    // This is taken before askToSave because a Yes that saved clears Geaendert. A flag still set
    // afterwards therefore means the answer was No.
    const bool asked = editor_.Geaendert();
    if (askToSave() == Question::Stop)
        return;
    // Answered "Nein": the changes are given up before the file is chosen, so
    // cancelling the dialog leaves the script as it stands, no longer marked.
    if (asked && editor_.Geaendert())
        editor_.setGeaendert(false);
    const std::optional<std::string> path = chooser_.openFileName();
    // A G-code name typed into the script dialog still opens as a job, and the script stays as it
    // is.
    if (path && opensGcode(*path))
        openGcode(*path, nullptr);
    else if (path)
        load(*path);
}

bool FileCommands::oeffnenDatei(const std::string& path)
{
    if (editor_.Aktiv())
        return false;
    // G-code leaves the script untouched, so it opens before any question.
    if (opensGcode(path))
        return openGcode(path, nullptr);
    if (askToSave() == Question::Stop)
        return false;
    return load(path);
}

bool FileCommands::load(const std::string& path)
{
    std::optional<ScriptText> script = read(path);
    if (!script)
        return false;
    // The encoding read is kept, so the next save writes the same one.
    encoding_ = script->encoding;
    editor_.replaceLines(std::move(script->lines));
    editor_.setGeaendert(false);
    setDateiName(path);
    editor_.select(editor_.count() - 1);
    used(path);
    scriptShown();
    return true;
}

void FileCommands::hinzuladen()
{
    if (editor_.Aktiv())
        return;
    const std::optional<std::string> path = chooser_.openFileName();
    if (!path)
        return;
    if (const std::optional<ScriptText> script = read(*path))
        editor_.appendLines(script->lines);
}

bool FileCommands::write(const std::string& path)
{
    try {
        // writeScriptFile returns the encoding it actually wrote, and that encoding is used for
        // later saves.
        encoding_ = writeScriptFile(path, editor_.lines(), encoding_);
    } catch (const std::exception& error) {
        prompter_.warn(kErrorCaption, std::string(kSaveFailed) + "\n" + error.what());
        saveIO_ = false;
        return false;
    }
    editor_.setGeaendert(false);
    saveIO_ = true;
    used(path);
    return true;
}

bool FileCommands::speichern()
{
    if (editor_.Aktiv())
        return false;
    // A current file that no longer exists is handled like no file: the save dialog opens.
    if (isExistingFile(dateiName_))
        return write(dateiName_);
    return speichernUnter();
}

bool FileCommands::speichernUnter()
{
    if (editor_.Aktiv())
        return false;
    saveIO_ = true;
    const std::optional<std::string> chosen = chooser_.saveFileName();
    if (!chosen) {
        saveIO_ = false;
        return false;
    }
    // The name is taken before the write, so it stays the current file even when the write fails.
    setDateiName(withCncExtension(*chosen));
    return write(dateiName_);
}

bool FileCommands::mayClose() { return askToSave() == Question::GoOn; }

bool FileCommands::exportieren(double feed, const MachineSettings& settings)
{
    GcodeExportOptions options;
    options.sourceName =
        dateiName_.empty() ? std::string("unbenanntem Programm") : dateiName_.substr(dateiName_.find_last_of('/') + 1);
    options.feed = feed;
    // The program is built inside exportProgram, after the dialog and the question. An exception
    // while building it is reported like a failed write.
    return exportProgram([&] { return exportGcode(editor_.lines(), options, settings); });
}

bool FileCommands::exportieren(LineView expanded, const std::string& sourceName, double feed,
                               const MachineSettings& settings)
{
    const GcodeExportOptions options{sourceName, feed};
    return exportProgram([&] { return exportExpandedGcode(expanded, options, settings); });
}

bool FileCommands::exportProgram(const std::function<std::vector<std::string>()>& program)
{
    if (editor_.Aktiv())
        return false;
    const std::optional<std::string> chosen = chooser_.exportFileName();
    if (!chosen)
        return false;
    // The dialog asked about the name as typed; ".ngc" is added after it, so a
    // file under the final name has not been asked about yet.
    const std::string target = withGcodeExtension(*chosen);
    // Only a name that got ".ngc" added is checked, because the dialog already asked about the
    // name as typed.
    if (target != *chosen && isExistingFile(target) &&
        prompter_.ask("Exportieren", exportReplaceQuestion(target), PromptIcon::Warning,
                      PromptButtons::YesNo) != PromptAnswer::Yes)
        return false;
    try {
        writeGcodeFile(target, program());
    } catch (const std::exception& error) {
        prompter_.warn(kErrorCaption, std::string(kExportFailed) + "\n" + error.what());
        return false;
    }
    return true;
}

bool FileCommands::loadFile(const std::string& path, std::string* failure)
{
    if (opensGcode(path))
        return openGcode(path, failure);
    ScriptText script;
    try {
        script = readScriptFile(path);
    } catch (const std::exception& error) {
        if (failure)
            *failure = error.what();
        else
            prompter_.warn(kErrorCaption, error.what());
        return false;
    }
    encoding_ = script.encoding;
    editor_.replaceLines(std::move(script.lines));
    setDateiName(path);
    used(path);
    scriptShown();
    return true;
}

} // namespace tarvelo
