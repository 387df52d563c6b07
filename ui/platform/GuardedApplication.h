#pragma once
// The application object of the program. Qt must not see an exception leave an
// event handler (that ends the program and loses the unsaved script); this one
// catches it where Qt hands the event over and tells the user instead.
#include <QApplication>

#include <functional>
#include <string>

namespace tarvelo {

// Runs deliver and returns its result; an exception it throws is given to
// report as a German message (out of memory in the program's words) and false
// is returned. The one place where escaped exceptions are turned into messages.
bool deliverGuarded(const std::function<bool()>& deliver,
                    const std::function<void(const std::string&)>& report);

class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace tarvelo
