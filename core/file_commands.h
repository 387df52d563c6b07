#pragma once
// The file commands of the main window: new, open, append, save and save as,
// the current file name, and the question that protects unsaved changes. They
// work on the script editor and meet the user only through a prompter and a
// file chooser, so they run without a window.
//
// They own the open document: the script, or a G-code file open as a
// read-only job beside it (GcodeJob), and tell their listeners when it
// changes; the window's G-code view is one of them.
#include "core/gcode_job.h"
#include "core/line_table.h"
#include "core/script_file.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarvelo {

class MachineSettings;
class Prompter;
class ScriptEditor;

// The open and save dialogs, both with the filter "CNC-Script|*.cnc". Each
// returns the chosen path, or nothing when the user cancelled. The save dialog
// does not ask before replacing a file.
class FileChooser {
public:
    virtual ~FileChooser() = default;
    virtual std::optional<std::string> openFileName() = 0;
    virtual std::optional<std::string> saveFileName() = 0;
    // The export dialog ("G-Code|*.ngc"), which asks before replacing a file.
    // A chooser without one offers no export.
    virtual std::optional<std::string> exportFileName() { return std::nullopt; }
    // The dialog of "G-Code öffnen..." ("G-Code|*.ngc;*.nc;*.gcode;*.tap").
    virtual std::optional<std::string> openGcodeFileName() { return std::nullopt; }
};

// The path an export writes: the chosen name, with ".ngc" added when the file
// name has no extension.
std::string withGcodeExtension(const std::string& chosen);

// The question before an export replaces a file whose name the dialog did not
// see (the chosen name without extension, ".ngc" added afterwards).
std::string exportReplaceQuestion(const std::string& path);

// The message of an export that failed; the reason follows on the next line.
inline constexpr const char* kExportFailed = "Fehler beim Exportieren des Programms.";

// The path a save as writes: the chosen name with its extension (from the last
// dot of the file name on) replaced by ".cnc".
std::string withCncExtension(const std::string& chosen);

class FileCommands {
public:
    FileCommands(ScriptEditor& editor, Prompter& prompter, FileChooser& chooser);

    // Full path of the current script file, empty for none.
    const std::string& DateiName() const { return dateiName_; }
    // The outcome of the last save: true when the script was written.
    bool SaveIO() const { return saveIO_; }
    // Called whenever DateiName changes (the window shows it in its title).
    void setFileNameListener(std::function<void()> listener) { fileNameChanged_ = std::move(listener); }
    // Called with the path of every script opened, loaded or saved successfully
    // (the list of recent files keeps them).
    void setFileUsedListener(std::function<void(const std::string&)> listener)
    {
        fileUsed_ = std::move(listener);
    }

    // What happened to the open document.
    enum class DocumentChange {
        GcodeOpened,    // a G-code file is open as the job (gcodeJob()), the script stays as it was
        GcodeConverted, // the open G-code file was converted again (refreshGcode)
        ScriptShown,    // the script is the document again: after "Neu" and after a
                        // script was opened or loaded (an open G-code file is closed)
    };
    // Called in the order added, after the change.
    void addDocumentListener(std::function<void(DocumentChange)> listener);

    // From now on G-code files open as a read-only job beside the script,
    // converted with the travel per pulse of settings: every way a file is
    // opened (the dialog of gcodeOeffnen, a recent file, the command line or
    // a second start, a G-code name typed into the open dialog) opens a
    // G-code file (isGcodeFileName) so; the script stays as it is, unsaved
    // changes included, so nothing is asked. A file that cannot be read at
    // all changes nothing and is reported ("Tarvelo!"), or its reason put
    // into the failure the caller gave. A file whose conversion refuses a
    // line opens with the error (gcodeJob().error()).
    void openGcodeWith(const MachineSettings& settings);
    // The G-code file open as the job; not isOpen() while the script is the
    // document.
    const GcodeJob& gcodeJob() const { return gcode_; }
    // Converts the open G-code file again when the travel per pulse changed
    // since its last conversion and tells the listeners. Returns whether it
    // converted.
    bool refreshGcode();
    // "G-Code öffnen...": the G-code dialog, then the file opened as the job.
    // Does nothing while a job runs or before openGcodeWith. Returns whether
    // a file was opened.
    bool gcodeOeffnen();

    // "Neu". Does nothing while a job runs. With unsaved changes asks first:
    // Yes saves and goes on only when the save succeeded; No goes on; Cancel
    // stops. Going on: the script becomes "N000 G91", no current file.
    void neu();
    // "Öffnen...". Does nothing while a job runs. With unsaved changes asks
    // first: Yes saves and goes on only when the save succeeded, No goes on,
    // Cancel stops. Then the open dialog; the chosen file replaces the script
    // (not renumbered), becomes the current file, and its last line is
    // selected; Geaendert is cleared. A file that cannot be read is reported
    // ("Fehler beim Laden des Programms." and why) and changes nothing.
    void oeffnen();
    // "Öffnen..." with the file already chosen (a recent file): the same steps
    // without the open dialog. Returns whether the file was loaded.
    bool oeffnenDatei(const std::string& path);
    // "Hinzuladen...": the chosen file's lines after its first are added to the
    // end, unchanged; Geaendert is set; the current file stays. No question.
    void hinzuladen();
    // "Speichern": writes to the current file if it exists, otherwise save as.
    // Does nothing while a job runs. Returns SaveIO.
    bool speichern();
    // "Speichern unter...": the save dialog, ".cnc" in place of any extension,
    // then the write. Returns SaveIO.
    bool speichernUnter();
    // The question on closing: true when the window may close. Yes closes only
    // when the save succeeded, so a failed save never drops the script.
    bool mayClose();
    // "Exportieren...": the export dialog, then the script as G-code with this
    // feed (mm/min), as the machine with these settings runs it, named after
    // the current file. Does nothing while a job runs. A failure is shown
    // ("Tarvelo!") and leaves an older file as it was. When ".ngc" is added to
    // the chosen name and a file of that name exists, asks first; "Nein" writes
    // nothing. Returns whether a file was written.
    bool exportieren(double feed, const MachineSettings& settings);
    // The same for a list already expanded (a G-code file as converted),
    // named sourceName in the header.
    bool exportieren(LineView expanded, const std::string& sourceName, double feed,
                     const MachineSettings& settings);

    // The script named on the command line or handed over by a second start:
    // replaces the script and becomes the current file, without a question.
    // A file that cannot be read is reported with its reason and changes
    // nothing. Returns whether the file was loaded. With failure given, the
    // reason is put there instead of being shown, for a caller that must
    // answer someone before it shows a message.
    bool loadFile(const std::string& path, std::string* failure = nullptr);

private:
    enum class Question { GoOn, Stop };
    Question askToSave();
    bool write(const std::string& path);
    std::optional<ScriptText> read(const std::string& path);
    void setDateiName(std::string path);
    bool load(const std::string& path);
    void used(const std::string& path);
    bool exportProgram(const std::function<std::vector<std::string>()>& program);

    ScriptEditor& editor_;
    Prompter& prompter_;
    FileChooser& chooser_;
    std::string dateiName_;
    bool saveIO_ = false;
    TextEncoding encoding_ = TextEncoding::Windows1252;
    std::function<void()> fileNameChanged_;
    std::function<void(const std::string&)> fileUsed_;
    std::vector<std::function<void(DocumentChange)>> documentListeners_;
    const MachineSettings* gcodeSettings_ = nullptr; // G-code files open as the job
    GcodeJob gcode_;
    bool opensGcode(const std::string& path) const;
    bool openGcode(const std::string& path, std::string* failure);
    void scriptShown();
    void tell(DocumentChange change);
};

} // namespace tarvelo
