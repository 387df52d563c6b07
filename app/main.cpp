// Start of the program: our own options, the hand-over to a running Tarvelo,
// the machine port and the main window.
#include "core/machine_settings.h"
#include "machine/clock.h"
#include "ui/GuardedApplication.h"
#include "ui/InstanceGuard.h"
#include "ui/MainInstance.h"
#include "ui/CommandButtons.h"
#include "ui/FileDialogs.h"
#include "ui/MainState.h"
#include "ui/MessageBoxPrompter.h"
#include "machine/start_port.h"
#include "ui/MachineWorker.h"
#include "ui/ProgramWindows.h"
#include "ui/Unit1.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <optional>
#include <string>
#include <vector>

namespace tarvelo {
namespace {

struct Options {
    std::string iniPath;                // --ini, empty for the usual place (bytes)
    std::optional<std::string> port;    // --port
    QStringList parameters;             // everything else; the first names a script
};

// --help and --version print their text without touching the window system,
// so they work without a display.
bool asksForTextOnly(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "-?" || arg == "--help" || arg == "--help-all" || arg == "-v" ||
            arg == "--version")
            return true;
    }
    return false;
}

// arguments: the command line as commandLineArguments gives it, so that file
// names keep their bytes.
Options parseOptions(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Tarvelo schreibt, zeigt und fräst Programme für eine kleine "
                       "Drei-Achsen-Fräse am Parallelport."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption ini(QStringLiteral("ini"),
                                 QStringLiteral("Einstellungsdatei PFAD statt tarvelo.ini verwenden."),
                                 QStringLiteral("PFAD"));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Anschluss der Maschine: sim, ppdev[:GERÄT] oder io."),
                                  QStringLiteral("ANSCHLUSS"));
    parser.addOption(ini);
    parser.addOption(port);
    parser.addPositionalArgument(QStringLiteral("datei"), QStringLiteral("CNC-Script, das geöffnet wird."),
                                 QStringLiteral("[datei.cnc]"));
    parser.process(arguments); // --help, --version and unknown options end the program here

    Options options;
    options.iniPath = fileNameBytes(parser.value(ini)).toStdString();
    if (parser.isSet(port))
        options.port = parser.value(port).toStdString();
    options.parameters = parser.positionalArguments();
    return options;
}

std::string startWarning(const std::string& portWarning, const std::vector<std::string>& simulatorProblems)
{
    std::string text = portWarning;
    for (const std::string& problem : simulatorProblems)
        text += (text.empty() ? "" : "\n") + problem;
    return text;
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
    MachineSettings settings;
    RealClock clock;
    std::vector<std::string> simulatorProblems;
    OpenedPort opened = openStartPort(iniPath, *port, settings, clock, &simulatorProblems);

    QtFileChooser chooser;
    const std::string scriptFile =
        options.parameters.isEmpty() ? std::string() : fileNameBytes(options.parameters.front()).toStdString();
    // The machine loops run on their own thread, at real-time priority where
    // the system allows it.
    MachineWorker worker(clock, prompter, desktopRealtimeCalls());
    ProgramWindows windows(
        ProgramSeams{settings, *opened.port, clock, prompter, chooser, iniPath, workDir, scriptFile, &worker});
    TForm1& window = windows.mainWindow();
    prompter.setParent(&window);
    chooser.setParent(&window);

    window.show();
    receiver = &window;
    for (const QString& text : early)
        window.receiveHandOver(text);
    const std::string warning = startWarning(opened.warning, simulatorProblems);
    if (!warning.empty())
        prompter.warn("Tarvelo", warning);
    return app.exec();
}

} // namespace
} // namespace tarvelo

int main(int argc, char* argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("Tarvelo"));
    QCoreApplication::setApplicationVersion(QString::fromStdString(tarvelo::MainState{}.Ver));
    if (tarvelo::asksForTextOnly(argc, argv)) {
        QCoreApplication plain(argc, argv);
        tarvelo::parseOptions(tarvelo::commandLineArguments(argc, argv)); // prints the text and ends
        return 0;
    }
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
    return tarvelo::run(app, tarvelo::parseOptions(tarvelo::commandLineArguments(argc, argv)));
}
