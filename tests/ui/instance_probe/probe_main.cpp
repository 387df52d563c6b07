// Stand-in for a Tarvelo start, for the two-process hand-over tests.
//   probe listen NAME OUTFILE        listen under NAME, append every received
//                                    text as a line to OUTFILE, end on "quit"
//   probe send NAME ARGS...          hand the joined ARGS to the running one
//   probe start NAME OUTFILE ARGS... what the program does: hand over, or else
//                                    listen as "listen" does
// Exit status: 0 handed over or listened until "quit", 2 listening failed,
// 3 no instance took the text, 64 usage.
#include "ui/platform/SingleInstance.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cstdio>

namespace {

constexpr int kHandOverTimeoutMs = 15000;

int listenAndRecord(tarvelo::MainInstance& instance, const QString& outFile)
{
    QObject::connect(&instance, &tarvelo::MainInstance::handOverReceived,
                     [outFile](const QString& text) {
                         QFile file(outFile);
                         if (file.open(QIODevice::Append | QIODevice::Text)) {
                             file.write(tarvelo::fileNameBytes(text) + '\n');
                             file.close();
                         }
                         if (text == QLatin1String("quit"))
                             QCoreApplication::quit();
                     });
    if (!instance.listen())
        return 2;
    std::printf("LISTENING\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = tarvelo::commandLineArguments(argc, argv);
    if (args.size() < 3)
        return 64;
    const QString& mode = args[1];
    tarvelo::MainInstance instance(args[2]);

    if (mode == QLatin1String("listen") && args.size() == 4)
        return listenAndRecord(instance, args[3]);
    if (mode == QLatin1String("send")) {
        const QString text = tarvelo::joinParameters(args.mid(3));
        return instance.handOverToRunningInstance(text, kHandOverTimeoutMs) ? 0 : 3;
    }
    if (mode == QLatin1String("start") && args.size() >= 4) {
        const QString text = tarvelo::joinParameters(args.mid(4));
        if (instance.handOverToRunningInstance(text, kHandOverTimeoutMs))
            return 0;
        return listenAndRecord(instance, args[3]);
    }
    return 64;
}
