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
    void motionWords();
    void dwell();

    Block block;

private:
    void gWord(const Word& word);
    void mWord(const Word& word);
    void once(const Word*& slot, const Word& word);
    void inGroup(std::size_t group, const Word& word);
    [[noreturn]] void refuse(const Word& word, const std::string& reason) const
    {
        gcode::refuse(fileLine_, word.text, reason);
    }

    std::size_t fileLine_;
    std::array<const Word*, 11> groups_{}; // modal groups of G words
    const Word* spindleGroup_ = nullptr;
};

void BlockReader::once(const Word*& slot, const Word& word)
{
    if (slot)
        refuse(word, "das Wort " + std::string(1, word.letter) +
                         " steht zweimal in der Zeile. Bitte die Zeile in der Datei pr\xC3\xBC" "fen.");
    slot = &word;
}

void BlockReader::inGroup(std::size_t group, const Word& word)
{
    if (groups_[group])
        refuse(word, "die Zeile enth\xC3\xA4lt schon " + quoted(groups_[group]->text) +
                         " aus derselben Gruppe. Bitte die Zeile in der Datei pr\xC3\xBC" "fen.");
    groups_[group] = &word;
}

void BlockReader::word(const Word& word)
{
    switch (word.letter) {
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
        if (word.value < 0 || word.value != std::floor(word.value) || word.value > 1e9L)
            refuse(word, "die Werkzeugnummer muss eine ganze Zahl ab 0 sein. Bitte die Zeile in der "
                         "Datei pr\xC3\xBC" "fen.");
        break;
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
    case 'K':
        refuse(word, unsupported("K geh\xC3\xB6rt zu B\xC3\xB6gen au\xC3\x9F" "erhalb der XY-Ebene und") +
                         " Tarvelo f\xC3\xA4hrt B\xC3\xB6gen nur in der XY-Ebene (G17).");
    case 'A': case 'B': case 'C': case 'U': case 'V': case 'W':
        refuse(word, "diese Achse hat die Maschine nicht, sie hat nur X, Y und Z." + std::string(kExportAdvice));
    default:
        refuse(word, unsupported("Dieses Wort"));
    }
}

void BlockReader::gWord(const Word& word)
{
    const Extended tenths = word.value * 10;
    const long long code = std::fabs(tenths - std::nearbyint(tenths)) < 1e-6L && std::fabs(tenths) < 1e6L
                               ? static_cast<long long>(std::nearbyint(tenths))
                               : -1;
    switch (code) {
    case 0: case 10: case 20: case 30: case 800:
        inGroup(0, word);
        block.motion = &word;
        break;
    case 40:
        inGroup(1, word);
        block.dwell = &word;
        break;
    case 170: inGroup(2, word); break;
    case 180: case 190:
        refuse(word, unsupported("Bewegungen in der XZ- oder YZ-Ebene (G18, G19)") +
                         " Tarvelo f\xC3\xA4hrt B\xC3\xB6gen nur in der XY-Ebene (G17).");
    case 200: inGroup(3, word); block.inches = true; break;
    case 210: inGroup(3, word); block.inches = false; break;
    case 900: inGroup(4, word); block.incremental = false; break;
    case 910: inGroup(4, word); block.incremental = true; break;
    case 911: inGroup(10, word); break; // I and J from the start point, as every arc is read
    case 940: inGroup(5, word); break;
    case 400: inGroup(6, word); break;
    case 490: inGroup(7, word); break;
    case 540: inGroup(8, word); break;
    case 610: inGroup(9, word); break;
    case 640:
        inGroup(9, word);
        block.g64 = &word;
        break;
    case 410: case 420: case 411: case 421:
        refuse(word, unsupported("Die Fr\xC3\xA4serradiuskorrektur (G41, G42)"));
    case 430: case 431: case 432:
        refuse(word, unsupported("Die Werkzeugl\xC3\xA4ngenkorrektur (G43)"));
    case 280: case 281: case 300: case 301: case 530:
        refuse(word, unsupported("Das Anfahren fester Maschinenpunkte (G28, G30, G53)") +
                         " Tarvelo kennt nur die Lage, an der der Auftrag beginnt.");
    case 810: case 820: case 830: case 840: case 850: case 860: case 870: case 880: case 890:
    case 730: case 740: case 760:
        refuse(word, unsupported("Bohr- und Gewindezyklen (G73 bis G89)"));
    case 920: case 921: case 922: case 923: case 100:
        refuse(word, unsupported("Das Verschieben des Nullpunkts (G92, G10)"));
    default:
        refuse(word, unsupported("Diesen G-Befehl"));
    }
}

void BlockReader::mWord(const Word& word)
{
    const long long code =
        word.value == std::floor(word.value) && word.value >= 0 && word.value < 1e6L ? static_cast<long long>(word.value)
                                                                                     : -1;
    switch (code) {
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
    case 7: block.coolantOn = true; break;
    case 8: block.coolantOn = true; block.flood = true; break;
    case 9: block.coolantOff = true; break;
    default:
        refuse(word, unsupported("Diesen M-Befehl"));
    }
}

void BlockReader::motion(Motion modal)
{
    if (block.coolantOn && block.coolantOff)
        gcode::refuse(fileLine_, "M9",
                      "die Zeile schaltet die K\xC3\xBChlung zugleich ein und aus. Bitte die Zeile in der "
                      "Datei pr\xC3\xBC" "fen.");
    block.axisWords = block.x || block.y || block.z;
    block.runs = modal;
    if (block.motion) {
        const Extended v = block.motion->value;
        block.runs = v == 0 ? Motion::Rapid : v == 1 ? Motion::Feed : v == 2 ? Motion::Clockwise
                   : v == 3 ? Motion::CounterClockwise : Motion::None;
        if (block.runs == Motion::None && block.axisWords)
            refuse(block.firstAxis(),
                   "nach G80 f\xC3\xA4hrt eine Achse nur mit G0, G1, G2 oder G3. Bitte die Zeile in "
                   "der Datei pr\xC3\xBC" "fen.");
    }
    if (block.axisWords && block.runs == Motion::None)
        refuse(block.firstAxis(),
               "vor dieser Achsbewegung steht kein Bewegungsbefehl (G0, G1, G2 oder G3). Bitte die "
               "Zeile in der Datei pr\xC3\xBC" "fen.");
    block.arcNow = block.arcMotion() && (block.axisWords || block.motion);
}

void BlockReader::motionWords()
{
    for (const Word* w : {block.i, block.j, block.r})
        if (w && !block.arcNow)
            refuse(*w, std::string(1, w->letter) +
                           " geh\xC3\xB6rt zu einem Bogen (G2, G3). Bitte die Zeile in der Datei pr\xC3\xBC" "fen.");
    if (block.p && !block.dwell && !block.g64)
        refuse(*block.p, "P geh\xC3\xB6rt hier nur zur Verweilzeit G4. Bitte die Zeile in der Datei pr\xC3\xBC" "fen.");
    if (block.q && !block.g64)
        refuse(*block.q, unsupported("Dieses Wort"));
    if (block.dwell && block.g64)
        refuse(*block.g64, "G4 und G64 teilen sich das Wort P. Bitte die Befehle auf zwei Zeilen schreiben.");
}

void BlockReader::dwell()
{
    if (!block.dwell)
        return;
    if (!block.p)
        refuse(*block.dwell, "der Verweilzeit fehlt ihre Dauer P in Sekunden. Bitte die Zeile in der Datei "
                             "pr\xC3\xBC" "fen.");
    const Extended ms = block.p->value * 1000;
    if (ms < 0 || ms > 1e15L)
        refuse(*block.p, "eine Verweilzeit muss zwischen 0 und 10\xC2\xB9\xC2\xB2 Sekunden liegen. Bitte die "
                         "Zeile in der Datei pr\xC3\xBC" "fen.");
    block.dwellMs = roundHalfEvenLD(ms);
}

} // namespace

Block readBlock(std::size_t fileLine, const std::vector<Word>& words, Motion modal)
{
    BlockReader reader(fileLine);
    for (const Word& word : words)
        reader.word(word);
    reader.motion(modal);
    reader.motionWords();
    reader.dwell();
    return reader.block;
}

} // namespace tarvelo::gcode
