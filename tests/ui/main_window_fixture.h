#pragma once
// The main window with its seams replaced: settings file in a temporary folder,
// a port that records every write, the scripted prompter and file chooser, and
// a count of the preview's drawing steps.
#include "core/machine_settings.h"
#include "machine/clock.h"
#include "paced_clock.h"
#include "machine/port.h"
#include "scripted_file_chooser.h"
#include "scripted_prompter.h"
#include "core/script_editor.h"
#include "ui/main_window/panels/PreviewPanel.h"
#include "ui/ProgramWindows.h"
#include "ui/main_window/panels/ScriptList.h"
#include "ui/main_window/MainWindow.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvelo::testing {

class RecordingPort final : public Port {
public:
    void write(int address, int value) override
    {
        if (failure)
            throw PortError(*failure);
        writes.emplace_back(address, value);
    }
    int read(int) override { return 0; }
    std::string describe() const override { return "Testanschluss"; }

    std::vector<std::pair<int, int>> writes;
    std::optional<std::string> failure;
};

// The program's windows made with the test seams, with a count of the preview's
// drawing steps (which still draw, so the picture is the real one). Used like a
// pointer to the main window.
class Window {
public:
    explicit Window(ProgramSeams seams) : windows_(std::make_unique<ProgramWindows>(std::move(seams))),
                                          counts_(std::make_unique<Counts>())
    {
        Counts* counts = counts_.get();
        QObject::connect(&windows_->panel(), &PreviewPanel::drawn, [counts](PreviewPanel::Step step) {
            switch (step) {
            case PreviewPanel::Step::Gitter: ++counts->gitter; break;
            case PreviewPanel::Step::NullPunkt: ++counts->nullPunkt; break;
            case PreviewPanel::Step::Path: ++counts->neuZeichnen; break;
            }
        });
    }
    TForm1* operator->() const { return &windows_->mainWindow(); }
    TForm1& operator*() const { return windows_->mainWindow(); }
    ProgramWindows& windows() const { return *windows_; }
    PreviewPanel& panel() const { return windows_->panel(); }
    ScriptEditor& editor() const { return windows_->editor(); }
    FileCommands& files() const { return windows_->files(); }

    int gitter() const { return counts_->gitter; }
    int nullPunkt() const { return counts_->nullPunkt; }
    int neuZeichnen() const { return counts_->neuZeichnen; }
    void resetCounts() { *counts_ = Counts{}; }

private:
    struct Counts {
        int gitter = 0;
        int nullPunkt = 0;
        int neuZeichnen = 0;
    };
    std::unique_ptr<ProgramWindows> windows_;
    std::unique_ptr<Counts> counts_;
};

class MainWindowTest : public ::testing::Test {
protected:
    std::string iniPath() const { return dir.filePath("tarvelo.ini").toStdString(); }

    Window make(const std::string& scriptFile = {}, std::string ini = {})
    {
        return Window(ProgramSeams{settings, port, clock, prompter, chooser, ini.empty() ? iniPath() : std::move(ini),
                                   dir.path().toStdString(), scriptFile});
    }
    // Made and shown: the start-up has run.
    Window start(const std::string& scriptFile = {}, std::string ini = {})
    {
        Window window = make(scriptFile, std::move(ini));
        window->show();
        return window;
    }
    void writeFile(const QString& name, const QByteArray& bytes) const;

    QTemporaryDir dir;
    MachineSettings settings;
    PacedClock clock;
    RecordingPort port;
    ScriptedPrompter prompter;
    ScriptedFileChooser chooser;
};

inline void MainWindowTest::writeFile(const QString& name, const QByteArray& bytes) const
{
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace tarvelo::testing
