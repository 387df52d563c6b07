#pragma once
// Lets the user interface handle what is pending while a machine loop runs on
// its thread: the abort button, a key release, a second click on the start
// button. The program passes Qt's event processing; tests pass a lambda that
// presses abort or releases a key at a chosen moment.
#include <functional>
#include <utility>

namespace tarvelo {

class EventPump {
public:
    virtual ~EventPump() = default;
    // Handles the pending events once and returns. May run any handler of the
    // windows, so a loop re-reads every flag it polls after this call.
    virtual void processEvents() = 0;
    // Whether what the pump does depends on the virtual time a loop has
    // reached, like a test that presses abort 20 ms into a pause. A pump that
    // only passes on what comes from outside (a signal to a dry run) says no,
    // and a pause in virtual time then passes in one step.
    virtual bool actsInVirtualTime() const { return true; }
    // True when a command waits that must reach a running motor at once (the
    // abort button, a key release, focus lost, a closing window). The loops
    // look at it at every poll and then process events; it must be cheap (an
    // atomic load: no lock, no allocation). Qt's pump and the tests' lambdas
    // have no such queue and say false, so their loops run as they always did.
    virtual bool stopRequested() const noexcept { return false; }
    // A loop that waits for the user without a clock of its own (the manual
    // jog between two pulses) calls this each round, so it does not spin a
    // real-time thread at full speed. Nothing by default.
    virtual void idle() {}
};

// An event pump made of a function (a lambda in a test, Qt's processEvents in
// the program). An empty function processes nothing.
class FunctionEventPump final : public EventPump {
public:
    FunctionEventPump() = default;
    explicit FunctionEventPump(std::function<void()> process) : process_(std::move(process)) {}
    void set(std::function<void()> process) { process_ = std::move(process); }
    void processEvents() override
    {
        if (process_)
            process_();
    }
    bool actsInVirtualTime() const override { return actsInVirtualTime_; }
    void setActsInVirtualTime(bool acts) { actsInVirtualTime_ = acts; }

private:
    std::function<void()> process_;
    bool actsInVirtualTime_ = true;
};

} // namespace tarvelo
