/*
 * Turns exceptions that escape event delivery into a German error box, leaving the program
 * running.
 */
#include "ui/platform/GuardedApplication.h"

#include "core/expansion.h"

#include <QMessageBox>

#include <exception>
#include <new>

namespace tarvelo {

bool deliverGuarded(const std::function<bool()>& deliver,
                    const std::function<void(const std::string&)>& report)
{
    std::string message;
    try {
        return deliver();
    } catch (const std::bad_alloc&) {
        message = kOutOfMemoryMessage;
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
        message = "Unbekannter Fehler.";
    }
    // report runs outside the try block, so an exception from report itself is not caught here.
    report("Die Aktion wurde wegen eines Fehlers abgebrochen: " + message +
           "\n\nTarvelo bleibt ge\xC3\xB6" "ffnet, das Programm ist unver\xC3\xA4ndert. Bitte das "
           "Programm speichern.");
    // False reports the event as not handled.
    return false;
}

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    // Every event passes through deliverGuarded. The active window serves as the box's parent.
    return deliverGuarded([&] { return QApplication::notify(receiver, event); },
                          [](const std::string& text) {
                              QMessageBox::critical(activeWindow(), QStringLiteral("Tarvelo!"),
                                                    QString::fromStdString(text));
                          });
}

} // namespace tarvelo
