#pragma once
// The command windows with their seams replaced: the script editor with a
// scripted prompter, configured machine settings, a preview that records what is
// drawn and which redraws were asked for, the dialog openers, and a modal show that runs the test's
// own steps instead of waiting for a user.
#include "core/machine_settings.h"
#include "core/script_editor.h"
#include "core/script_line.h"
#include "scripted_prompter.h"
#include "recording_canvas.h"
#include "ui/command_windows/CommandWindows.h"
#include "ui/command_windows/DialogPreview.h"

#include <QDialog>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tarvelo::testing {

class FakePreview final : public DialogPreview {
public:
    void drawElement(const Draw& draw) override
    {
        draw(recording, values, viewState);
        ++shown;
    }
    void neuZeichnen() override { ++passes; }
    void redrawWithBackground() override
    {
        ++backgroundRedraws;
        if (onBackgroundRedraw)
            onBackgroundRedraw();
    }
    void resetView() override { ++viewResets; }

    test::RecordingCanvas recording;
    ViewState viewState;
    Readouts values;
    int shown = 0;
    int passes = 0;
    int backgroundRedraws = 0;
    int viewResets = 0;
    std::function<void()> onBackgroundRedraw;
};

class CommandWindowsTest : public ::testing::Test {
protected:
    CommandWindowsTest()
    {
        settings.setText(Setting::XTakt, "0,04347826087");
        settings.setText(Setting::YTakt, "0,04347826087");
        settings.setText(Setting::ZTakt, "0,25");
        editor.newScript();
        for (CommandDialog which : kCommandWindowDialogs)
            openers.setOpener(which, windows.opener(which));
        windows.setShowModal([this](QDialog& dialog) {
            shownWindows.push_back(&dialog);
            if (whileShown)
                whileShown(dialog);
        });
    }

    std::string iniPath() const { return dir.filePath("tarvelo.ini").toStdString(); }

    // Script lines 0 .. n-1 as "N00i REM i" after the start line.
    void remarks(int n)
    {
        std::vector<std::string> lines{"N000 G91"};
        for (int i = 1; i < n; ++i)
            lines.push_back(linePrefix(i) + "REM " + std::to_string(i));
        editor.replaceLines(lines);
    }

    QTemporaryDir dir;
    ScriptedPrompter prompter;
    ScriptEditor editor{prompter};
    MachineSettings settings;
    FakePreview preview;
    ZeroPointAndWorkpiece values;
    QWidget mainWindow;
    CommandWindows windows{{editor, prompter, settings, preview, values, iniPath(), &mainWindow}};
    CommandOpeners openers{editor};
    std::vector<QDialog*> shownWindows;
    std::function<void(QDialog&)> whileShown; // what the user does while a window is shown
};

} // namespace tarvelo::testing
