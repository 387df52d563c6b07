// Start of the program: our own options, the hand-over to a running Tarvelo,
// the machine port and the main window.
#include "core/machine_settings.h"
#include "machine/clock.h"
#include "machine/emergency_stop.h"
#include "ui/platform/GuardedApplication.h"
#include "ui/platform/InstanceGuard.h"
#include "ui/main_window/JobControls.h"
#include "ui/platform/SingleInstance.h"
#include "ui/widgets/Look.h"
#include "ui/platform/FileDialogs.h"
#include "ui/platform/FirstStart.h"
#include "ui/state/MainState.h"
#include "ui/platform/MessageBoxPrompter.h"
#include "machine/start_port.h"
#include "ui/machine_bridge/MachineWorker.h"
#include "ui/ProgramWindows.h"
#include "ui/main_window/MainWindow.h"
#include "ui/setup_windows/SettingsWindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QSocketNotifier>
#include <QStatusBar>
#include <QTranslator>

#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace tarvelo {
namespace {

// The help text, German like the rest of the program (QCommandLineParser's
// own help and error texts are English).
constexpr const char* kHelpText =
    "Aufruf: tarvelo [OPTIONEN] [DATEI.cnc]\n"
    "\n"
    "Tarvelo schreibt, zeigt und fräst Programme für eine kleine Drei-Achsen-Fräse\n"
    "am Parallelport.\n"
    "\n"
    "Optionen:\n"
    "  --ini PFAD          Einstellungsdatei PFAD statt tarvelo.ini verwenden.\n"
    "  --port ANSCHLUSS    Anschluss der Maschine: sim, ppdev[:GERÄT] oder io.\n"
    "  -h, --help          Diese Hilfe anzeigen.\n"
    "  -v, --version       Die Versionsnummer anzeigen.\n"
    "\n"
    "Argumente:\n"
    "  DATEI.cnc           CNC-Script, das geöffnet wird. Läuft Tarvelo schon,\n"
    "                      öffnet das laufende Fenster die Datei.\n"
    "\n"
    "Dazu kommen die Fensteroptionen von Qt, etwa -platform NAME und -style NAME.\n";
constexpr const char* kUsageHint =
    "Aufruf: tarvelo [--ini PFAD] [--port ANSCHLUSS] [DATEI.cnc]\n"
    "„tarvelo --help“ zeigt alle Optionen.\n";

// Qt's own window-system options, which QApplication takes out of the command
// line. They are known here so that the command line can be checked before
// QApplication needs a display.
constexpr const char* kQtOptionsWithValue[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "geometry",
    "qwindowtitle", "title", "qwindowicon", "icon", "session", "display", "name", "style", "stylesheet",
    "qmljsdebugger"};
constexpr const char* kQtFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};

struct Options {
    std::string iniPath;                // --ini, empty for the usual place (bytes)
    std::optional<std::string> port;    // --port
    QStringList parameters;             // everything else; the first names a script
};

// The command line checked, or the exit status when the program ends at once
// (0 after --help and --version, 2 for a wrong command line).
struct CommandLine {
    Options options;
    std::optional<int> exitStatus;
};

QString asTyped(const QString& name) { return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name; }

// arguments: the command line as commandLineArguments gives it, so that file
// names keep their bytes. Needs no QCoreApplication and no display.
CommandLine parseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    // "-platform" is one of Qt's options, not -p -l -a ...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("?"), QStringLiteral("help"),
                                              QStringLiteral("help-all")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    const QCommandLineOption ini(QStringLiteral("ini"), QString(), QStringLiteral("PFAD"));
    const QCommandLineOption port(QStringLiteral("port"), QString(), QStringLiteral("ANSCHLUSS"));
    parser.addOptions({help, version, ini, port});
    QStringList valueOptions{QStringLiteral("ini"), QStringLiteral("port")};
    for (const char* name : kQtOptionsWithValue) {
        parser.addOption(QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("WERT")));
        valueOptions << QString::fromLatin1(name);
    }
    for (const char* name : kQtFlagOptions)
        parser.addOption(QCommandLineOption(QString::fromLatin1(name)));

    CommandLine result;
    if (!parser.parse(arguments)) {
        if (!parser.unknownOptionNames().isEmpty()) {
            std::cerr << "tarvelo: Unbekannte Option „" << asTyped(parser.unknownOptionNames().front()).toStdString()
                      << "“.\n";
        } else if (const QString last = arguments.back();
                   last.startsWith(u'-') && valueOptions.contains(last.mid(last.startsWith(QStringLiteral("--")) ? 2 : 1))) {
            // Only an option at the very end can lack its value.
            std::cerr << "tarvelo: Nach der Option „" << last.toStdString() << "“ fehlt ihr Wert.\n";
        } else {
            std::cerr << "tarvelo: Die Befehlszeile enthält eine ungültige Angabe.\n";
        }
        std::cerr << kUsageHint;
        result.exitStatus = 2;
        return result;
    }
    if (parser.isSet(help)) {
        std::cout << kHelpText;
        result.exitStatus = 0;
        return result;
    }
    if (parser.isSet(version)) {
        std::cout << "Tarvelo " << QCoreApplication::applicationVersion().toStdString() << "\n";
        result.exitStatus = 0;
        return result;
    }
    result.options.iniPath = fileNameBytes(parser.value(ini)).toStdString();
    if (parser.isSet(port))
        result.options.port = parser.value(port).toStdString();
    result.options.parameters = parser.positionalArguments();
    return result;
}

std::string startWarning(const std::string& portWarning, const std::vector<std::string>& problems)
{
    std::string text = portWarning;
    for (const std::string& problem : problems)
        text += (text.empty() ? "" : "\n") + problem;
    return text;
}

// A request to end (SIGTERM, Ctrl+C in the terminal, the session ending):
// from then on no question waits for a click (at a logout nobody clicks: the
// texts go to stderr), the other windows close, each stopping what it drives
// at the next poll, a running job ends by the abort path, and then the
// program ends as usual, closing the port with every output off. The script
// is not saved: nobody is there to ask.
void endOnTerminationRequest(QSocketNotifier& notifier, TForm1& window, MachineWorker& worker)
{
    QObject::connect(&notifier, &QSocketNotifier::activated, &window, [&window, &worker] {
        emergency::drainTerminationNotify();
        endProgramOnRequest(
            worker, window,
            [&window](std::function<void()> done) {
                if (window.job().running())
                    window.job().stopForClose(std::move(done));
                else
                    done();
            },
            [] { QCoreApplication::exit(0); });
    });
}

int run(QApplication& app, const Options& options)
{
    // A running Tarvelo takes the script; this start then ends without a window.
    MainInstance instance;
    if (instance.handOverToRunningInstance(handOverText(joinParameters(options.parameters), QDir::current())))
        return 0;
    // Listen at once: the start lock is held until then, and a third start must
    // not wait for the port and the window to be made. A start that cannot be
    // found by later ones opens the real port only if the user says so.
    MessageBoxPrompter prompter;
    const auto port = portAfterInstanceCheck(instance.listen(), options.port, prompter);
    if (!port)
        return 1;
    // A message box while the window is being made runs the event loop, so a
    // later start may hand over its file before there is a window: keep it until then.
    TForm1* receiver = nullptr;
    QStringList early;
    QObject::connect(&instance, &MainInstance::handOverReceived, [&receiver, &early](const QString& text) {
        if (receiver)
            receiver->receiveHandOver(text);
        else
            early << text;
    });

    const std::string workDir = QCoreApplication::applicationDirPath().toStdString();
    const std::string iniPath = settingsFilePath(options.iniPath, workDir);
    // A first start gets the example machine instead of a machine of zeros.
    std::optional<std::string> startNote;
    std::vector<std::string> startProblems;
    try {
        startNote = startFromExampleSettings(iniPath);
    } catch (const std::exception& error) {
        startProblems.push_back(std::string(error.what()) + "\nTarvelo startet ohne Maschineneinstellungen.");
    }
    MachineSettings settings;
    RealClock clock;
    OpenedPort opened = openStartPort(iniPath, *port, settings, clock, &startProblems);

    QtFileChooser chooser;
    const std::string scriptFile =
        options.parameters.isEmpty() ? std::string() : fileNameBytes(options.parameters.front()).toStdString();
    // The machine loops run on their own thread, at real-time priority where
    // the system allows it.
    MachineWorker worker(clock, prompter, desktopRealtimeCalls());
    // The windows ask through the worker's prompter too: once the program
    // ends, no box waits for an answer nobody gives.
    ProgramWindows windows(ProgramSeams{settings, *opened.port, clock, worker.prompter(), chooser, iniPath, workDir,
                                        scriptFile, &worker});
    TForm1& window = windows.mainWindow();
    prompter.setParent(&window);
    chooser.setParent(&window);

    if (startNote)
        showStartNote(window, *startNote, iniPath);

    std::optional<QSocketNotifier> terminationNotifier;
    if (emergency::terminationNotifyFd() >= 0) {
        terminationNotifier.emplace(emergency::terminationNotifyFd(), QSocketNotifier::Read);
        // A request that came while the window was being made waits in the
        // pipe and is seen as soon as the event loop runs.
        endOnTerminationRequest(*terminationNotifier, window, worker);
    }
    // The figures of a calibration's poll gaps, where the user sees them
    // without a box.
    QObject::connect(&windows.settingsWindow(), &TFormEinstellungen::statusReported, &window,
                     [&window](const QString& text) { window.statusBar()->showMessage(text, 20'000); });
    QObject::connect(&window.job(), &JobControls::statusReported, &window,
                     [&window](const QString& text) { window.statusBar()->showMessage(text, 20'000); });

    window.show();
    receiver = &window;
    for (const QString& text : early)
        window.receiveHandOver(text);
    const std::string warning = startWarning(opened.warning, startProblems);
    if (!warning.empty())
        prompter.warn("Tarvelo", warning);
    const int status = app.exec();
    // The windows go before the machine thread: from here on nothing a loop
    // still asks waits for them.
    worker.shutdown();
    return status;
}

} // namespace
} // namespace tarvelo

int main(int argc, char* argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("Tarvelo"));
    QCoreApplication::setApplicationVersion(QString::fromStdString(tarvelo::MainState{}.Ver));
    // The command line is checked before QApplication, which needs a display.
    const tarvelo::CommandLine commandLine =
        tarvelo::parseCommandLine(tarvelo::commandLineArguments(argc, argv));
    if (commandLine.exitStatus)
        return *commandLine.exitStatus;
    // Takes Qt's own options (-platform, -style) out of argc and argv. An
    // exception that escapes a handler is reported instead of ending the program.
    tarvelo::GuardedApplication app(argc, argv);
    // Qt's own texts (file dialogs, edit menus) in German like the rest of the
    // program, when Debian's Qt translations are installed.
    QTranslator qtGerman;
    if (qtGerman.load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtGerman);
    // Every window and message box carries the program's icon, also those
    // shown before the main window exists.
    tarvelo::ensureUiResources();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/programm.svg")));
    // A crash writes the stop to the open port; a request to end takes the
    // abort path (endOnTerminationRequest).
    tarvelo::emergency::installCrashStop();
    tarvelo::emergency::installTerminationRequest();
    const int status = tarvelo::run(app, commandLine.options);
    // Every port is closed now: a signal that asked to end ends the process as it would have.
    tarvelo::emergency::reraiseTermination();
    return status;
}
