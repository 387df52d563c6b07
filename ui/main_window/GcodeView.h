#pragma once
// The main window's side of a G-code file open as a job: it follows the open
// document of the file commands (which open and own the file), shows its
// lines in the G-code list in place of the script list, has the preview draw
// the converted program, turns the editing commands off while the file is
// open and on again when the script is back, and says in the status bar that
// a read-only G-code file is open, with the conversion's notes once. A file
// with a refused line opens with the line marked and the message shown;
// nothing runs until it is fixed.
#include "core/file_commands.h"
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
class PreviewPanel;
class Prompter;
class ScriptList;

struct GcodeViewParts {
    FileCommands& files;             // the open document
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

    // The notes of the open file, shown again at the window's first showing.
    void showNotesAgain();
    bool active() const { return job().isOpen(); }
    const GcodeJob& job() const { return parts_.files.gcodeJob(); }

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
    // The file commands opened a file in place of the script, or closed it.
    void opened();
    void closed();
    QString notesText() const;
    void show();
    void setEditingEnabled(bool enabled);

    GcodeViewParts parts_;
    bool shown_ = false; // a file is shown in place of the script
    QLabel* label_ = nullptr;
    std::vector<std::pair<QAction*, bool>> editingWas_; // enabled states before the file was opened
};

} // namespace tarvelo
