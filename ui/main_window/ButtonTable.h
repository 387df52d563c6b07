#pragma once
// The four rows of command buttons that the main window and the floating
// toolbar both carry, with their hints, captions, pictures and places.
#include <array>
#include <cstddef>

namespace tarvelo {

struct CommandButtonInfo {
    const char* name;    // objectName, shared by the main window's and the toolbar's copy
    const char* hint;    // tool tip
    const char* caption; // empty: picture only
    const char* icon;    // picture in :/icons/NAME.svg
    std::size_t row;     // 1..4
    int x;               // left edge, relative to the left edge of the button area
    int width;
    int height;
};

inline constexpr int kCommandButtonCount = 22;

// Top of each row relative to the top of the button area.
inline constexpr std::array<int, 4> kRowOffsets = {2, 34, 66, 99};

// Zoom bar of row 4.
inline constexpr int kZoomBarX = 0;
inline constexpr int kZoomBarWidth = 205;
inline constexpr int kZoomBarHeight = 25;

// Width taken by the rows: from the left edge of the area to the right edge of
// the rightmost button.
inline constexpr int kButtonAreaWidth = 310;

inline constexpr std::array<CommandButtonInfo, kCommandButtonCount> kCommandButtons = {{
    {"ColorButton2", "Fräser Positionieren", "", "positionieren", 1, 0, 30, 30},
    {"ColorButton3", "Z-Verstellung", "", "zverstellung", 1, 32, 30, 30},
    {"ColorButton12", "X und Y Verstellung", "", "linie", 1, 64, 30, 30},
    {"ColorButton15", "Text (Normschrift)", "", "text", 1, 96, 30, 30},
    {"ColorButton13", "Nullpunkt verschieben", "", "nullpunkt", 1, 128, 30, 30},
    {"ColorButton5", "Vermerk setzen", "", "vermerk", 1, 160, 30, 30},
    {"FraesBtn", "Fräsvorgang starten", "    Fräsen    ", "fraesen", 1, 194, 97, 30},
    {"ColorButton14", "Kreis und Kreisbogen im Uhrzeigersinn", "", "kreis_rechts", 2, 0, 30, 30},
    {"ColorButton11", "Kreis und Kreisbogen entgegen Uhrzeigersinn", "", "kreis_links", 2, 32, 30, 30},
    {"ColorButton8", "Programmschleife", "", "schleife", 2, 64, 30, 30},
    {"ColorButton9", "Programm-Pause", "", "pause", 2, 96, 30, 30},
    {"ColorButton1", "Reframe", "", "reframe", 2, 128, 30, 30},
    {"ColorButton4", "Werkstückabmaße festlegen", "", "werkstueck", 2, 160, 30, 30},
    {"ButtonAbbruch", "Fräsvorgang abbrechen", " Abbrechen", "abbrechen", 2, 194, 97, 30},
    {"ColorButton16", "Spindel An/Aus", "", "spindel", 3, 0, 30, 30},
    {"ColorButton17", "Kühlung An/Aus", "", "kuehlung", 3, 32, 30, 30},
    // Holds a running job and lets it go on; left of "Mauell", under the
    // abort button's row, where the rows have room for a captioned button.
    {"ButtonPause", "Fräsvorgang anhalten oder fortsetzen", "Pause", "anhalten", 3, 96, 96, 30},
    {"ColorButton10", "Manuelle Steuerung", "    Mauell     ", "manuell", 3, 194, 97, 30},
    {"ButtonOeffnen", "Datei öffnen", "", "oeffnen", 4, 207, 25, 25},
    {"ButtonNeu", "Neue Datei", "", "neu", 4, 233, 25, 25},
    {"SaveButton", "Datei speichern", "", "speichern", 4, 259, 25, 25},
    {"ColorButton6", "Einstellungen", "", "einstellungen", 4, 285, 25, 25},
}};

} // namespace tarvelo
