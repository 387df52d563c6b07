#pragma once
// The main window with its seams replaced: settings file in a temporary folder,
// a port that records every write, the scripted prompter, and drawing steps
// that count their calls.
#include "core/machine_settings.h"
#include "machine/port.h"
#include "scripted_prompter.h"
#include "ui/Unit1.h"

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

// Counts the drawing steps and still draws, so the picture is the real one.
class CountingForm final : public TForm1 {
public:
    using TForm1::TForm1;
    void MachGitter() override { ++gitter; TForm1::MachGitter(); }
    void MachNullPunkt() override { ++nullPunkt; TForm1::MachNullPunkt(); }
    void NeuZeichnen() override { ++neuZeichnen; TForm1::NeuZeichnen(); }
    void resetCounts() { gitter = nullPunkt = neuZeichnen = 0; }

    int gitter = 0;
    int nullPunkt = 0;
    int neuZeichnen = 0;
};

class MainWindowTest : public ::testing::Test {
protected:
    std::string iniPath() const { return dir.filePath("tarvelo.ini").toStdString(); }

    std::unique_ptr<CountingForm> make(const std::string& scriptFile = {}, std::string ini = {})
    {
        MainWindowSeams seams{settings, port, prompter, ini.empty() ? iniPath() : std::move(ini),
                              dir.path().toStdString(), scriptFile};
        return std::make_unique<CountingForm>(std::move(seams));
    }
    // Made and shown: the start-up has run.
    std::unique_ptr<CountingForm> start(const std::string& scriptFile = {}, std::string ini = {})
    {
        auto window = make(scriptFile, std::move(ini));
        window->show();
        return window;
    }
    void writeFile(const QString& name, const QByteArray& bytes) const;

    QTemporaryDir dir;
    MachineSettings settings;
    RecordingPort port;
    ScriptedPrompter prompter;
};

inline void MainWindowTest::writeFile(const QString& name, const QByteArray& bytes) const
{
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace tarvelo::testing
