#pragma once
// The main window's side of a G-code file open as a job: it opens the file
// (core/gcode_job), shows its lines in the G-code list in place of the script
// list, has the preview draw the converted program, turns the editing
// commands off while the file is open and on again when the script is back,
// and says in the status bar that a read-only G-code file is open, with the
// conversion's notes once. A file with a refused line opens with the line
// marked and the message shown; nothing runs until it is fixed.
#include "core/gcode_job.h"

#include <QObject>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QLabel;
class QStatusBar;

namespace tarvelo {

class GcodeList;
class MachineSettings;
class PreviewPanel;
class Prompter;
class ScriptList;

struct GcodeViewParts {
    const MachineSettings& settings; // the travel per pulse in force
    PreviewPanel& panel;
    ScriptList& scriptList;          // hidden while a file is open
    GcodeList& list;                 // shown in its place
    QStatusBar& statusBar;
    Prompter& prompter;
    std::vector<QAction*> editing;   // off while a file is open
};

class GcodeView final : public QObject {
    Q_OBJECT
public:
    GcodeView(GcodeViewParts parts, QObject* parent = nullptr);
    ~GcodeView() override;

    // Opens the file in place of the script (the script stays as it is).
    // Returns false, changing nothing, when it cannot be read; the reason in
    // failure, or shown when failure is null.
    bool open(const std::string& path, std::string* failure);
    // Back to the script.
    // The notes of the open file, shown again at the window's first showing.
    void showNotesAgain();
    void close();
    bool active() const { return job_.isOpen(); }
    const GcodeJob& job() const { return job_; }

    // Converts again when the travel per pulse changed since the last
    // conversion, and shows the new program (or the error).
    void refresh();
    // The program a job runs, as the preview shows it (refreshed first).
    // Throws std::runtime_error with the German message when the file cannot
    // run.
    std::shared_ptr<const GcodeProgram> runnable();
    // The 0-based selected line of the file, -1 for none.
    int selectedLine() const;

signals:
    // A file was opened or closed, or converted again: title and enabled
    // states follow.
    void changed();

private:
    QString notesText() const;
    void show();
    void setEditingEnabled(bool enabled);

    GcodeViewParts parts_;
    GcodeJob job_;
    QLabel* label_ = nullptr;
    std::vector<std::pair<QAction*, bool>> editingWas_; // enabled states before the file was opened
};

} // namespace tarvelo
