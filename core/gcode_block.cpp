/*
 * Turns the words of one G-code line into a Block and refuses the line at the first word or
 * combination it cannot run. readBlock hands each word to BlockReader::word, which files it in its
 * Block slot or, for G and M words, in a modal group. Once every word is read, motion, motionWords
 * and dwell check the words together, in that order: motionWords relies on runs, arcNow and
 * cycleNow that motion sets, and dwell relies on the P word already filed. Every refusal goes
 * through gcode::refuse with the line number given at construction and the text of the offending
 * word.
 */
#include "core/gcode_block.h"

#include "core/gcode_refusal.h"
#include "core/numbers.h"

#include <array>
#include <cmath>
#include <string>

namespace tarvelo::gcode {
namespace {

class BlockReader {
public:
    explicit BlockReader(std::size_t fileLine)
        : fileLine_(fileLine)
    {
    }

    void word(const Word& word);
    // The checks of the words together, once all are read.
    void motion(Motion modal);
    void motionWords(Plane plane);
    void dwell();

    Block block;

private:
    void gWord(const Word& word);
    void mWord(const Word& word);
    // Files word in slot. Each slot starts null, so only a second word of the same letter is
    // refused; the first one stays in place.
    void once(const Word*& slot, const Word& word);
    // A tool, length or repeat number: whole, from least on, at most 10^9.
    void wholeNumber(const Word& word, int least, const char* what) const;
    void inGroup(std::size_t group, const Word& word);
    [[noreturn]] void refuse(const Word& word, const std::string& reason) const
    {
        gcode::refuse(fileLine_, word.text, reason);
    }

    std::size_t fileLine_;
    // Indexed by the group numbers gWord assigns, 0 to 11. A null entry means the line has no word
    // of that group yet.
    std::array<const Word*, 12> groups_{}; // modal groups of G words
    // Set by M3 or M5. It is kept apart from block.stop, so a spindle word and a stop word may
    // share a line.
    const Word* spindleGroup_ = nullptr;
};

void BlockReader::once(const Word*& slot, const Word& word)
{
    if (slot)
        refuse(word, "das Wort " + std::string(1, word.letter) +
                         " steht zweimal in der Zeile. Bitte die Zeile in der Datei pr\xC3\xBC" "fen.");
    slot = &word;
}

void BlockReader::wholeNumber(const Word& word, int least, const char* what) const
{
    // Refuses a value below least, one with a fraction, or one above 10^9. For example, L0, L2.5
    // and T-1 fail, while T0 and H0 pass because their least is 0.
    if (word.value < least || word.value != std::floor(word.value) || word.value > 1e9L)
        refuse(word, std::string(what) + " muss eine ganze Zahl ab " + std::to_string(least) +
                         " sein. Bitte die Zeile in der Datei pr\xC3\xBC" "fen.");
}

void BlockReader::inGroup(std::size_t group, const Word& word)
{
    // Keeps the first word of each group and refuses any later one, naming the first. For example,
    // G17 G18 on one line is refused at G18 and quotes G17.
    if (groups_[group])
        refuse(word, "die Zeile enth\xC3\xA4lt schon " + quoted(groups_[group]->text) +
                         " aus derselben Gruppe. Bitte die Zeile in der Datei pr\xC3\xBC" "fen.");
    groups_[group] = &word;
}

void BlockReader::word(const Word& word)
{
    switch (word.letter) {
    // Line numbers carry no meaning here and are not passed through once, so a line may hold more
    // than one.
    case 'N':
        break;
    case 'X': once(block.x, word); break;
    case 'Y': once(block.y, word); break;
    case 'Z': once(block.z, word); break;
    case 'I': once(block.i, word); break;
    case 'J': once(block.j, word); break;
    case 'R': once(block.r, word); break;
    case 'P': once(block.p, word); break;
    case 'Q': once(block.q, word); break;
    case 'T':
        once(block.t, word);
        wholeNumber(word, 0, "die Werkzeugnummer");
        break;
    // F and S only mark the line; their values are not kept in the block.
    case 'F':
    case 'S':
        block.feedOrSpeed = true;
        break;
    case 'G':
        gWord(word);
        break;
    case 'M':
        mWord(word);
        break;
    case 'K': once(block.k, word); break;
    case 'L':
        once(block.l, word);
        wholeNumber(word, 1, "die Zahl der Wiederholungen L");
        break;
    case 'H':
        once(block.h, word);
        wholeNumber(word, 0, "die Nummer der Werkzeugl\xC3\xA4nge");
        break;
    case 'A': case 'B': case 'C': case 'U': case 'V': case 'W':
        // refuse never returns, so these cases need no break and never reach the default.
        refuse(word, "diese Achse hat die Maschine nicht, sie hat nur X, Y und Z." + std::string(kExportAdvice));
    default:
        refuse(word, unsupported("Dieses Wort"));
    }
}

void BlockReader::gWord(const Word& word)
{
    // G codes are matched in tenths, so decimal codes get their own cases: G1 gives 10, G61.1
    // gives 611 and G91.1 gives 911. A value more than 1e-6 tenths away from a whole tenth, or one
    // of 10^6 tenths or more, becomes -1 and falls to the default refusal.
    const Extended tenths = word.value * 10;
    const long long code = std::fabs(tenths - std::nearbyint(tenths)) < 1e-6L && std::fabs(tenths) < 1e6L
                               ? static_cast<long long>(std::nearbyint(tenths))
                               : -1;
    switch (code) {
    // G80 (800) shares the motion group with G0 to G3 and the cycles; motionOf turns it into
    // Motion::None.
    case 0: case 10: case 20: case 30: case 800:
    case 810: case 820: case 830: case 730: case 850: case 890:
        inGroup(0, word);
        block.motion = &word;
        break;
    case 40:
        inGroup(1, word);
        block.dwell = &word;
        break;
    case 170: inGroup(2, word); block.plane = Plane::XY; break;
    case 180: inGroup(2, word); block.plane = Plane::XZ; break;
    case 190: inGroup(2, word); block.plane = Plane::YZ; break;
    case 200: inGroup(3, word); block.inches = true; break;
    case 210: inGroup(3, word); block.inches = false; break;
    case 900: inGroup(4, word); block.incremental = false; break;
    case 910: inGroup(4, word); block.incremental = true; break;
    case 911: inGroup(10, word); break; // I and J from the start point, as every arc is read
    case 940: inGroup(5, word); break;
    case 400: inGroup(6, word); break;
    // No tool-length table: the user sets Z zero with the tool in place.
    case 430: case 490:
        inGroup(7, word);
        block.toolLength = &word;
        break;
    case 540: inGroup(8, word); break;
    case 610: case 611: inGroup(9, word); break;
    case 640:
        inGroup(9, word);
        block.g64 = &word;
        break;
    // G98 and G99 only set retractToR; a line without either leaves it empty, so the value in
    // force is kept.
    case 980: inGroup(11, word); block.retractToR = false; break;
    case 990: inGroup(11, word); block.retractToR = true; break;
    case 410: case 420: case 411: case 421:
        refuse(word, unsupported("Die Fr\xC3\xA4serradiuskorrektur (G41, G42)"));
    case 431: case 432:
        refuse(word, unsupported("Die Werkzeugl\xC3\xA4ngenkorrektur aus der Datei (G43.1, G43.2)"));
    case 280: case 281: case 300: case 301: case 530:
        refuse(word, unsupported("Das Anfahren fester Maschinenpunkte (G28, G30, G53)") +
                         " Tarvelo kennt nur die Lage, an der der Auftrag beginnt.");
    case 840: case 860: case 870: case 880: case 740: case 760:
        refuse(word, unsupported("Gewinde- und Ausdrehzyklen (G74, G76, G84, G86 bis G88)"));
    case 920: case 921: case 922: case 923: case 100:
        refuse(word, unsupported("Das Verschieben des Nullpunkts (G92, G10)"));
    default:
        refuse(word, unsupported("Diesen G-Befehl"));
    }
}

void BlockReader::mWord(const Word& word)
{
    // M codes must be whole numbers from 0 up to below 10^6. Values such as M3.5 or M-1 become -1
    // and reach the default refusal.
    const long long code =
        word.value == std::floor(word.value) && word.value >= 0 && word.value < 1e6L ? static_cast<long long>(word.value)
                                                                                     : -1;
    switch (code) {
    // The four stop words share one slot, so M0 together with M30 on one line is refused.
    case 0: case 1: case 2: case 30:
        if (block.stop)
            refuse(word, "die Zeile enth\xC3\xA4lt schon " + quoted(block.stop->text) +
                             ". Bitte die Zeile in der Datei pr\xC3\xBC" "fen.");
        block.stop = &word;
        break;
    case 3: case 5:
        if (spindleGroup_)
            refuse(word, "die Zeile enth\xC3\xA4lt schon " + quoted(spindleGroup_->text) +
                             ". Bitte die Zeile in der Datei pr\xC3\xBC" "fen.");
        spindleGroup_ = &word;
        block.spindle = &word;
        break;
    case 4:
        refuse(word, unsupported("Die Spindel links herum (M4)") +
                         " Die Spindel der Maschine l\xC3\xA4uft nur in eine Richtung (M3).");
    case 6:
        once(block.toolChange, word);
        break;
    // M7 and M8 both switch coolant on, and only M8 also sets flood. Repeating M7, M8 or M9 on a
    // line is not refused.
    case 7: block.coolantOn = true; break;
    case 8: block.coolantOn = true; block.flood = true; break;
    case 9: block.coolantOff = true; break;
    default:
        refuse(word, unsupported("Diesen M-Befehl"));
    }
}

// The motion a G word of the motion group selects.
Motion motionOf(const Word& word)
{
    // Called only for a word gWord filed in the motion group, so its tenths are one of that
    // group's codes; after the listed cases only 800 (G80) is left for the default.
    const auto code = static_cast<long long>(std::nearbyint(word.value * 10));
    switch (code) {
    case 0: return Motion::Rapid;
    case 10: return Motion::Feed;
    case 20: return Motion::Clockwise;
    case 30: return Motion::CounterClockwise;
    case 810: return Motion::Drill;
    case 820: return Motion::DrillDwell;
    case 830: return Motion::Peck;
    case 730: return Motion::ChipBreak;
    case 850: return Motion::Bore;
    case 890: return Motion::BoreDwell;
    default: return Motion::None; // G80
    }
}

void BlockReader::motion(Motion modal)
{
    // This check waits until all words are read, because M7 or M8 and M9 may appear in either
    // order.
    if (block.coolantOn && block.coolantOff)
        gcode::refuse(fileLine_, "M9",
                      "die Zeile schaltet die K\xC3\xBChlung zugleich ein und aus. Bitte die Zeile in der "
                      "Datei pr\xC3\xBC" "fen.");
    block.axisWords = block.x || block.y || block.z;
    // Without a motion word the line runs with the modal motion passed in; a motion word on the
    // line replaces it.
    block.runs = modal;
    if (block.motion) {
        block.runs = motionOf(*block.motion);
        // G80 cancels any motion, so a G80 line that also has axis words is refused here with its
        // own message.
        if (block.runs == Motion::None && block.axisWords)
            refuse(block.firstAxis(),
                   "nach G80 f\xC3\xA4hrt eine Achse nur mit G0, G1, G2 oder G3. Bitte die Zeile in "
                   "der Datei pr\xC3\xBC" "fen.");
    }
    if (block.axisWords && block.runs == Motion::None)
        refuse(block.firstAxis(),
               "vor dieser Achsbewegung steht kein Bewegungsbefehl (G0, G1, G2 oder G3). Bitte die "
               "Zeile in der Datei pr\xC3\xBC" "fen.");
    // An arc runs when an arc motion is in force and the line has axes. It also runs when G2 or G3
    // itself stands on the line without axes, as in G2 I5.
    block.arcNow = block.arcMotion() && (block.axisWords || block.motion);
    // A modal cycle repeats only on lines with axis words. A cycle word on a line without them is
    // refused just below.
    block.cycleNow = isCycle(block.runs) && block.axisWords;
    if (block.motion && isCycle(block.runs) && !block.axisWords)
        refuse(*block.motion, "dem Bohrzyklus fehlen seine Bohrung (X, Y) und ihre Tiefe (Z). Bitte die Zeile "
                              "in der Datei pr\xC3\xBC" "fen.");
}

// The centre words of an arc in plane, in the order of its axes.
bool centreWord(Plane plane, char letter)
{
    switch (plane) {
    case Plane::XY: return letter == 'I' || letter == 'J';
    case Plane::XZ: return letter == 'I' || letter == 'K';
    case Plane::YZ: return letter == 'J' || letter == 'K';
    }
    return false;
}

const char* planeName(Plane plane)
{
    return plane == Plane::XY ? "XY-Ebene (G17)" : plane == Plane::XZ ? "XZ-Ebene (G18)" : "YZ-Ebene (G19)";
}

void BlockReader::motionWords(Plane plane)
{
    // Each of I, J and K needs an arc on this very line. A word for the axis across the plane
    // passes only when its value is 0.
    for (const Word* w : {block.i, block.j, block.k}) {
        if (!w)
            continue;
        if (!block.arcNow)
            refuse(*w, std::string(1, w->letter) +
                           " geh\xC3\xB6rt zu einem Bogen (G2, G3). Bitte die Zeile in der Datei pr\xC3\xBC" "fen.");
        // A post may write the third centre word as 0; it changes nothing.
        if (!centreWord(plane, w->letter) && w->value != 0)
            refuse(*w, std::string(1, w->letter) + " geh\xC3\xB6rt nicht zu einem Bogen in der " +
                           planeName(plane) + ". Bitte die Zeile in der Datei pr\xC3\xBC" "fen.");
    }
    // R is either the radius of an arc or the retract level of a drilling cycle; any other line
    // refuses it.
    if (block.r && !block.arcNow && !block.cycleNow)
        refuse(*block.r, "R geh\xC3\xB6rt zu einem Bogen (G2, G3) oder einem Bohrzyklus. Bitte die Zeile in der "
                         "Datei pr\xC3\xBC" "fen.");
    // P and Q belong to a cycle only when the cycle runs on this line. Any line with G64 may also
    // carry P and Q.
    const bool cycleDwell = block.cycleNow && (block.runs == Motion::DrillDwell || block.runs == Motion::BoreDwell);
    const bool cyclePeck = block.cycleNow && (block.runs == Motion::Peck || block.runs == Motion::ChipBreak);
    if (block.p && !block.dwell && !block.g64 && !cycleDwell)
        refuse(*block.p, "P geh\xC3\xB6rt hier nur zur Verweilzeit G4, G82 oder G89. Bitte die Zeile in der "
                         "Datei pr\xC3\xBC" "fen.");
    if (block.q && !block.g64 && !cyclePeck)
        refuse(*block.q, "Q geh\xC3\xB6rt hier nur zur Zustelltiefe von G73 oder G83. Bitte die Zeile in der "
                         "Datei pr\xC3\xBC" "fen.");
    if (block.l && !block.cycleNow)
        refuse(*block.l, "L geh\xC3\xB6rt zu einem Bohrzyklus (G73, G81 bis G89). Bitte die Zeile in der Datei "
                         "pr\xC3\xBC" "fen.");
    // Only a toolLength word with the value exactly 43 admits H, so G49 H1 is refused.
    if (block.h && !(block.toolLength && block.toolLength->value == 43))
        refuse(*block.h, "H geh\xC3\xB6rt zur Werkzeugl\xC3\xA4nge G43. Bitte die Zeile in der Datei pr\xC3\xBC" "fen.");
    // G4 and G64, or G4 and a dwell cycle, would both read the one P word, so they may not share a
    // line. The message names G64 when it is present, otherwise the cycle's motion word.
    if (block.dwell && (block.g64 || cycleDwell))
        refuse(block.g64 ? *block.g64 : *block.motion,
               "G4 und " + (block.g64 ? block.g64->text : block.motion->text) +
                   " teilen sich das Wort P. Bitte die Befehle auf zwei Zeilen schreiben.");
    // Drilling cycles run only in the XY plane, whether the plane comes from this line or from the
    // one in force.
    if (block.cycleNow && plane != Plane::XY)
        refuse(block.motion ? *block.motion : block.firstAxis(),
               unsupported("Bohrzyklen au\xC3\x9F" "erhalb der XY-Ebene") +
                   " Bitte vor dem Zyklus G17 w\xC3\xA4hlen.");
}

void BlockReader::dwell()
{
    // Lines without G4 keep dwellMs at 0.
    if (!block.dwell)
        return;
    if (!block.p)
        refuse(*block.dwell, "der Verweilzeit fehlt ihre Dauer P in Sekunden. Bitte die Zeile in der Datei "
                             "pr\xC3\xBC" "fen.");
    // P is given in seconds. For example, P1.5 gives 1500 ms, and the upper bound of 10^15 ms is
    // 10^12 s.
    const Extended ms = block.p->value * 1000;
    if (ms < 0 || ms > 1e15L)
        refuse(*block.p, "eine Verweilzeit muss zwischen 0 und 10\xC2\xB9\xC2\xB2 Sekunden liegen. Bitte die "
                         "Zeile in der Datei pr\xC3\xBC" "fen.");
    block.dwellMs = roundHalfEvenLD(ms);
}

} // namespace

bool isCycle(Motion motion)
{
    // This relies on the order of the enum: every cycle is declared after CounterClockwise,
    // starting with Drill.
    return motion >= Motion::Drill;
}

PlaneAxes planeAxes(Plane plane)
{
    // For XZ the first axis is Z, the second is X and Y lies across. For YZ the axes are Y, then
    // Z, with X across.
    switch (plane) {
    case Plane::XZ: return {2, 0, 1};
    case Plane::YZ: return {1, 2, 0};
    case Plane::XY: break;
    }
    return {0, 1, 2};
}

Block readBlock(std::size_t fileLine, const std::vector<Word>& words, Motion modal, Plane plane)
{
    BlockReader reader(fileLine);
    for (const Word& word : words)
        reader.word(word);
    reader.motion(modal);
    // A G17, G18 or G19 on this line already governs the arc checks of its own line; otherwise the
    // plane passed in is used.
    reader.motionWords(reader.block.plane.value_or(plane));
    reader.dwell();
    return reader.block;
}

} // namespace tarvelo::gcode
