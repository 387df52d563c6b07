/*
 * Drives one test motor and reads one sensor through the bench's own register pair, TestPort for
 * the output byte and TestStatusPort for the status byte, keeping every lamp, caption and display
 * in the inherited fields. The lamps act as interlocks between handlers: Shape1 red marks a motor
 * started by "ON", yellow a jog, Shape3 red a cycle test and Shape4 red an input test. The input
 * test, the cycle test and the measurement loop inside their handler and pump events, so the stop
 * handlers and field edits reach them through InputStop, SpeedButton8 and the field texts between
 * reads. Port work runs inside guarded, which turns a std::exception into an error prompt.
 */
#include "machine/motor_test.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <memory>

#include "core/numbers.h"
#include "machine/motor_guard.h"
#include "machine/port_addresses.h"

namespace tarvelo {

namespace {
constexpr const char* kTarvelo = "Tarvelo";
constexpr int kReverseGapMs = 150;
constexpr int kCyclePauseMs = 250;
constexpr int kReverseKickMs = 10;
constexpr int kMeasureReadings = 200;
constexpr int kMeasureWaitMs = 5;
} // namespace

MotorTest::MotorTest(MachineContext& machine) : machine_(machine) {}

int MotorTest::value(const std::string& text) const
{
    // Converted at every call, so an edit to a field during a running loop takes effect at the
    // next read.
    return static_cast<int>(parseInteger(text));
}

int MotorTest::reading()
{
    // Only the low byte of the status register counts, so comparisons with Edit5 and Edit6 see 0
    // to 255.
    return machine_.port.read(TestStatusPort) & 0xFF;
}

void MotorTest::write(int v)
{
    machine_.port.write(TestPort, v);
}

// Runs body; a conversion or port error (or any other) ends it, after the
// guards inside body have switched their motor off, with a message.
template <typename F> void MotorTest::guarded(F&& body)
{
    // Only errors derived from std::exception are reported; anything else propagates to the
    // caller.
    try {
        body();
    } catch (const std::exception& e) {
        machine_.prompter.ask(kTarvelo, e.what(), PromptIcon::Error, PromptButtons::Ok);
    }
}

void MotorTest::FormShow(const std::string& portAddress, const std::string& sensorNull)
{
    EditPort = portAddress;
    Edit6 = sensorNull;
    // Bumped so the window copies the new EditPort and Edit6 texts into its fields; the call below
    // then derives both addresses from the port text.
    ++textsSet;
    EditPortChange(EditPort);
}

void MotorTest::EditPortChange(const std::string& text)
{
    EditPort = text;
    const std::optional<int> address = parsePortAddress(text);
    if (!address) {
        machine_.prompter.warn(kTarvelo, "Ungültige Portadresse");
        return; // the previous addresses stay in use
    }
    TestPort = *address;
    // The status register is always the next address: 53248 gives 53249.
    TestStatusPort = TestPort + 1;
}

void MotorTest::setMotorSync(bool ticked)
{
    // No-op when unchanged, so 0 is written only on a real toggle.
    if (ticked == motorSync)
        return;
    motorSync = ticked;
    guarded([&] { write(0); });
}

void MotorTest::SpeedButton1Click()
{
    // Sync is cleared (writing 0) before the motor runs and remembered, so switching OFF restores
    // it.
    if (motorSync) {
        SyncRemembered = true;
        setMotorSync(false);
    }
    // The pause is taken on both ON and OFF, before the cycle-test check below.
    machine_.clock.sleepMs(kReverseGapMs);
    motorSyncEnabled = false;
    if (Shape3 == Lamp::Red)
        return;
    guarded([&] {
        if (SpeedButton1 == "ON") {
            // Converted before any state changes, so a bad text leaves lamp and caption as they
            // were.
            const int plus = value(Edit3);
            Shape1 = Lamp::Red;
            SpeedButton1 = "OFF";
            write(plus);
            return;
        }
        // Switching off: 0, a pause, then the direction caption returns to "+" so the next ON
        // starts in the plus direction.
        Shape1 = Lamp::Silver;
        SpeedButton1 = "ON";
        write(0);
        machine_.clock.sleepMs(kReverseGapMs);
        SpeedButton2 = "+";
        if (SyncRemembered)
            setMotorSync(true);
        SyncRemembered = false;
        motorSyncEnabled = true;
    });
}

void MotorTest::SpeedButton2Click()
{
    // Only while a motor runs, from ON or a jog.
    if (Shape1 == Lamp::Silver)
        return;
    guarded([&] {
        // The plus value is converted first, so a bad text aborts before any write.
        const int plus = value(Edit3);
        if (SpeedButton2 == "+") {
            // To minus: stop, pause, then a kick; with plus 16 and minus 2 the kick is (2 - 16) &
            // 0xFF = 242 for 10 ms, then 2.
            const int minus = value(Edit4);
            write(0);
            machine_.clock.sleepMs(kReverseGapMs);
            SpeedButton2 = "-";
            // M minus P modulo 256 for a moment, then M.
            write((minus - plus) & 0xFF);
            machine_.clock.sleepMs(kReverseKickMs);
            write(minus);
        } else {
            // Back to plus: stop, pause, then the plus value without a kick.
            write(0);
            machine_.clock.sleepMs(kReverseGapMs);
            SpeedButton2 = "+";
            write(plus);
        }
    });
}

void MotorTest::adjustDown(bool left)
{
    // A jog is refused during a cycle test or while ON runs the motor.
    if (Shape3 == Lamp::Red || Shape1 == Lamp::Red)
        return;
    guarded([&] {
        // Left jogs with the plus value, right with the minus value; yellow marks the jog until
        // adjustUp.
        const int v = value(left ? Edit3 : Edit4);
        Shape1 = Lamp::Yellow;
        write(v);
    });
}

void MotorTest::adjustUp()
{
    if (Shape3 == Lamp::Red || Shape1 == Lamp::Red)
        return;
    // The lamp turns silver before the write, so it does so even when the write fails.
    Shape1 = Lamp::Silver;
    guarded([&] { write(0); });
}

void MotorTest::SpeedButton11MouseDown()
{
    guarded([&] { StaticText15.text = std::to_string(reading()); });
}

void MotorTest::SpeedButton3Click()
{
    // setMotorSync writes 0 here only when sync was ticked.
    if (Shape1 == Lamp::Red)
        setMotorSync(false);
    // Refused during a cycle test or while the input test already runs.
    if (Shape3 == Lamp::Red || Shape4 == Lamp::Red)
        return;
    InputStop = false;
    StaticText1.colour = BenchColour::Lime;
    Shape4 = Lamp::Red;
    SpeedButton3 = BenchColour::Grey;
    SpeedButton4 = BenchColour::Black;
    motorSyncEnabled = false;
    bool failed = false;
    guarded([&] {
        // Marks the failure and stops a synced motor, ignoring a second error, then rethrows so
        // guarded can report it.
        try {
            inputTest();
        } catch (...) {
            failed = true;
            if (motorSync) {
                try { write(0); } catch (...) {}
            }
            throw;
        }
    });
    // After an error the displays and buttons are reset as "Stop" would reset them.
    if (failed)
        SpeedButton4Click();
}

void MotorTest::inputTest()
{
    bool havePrevious = false;
    int previous = 0;
    // Ends only when SpeedButton4Click or FormClose sets InputStop, which they can do through the
    // event pump below.
    while (!InputStop) {
        // With sync ticked the plus value is rewritten every round, so the motor runs throughout
        // the test.
        if (motorSync)
            write(value(Edit3));
        // Each reading() is a fresh port read, so values within one round can differ.
        StaticText1.text = std::to_string(reading());
        if (createList)
            ListBox1.push_back(std::to_string(reading()));
        if (reading() == value(Edit5))
            StaticText8.colour = BenchColour::Red;
        if (reading() == value(Edit6))
            StaticText8.colour = BenchColour::Lime;
        // Counted against the fixed 127, not against the neutral value.
        if (havePrevious && previous == 127 && reading() == value(Edit5))
            StaticText8.text = std::to_string(value(StaticText8.text) + 1);
        // A fresh read again, not the value compared above.
        previous = reading();
        havePrevious = true;
        machine_.events.processEvents();
        machine_.clock.sleepMs(1);
    }
    if (motorSync)
        write(0);
    // Reset so the next Start is not ended at once.
    InputStop = false;
}

void MotorTest::SpeedButton4Click()
{
    // Only flags and displays change here; a running inputTest sees InputStop at its next round.
    StaticText1 = {"", BenchColour::Silver};
    Shape4 = Lamp::Silver;
    StaticText8.colour = BenchColour::Silver;
    SpeedButton3 = BenchColour::Black;
    SpeedButton4 = BenchColour::Grey;
    motorSyncEnabled = true;
    InputStop = true;
}

void MotorTest::SpeedButton5Click()
{
    // Refused while any test or a started motor is active.
    if (Shape3 == Lamp::Red || Shape1 == Lamp::Red || Shape4 == Lamp::Red)
        return;
    Shape3 = Lamp::Red;
    StaticText2.colour = BenchColour::Lime;
    StaticText5.colour = BenchColour::Lime;
    SpeedButton8 = BenchColour::Red;
    SpeedButton5 = "BUSY";
    bool failed = false;
    guarded([&] {
        try {
            cycleTest();
        } catch (...) {
            failed = true;
            throw;
        }
    });
    // On success cycleTest already reset Shape3; after an error the stop handler resets the
    // displays.
    if (failed && Shape3 == Lamp::Red)
        SpeedButton8Click();
}

// One half-cycle: start the motor (a short M minus P first for the minus
// half), count sensor pulses until ClockCount equals the clocks field. The
// guard writes 0 on every way out; ended is set when "Stop" was seen.
void MotorTest::runHalfCycle(int start, int prefix, bool& ended)
{
    ClockCount = 0;
    std::unique_ptr<MotorGuard> motor;
    // A non-negative prefix marks the minus half: the guard starts with the prefix, and 10 ms
    // later the direction value is written directly; cycleTest passes -1 for the plus half.
    if (prefix >= 0) {
        motor = std::make_unique<MotorGuard>(machine_.port, TestPort, prefix, 0);
        machine_.clock.sleepMs(kReverseKickMs);
        write(start);
    } else {
        motor = std::make_unique<MotorGuard>(machine_.port, TestPort, start, 0);
    }
    // Pumps events first, so a "Stop" click can turn SpeedButton8 grey before the check.
    const auto stopped = [&] {
        machine_.events.processEvents();
        return SpeedButton8 == BenchColour::Grey;
    };
    // Edit1 is re-read at each round and must be met exactly; with 0 clocks no pulse is waited
    // for.
    while (ClockCount != value(Edit1)) {
        if (stopped()) {
            ended = true;
            return;
        }
        // A pulse counts on the actuated value, then the loop waits for neutral, so one actuation
        // counts once.
        if (reading() == value(Edit5)) {
            ++ClockCount;
            StaticText2 = {std::to_string(ClockCount), BenchColour::Red};
            machine_.events.processEvents();
            while (reading() != value(Edit6)) {
                if (stopped()) {
                    ended = true;
                    return;
                }
                machine_.events.idle();
            }
            StaticText2.colour = BenchColour::Lime;
            machine_.events.processEvents();
        }
        machine_.clock.sleepMs(1);
    }
    motor->stop();
}

void MotorTest::cycleTest()
{
    // Read once, so the number of cycles is fixed when the test starts.
    const int cycles = value(Edit2);
    for (int i = 1; i <= cycles; ++i) {
        // Shows the cycles completed before this one.
        StaticText5.text = std::to_string(i - 1);
        bool ended = false;
        runHalfCycle(value(Edit3), -1, ended);
        if (ended)
            return;
        machine_.clock.sleepMs(kCyclePauseMs);
        // With onlyOneWay the minus half is skipped.
        if (onlyOneWay)
            continue;
        // Re-read so field edits between halves take effect.
        const int plus = value(Edit3);
        const int minus = value(Edit4);
        runHalfCycle(minus, (minus - plus) & 0xFF, ended);
        if (ended)
            return;
        machine_.clock.sleepMs(kCyclePauseMs);
    }
    ClockCount = 0;
    Shape3 = Lamp::Silver;
    SpeedButton5 = "RUN";
    StaticText2.colour = BenchColour::Silver;
    // max shows 0 for a negative count, which runs no cycle.
    StaticText5 = {std::to_string(std::max(cycles, 0)), BenchColour::Silver};
    SpeedButton8 = BenchColour::Grey;
}

void MotorTest::SpeedButton8Click()
{
    // Grey is the stop request that runHalfCycle polls.
    SpeedButton8 = BenchColour::Grey;
    guarded([&] { write(0); });
    ClockCount = 0;
    Shape3 = Lamp::Silver;
    SpeedButton5 = "RUN";
    StaticText2.colour = BenchColour::Silver;
    StaticText5.colour = BenchColour::Silver;
}

void MotorTest::Button1Click()
{
    guarded([&] { measure(); });
}

void MotorTest::measure()
{
    StaticText18 = {"", BenchColour::Lime};
    StaticText19 = {"", BenchColour::Lime};
    const int plus = value(Edit3);
    // Taken before the motor starts, so the first group holds the value seen at rest.
    std::vector<std::string> first{std::to_string(reading())};
    std::vector<std::string> second;
    MotorGuard motor(machine_.port, TestPort, plus, 0);
    // 200 readings 5 ms apart, about one second of running.
    for (int i = 0; i < kMeasureReadings; ++i) {
        machine_.clock.sleepMs(kMeasureWaitMs);
        machine_.events.processEvents();
        std::string r = std::to_string(reading());
        (r == first.front() ? first : second).push_back(std::move(r));
    }
    motor.stop();
    // Every reading matched the first, so no second value exists.
    if (second.empty()) {
        machine_.prompter.ask(kTarvelo, kNoSecondValue, PromptIcon::Error, PromptButtons::Ok);
        return;
    }
    // The rarer group becomes "Sens (1)", the commoner "Neutral (0)"; with 150 and 51 readings the
    // second group's value is taken as actuated, and a tie also gives Sens to the second.
    const bool firstRarer = first.size() < second.size();
    StaticText18 = {firstRarer ? first.front() : second.front(), BenchColour::Silver};
    StaticText19 = {firstRarer ? second.front() : first.front(), BenchColour::Silver};
}

void MotorTest::Button2Click()
{
    // Copies the measured values into the sensor fields; textsSet tells the window to show them.
    Edit5 = StaticText18.text;
    Edit6 = StaticText19.text;
    ++textsSet;
}

void MotorTest::SpeedButton9Click()
{
    ListBox1.clear();
    // listClears tells each view to drop its copy of the list.
    ++listClears;
    StaticText8.text = "0";
}

void copyForDisplay(const MotorTestFields& fields, const std::vector<std::string>& readings, MotorTestView& view)
{
    // The view's list is rebuilt after a clear or when it holds more entries than the readings.
    if (view.listClears != fields.listClears || view.ListBox1.size() > readings.size())
        view.ListBox1.clear();
    // Assigns only the base part, so the view's list survives.
    static_cast<MotorTestFields&>(view) = fields;
    // Appends only the tail: a view holding 10 of 13 readings gets the last 3.
    view.ListBox1.insert(view.ListBox1.end(), readings.begin() + static_cast<std::ptrdiff_t>(view.ListBox1.size()),
                         readings.end());
}

std::string readingsText(const std::vector<std::string>& readings)
{
    // An empty list gives an empty string.
    std::string text;
    for (const std::string& entry : readings)
        text += entry + "\r\n";
    return text;
}

void MotorTest::FormClose()
{
    // Any way of closing ends the input test as "Schließen" does.
    if (Shape4 == Lamp::Red)
        SpeedButton4Click();
    // Set even without a running test; the next Start resets it.
    InputStop = true;
    if (Shape3 == Lamp::Red)
        SpeedButton8Click();
    if (Shape1 != Lamp::Silver) {
        // A motor left on by "ON" or a jog is switched off with the window.
        try { write(0); } catch (...) {}
        // A failed write is ignored and the lamp is reset regardless.
        Shape1 = Lamp::Silver;
        SpeedButton1 = "ON";
        SpeedButton2 = "+";
        // Sync is restored through the field directly, without the write that setMotorSync would
        // make.
        if (SyncRemembered)
            motorSync = true;
        SyncRemembered = false;
        motorSyncEnabled = true;
    }
}

} // namespace tarvelo
