// The texts the machine loops show, written out as the user reads them. The
// other tests compare with the constants; here each constant is held against
// its literal text once, so that a typo or a line end written "\r\n" instead of
// "\n\r" fails.
#include <gtest/gtest.h>

#include <string>

#include "machine/axis_move.h"
#include "machine/calibration.h"
#include "machine/job.h"
#include "machine/motor_test.h"

namespace tarvelo {
namespace {

// Each case holds one message constant against its wording spelled out in full, so every character
// counts, umlauts, quotes and the order of the line-end pair included, and a failing case is
// reported under its name.
TEST(MachineMessages, ReadWordForWord)
{
    // The name only labels a failure, the constant is the value the program shows, and the text is
    // what the user must read word for word.
    const struct {
        const char* name;
        const char* constant;
        const char* text;
    } cases[] = {
        {"signal too long", kSignalTimeoutMessage,
         "Sensorsignal liegt zu lange an! Aus Sicherheitsgründen wird der Fräsvorgang abgebrochen.\n\r"
         "Eventuell Maximale Sensorpause erhöhen, oder Fehler in der Steuerung!"},
        {"pause too long", kPauseTimeoutMessage,
         "Pause zwischen Sensorsignal zu lange! Aus Sicherheitsgründen wird der Fräsvorgang "
         "abgebrochen.\n\r"
         "Eventuell Maximale Sensorpause erhöhen, oder Fehler in der Steuerung!"},
        {"user abort", kUserAbortMessage, "Benutzerabbruch!"},
        {"re-centring question", kRecentringQuestion,
         "Mindestens ein Sensor liefert ein Signal, soll dies jetzt automatisch korrigiert werden?"},
        {"re-centring failed", kRecentringFailedMessage,
         "Autojustierung ist Fehlgeschlagen, bitte Wert für \"Sensor Neutral\" überprüfen!"},
        {"re-centring found", kRecentringFoundMessage, "Neutralposition erfolgreich gefunden."},
        {"re-centring go on", kRecentringGoOnQuestion,
         "Justierung war erfolgreich\n\r\n\rSoll der Fräsvorgang jetzt gestartet werden?"},
        {"unplug", kUnplugRequest,
         "Um ein Fehllesen zu vermeiden, bitte jetzt die Fräsmaschinensteuerung vom LPT-Port trennen "
         "und dann OK drücken!"},
        {"replug", kReplugRequest,
         "Der Wert wurde ermittelt, bitte die Steuerung wieder mit LPT-Port verbinden."},
        {"neutral first", kNeutralFirst, "Bitte zuerst \"Sensor Neutral\" angeben!"},
        {"no correction", kNoCorrectionNeeded,
         "Aktuell gelesener Sensorwert entspricht \"Sensor Neutral\".\n\r\n\rKeine Korrektur nötig."},
        {"no sensor signal", kNoSensorSignal,
         "Während der Messung hat sich der gelesene Wert nie geändert: der Sensor hat nicht "
         "geschaltet.\nBitte prüfen, ob der Motor läuft, ob der Sensor angeschlossen ist und ob "
         "die Portadresse stimmt, und die Messung wiederholen."},
        {"no second value", MotorTest::kNoSecondValue,
         "Es wurde nur ein Eingangswert gelesen: der Sensor hat während der Messung nicht "
         "geschaltet.\nBitte Motor, Sensor und Portadresse prüfen und die Messung wiederholen."},
        {"run from a line gone", kRunFromLineMissing,
         "Die markierte Zeile gibt es im Script nicht mehr. Bitte die Zeile erneut markieren und noch "
         "einmal starten."},
    };
    // Wrapping the constant in std::string makes EXPECT_EQ compare the characters; two bare char
    // pointers would be compared by address and would only match if both pointed to the same
    // storage.
    for (const auto& c : cases)
        EXPECT_EQ(std::string(c.constant), c.text) << c.name;
}

} // namespace
} // namespace tarvelo
