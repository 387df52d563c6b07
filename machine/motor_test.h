#pragma once
// The motor test bench: one motor and one sensor input, with the bench's own
// port address and values, independent of the machine settings. It holds the
// state of the motor test window (lamps, captions, texts and colours of its
// displays, the list of readings) as plain data; the window shows that state
// and forwards its clicks to the handlers here. All handlers run on one
// thread, the machine thread in the program; the input test, the cycle test
// and the measurement run inside their handler and let events be processed in
// their loops, which is how the stop buttons and the field edits reach them.
// A loop that waits for the sensor without a clock of its own gives the
// processor back through the pump's idle() at every round.
//
// Every value is converted from its field text at each use. A text that is no
// number, or a port error, ends the handler: a motor the handler switched on is
// switched off first (MotorGuard), then the error goes to the prompter with the
// caption "Tarvelo". Closing the window (close()) ends the input and cycle
// tests and switches off a motor left on by "ON".
#include <string>
#include <vector>

#include "machine/machine_context.h"

namespace tarvelo {

enum class Lamp { Silver, Red, Yellow };
// Colours of the bench's small displays and button texts.
enum class BenchColour { Silver, Lime, Red, Grey, Black };

struct BenchDisplay {
    std::string text;
    BenchColour colour = BenchColour::Silver;
};

// What the window shows and the fields it reads, all but the list of readings.
struct MotorTestFields {
    // The fields as typed (window texts at first).
    std::string EditPort = "53248";
    std::string Edit3 = "16";  // "Rechts+": plus direction
    std::string Edit4 = "2";   // "Links -": minus direction
    std::string Edit5 = "248"; // sensor actuated
    std::string Edit6 = "120"; // sensor neutral
    std::string Edit1 = "46";  // clocks per half-cycle
    std::string Edit2 = "1";   // cycles
    bool onlyOneWay = true;    // CheckBox3
    bool createList = false;   // CheckBox1
    bool motorSync = false;    // CheckBox2
    bool motorSyncEnabled = true;
    // Counts the times the bench itself set EditPort, Edit5 and Edit6 (on
    // showing and "Apply"): the window puts those texts into its fields only
    // then, never over what the user is typing.
    int textsSet = 0;
    // Counts "Clear": the list of readings only grows in between.
    int listClears = 0;

    int TestPort = 53248;
    int TestStatusPort = 53249;
    bool InputStop = false;
    bool SyncRemembered = false;
    int ClockCount = 0;

    Lamp Shape1 = Lamp::Silver; // motor test
    Lamp Shape3 = Lamp::Silver; // cycle test
    Lamp Shape4 = Lamp::Silver; // input test
    std::string SpeedButton1 = "ON";
    std::string SpeedButton2 = "+";
    std::string SpeedButton5 = "RUN";
    BenchColour SpeedButton3 = BenchColour::Black; // input "Start"
    BenchColour SpeedButton4 = BenchColour::Grey;  // input "Stop"
    BenchColour SpeedButton8 = BenchColour::Grey;  // cycle "Stop": grey is the stop request
    BenchDisplay StaticText1;                      // live input reading
    BenchDisplay StaticText8{"0", BenchColour::Silver}; // pulse counter
    BenchDisplay StaticText15{"0", BenchColour::Silver};
    BenchDisplay StaticText2;                      // clocks of the half-cycle
    BenchDisplay StaticText5{"0", BenchColour::Silver}; // cycles passed
    BenchDisplay StaticText18{"0", BenchColour::Silver}; // "Sens (1)"
    BenchDisplay StaticText19{"0", BenchColour::Silver}; // "Neutral (0)"
};

// The list of readings as "Save" writes it: CR LF after each entry.
std::string readingsText(const std::vector<std::string>& readings);

// A copy of the bench for the window, kept up to date by copyForDisplay.
struct MotorTestView : MotorTestFields {
    std::vector<std::string> ListBox1;
};

// Brings view up to fields and readings (a bench, or another view). The list
// is appended to, so a copy at every pass of a loop costs only the new readings.
void copyForDisplay(const MotorTestFields& fields, const std::vector<std::string>& readings, MotorTestView& view);

class MotorTest : public MotorTestFields {
public:
    explicit MotorTest(MachineContext& machine);

    std::vector<std::string> ListBox1;

    // Handlers, named after the window's controls.
    void FormShow(const std::string& portAddress, const std::string& sensorNull);
    void EditPortChange(const std::string& text);
    void SpeedButton1Click();          // "ON" / "OFF"
    void SpeedButton2Click();          // "+" / "-"
    void adjustDown(bool left);        // "Adj. L" (plus value) / "Adj. R" (minus value) pressed
    void adjustUp();                   // released, or the press was lost
    void SpeedButton11MouseDown();     // "Get"
    void setMotorSync(bool ticked);    // CheckBox2 ticked or cleared; writes 0 on a change
    void SpeedButton3Click();          // input test "Start"
    void SpeedButton4Click();          // input test "Stop"
    void SpeedButton5Click();          // cycle test "RUN"
    void SpeedButton8Click();          // cycle test "Stop"
    void Button1Click();               // measure the input values
    void Button2Click();               // "Apply"
    void SpeedButton9Click();          // "Clear"
    std::string listText() const { return readingsText(ListBox1); } // "Save"
    void FormClose();                  // closed by any means

    // The error report when the measurement sees only one input value.
    static constexpr const char* kNoSecondValue =
        "Es wurde nur ein Eingangswert gelesen: der Sensor hat während der Messung nicht "
        "geschaltet.\nBitte Motor, Sensor und Portadresse prüfen und die Messung wiederholen.";

private:
    int value(const std::string& text) const; // throws ConversionError
    int reading();
    void write(int value);
    void runHalfCycle(int start, int prefix, bool& ended);
    void cycleTest();
    void inputTest();
    void measure();
    template <typename F> void guarded(F&& body);

    MachineContext& machine_;
};

} // namespace tarvelo
