// The bit editors' words: the switch tables of the advance filter, mode control and pump words,
// the switches a word shows, the word the switches give, and the running edit of one word.

#include "screens/setup/SetupLogic.h"


namespace vz {

// Level 1 leaves the switches disabled, level 2 and above frees them. The editor also passes this
// function to LevelThatUnlocks, so the lock and the level named in its message follow one rule.
bool BitEditorUnlocked(int level)
{
    return level >= 2;
}

// Both variants give sixteen switches in bit order, so here a switch's index equals its bit.
BitEditorDef AdvFilterEditorDef(bool modeCntrl)
{
    static const char* const kAdv[16] = {"Noise:",         "Fill:",          "Empty:",          "MapHold:",
                                         "Recov:",         "WinCtrl:",       "SearchCtrl:",     "MapAutoSetGain:",
                                         "MapDelWidth:",   "DisGainLimit:",  "RecoverMaxFill:", "NoiseOverRide:",
                                         "AdvanceSearch:", "EchoSizeCtrl:",  "EchoElimWidthCtrl:", "LowLevelESizeCtrl:"};
    static const char* const kMode[13] = {"PeakDetectMode:", "RisingEdgeDetMode:", "DigitizedBiasOutOn:", "Reserved:",
                                          "PLLComp:",        "ShowPLL:",           "SkipPLL_AutoTrim:",   "LowPowerMode:",
                                          "CapCheck:",       "CloseDistCorr600:",  "CableEnd:",           "TrackBias:",
                                          "DistCalmounting:"};
    BitEditorDef def;
    def.caption = modeCntrl ? QStringLiteral("Mode Control Switches") : QStringLiteral("Advance Filter Switches");
    def.statusPrefix = QStringLiteral("AdvFilter = ");
    for (int i = 0; i < 16; ++i) {
        BitSwitch s;
        s.bit = i;
        s.entry0 = QStringLiteral("Disabled");
        s.entry1 = QStringLiteral("Enabled");
        if (!modeCntrl) {
            s.label = QString::fromLatin1(kAdv[i]);
        } else if (i < 13) {
            s.label = QString::fromLatin1(kMode[i]);
        } else {
            // The mode table ends at bit 12. Bits 13 to 15 still get a switch, hidden and locked,
            // so they take part in the conversions: a word of 8192 (bit 13) reads as state 1 and
            // comes back as 8192.
            s.label = QStringLiteral("Reserved");
            s.hidden = true;
        }
        // The lock follows from the label text, so renaming a label to or from "Reserved" changes
        // whether the user can move the switch. In the mode table this also locks bit 3, which
        // stays visible.
        s.locked = s.label.startsWith(QStringLiteral("Reserved"));
        def.switches.push_back(s);
    }
    def.switches[7].tooltip = QStringLiteral("Set the start gain after map.");
    def.switches[8].tooltip = QStringLiteral("Use the delete by with function.");
    def.switches[9].tooltip = QStringLiteral("Allow the slope to continue to max gian.");
    def.switches[11].tooltip = QStringLiteral("Noise Overide Switch. Gain will be not limited by Noise check.");
    def.switches[15].tooltip = QStringLiteral(
        "If there is an echo after low level, which has Dist > D1 and Size > 2V, then it will use this as the size to "
        "trim the recover down.");
    return def;
}

// Bit 2 has no switch, so index and bit part ways from there: index 2 is bit 3 and index 3 is bit
// 4. Code must go through the bit field, not the index.
BitEditorDef PumpDirFlagsDef()
{
    const QString empt = QStringLiteral("Emptying"), fill = QStringLiteral("Filling");
    const QString off = QStringLiteral("Off"), on = QStringLiteral("On");
    BitEditorDef def;
    def.caption = QStringLiteral("Pump - Dir Flags");
    def.statusPrefix = QStringLiteral("DirFlags = ");
    def.switches = {{0, QStringLiteral("Expected:"), empt, fill, false, false, {}},
                    {1, QStringLiteral("Observed:"), empt, fill, false, false, {}},
                    {3, QStringLiteral("Override:"), off, on, false, false, {}},
                    {4, QStringLiteral("InverseDisp:"), off, on, false, false, {}}};
    return def;
}

// Covers bits 0 to 6, so all seven switches on give 127; higher bits of a word have no switch
// here.
BitEditorDef PumpAdvCtrlsDef()
{
    const QString off = QStringLiteral("Off"), on = QStringLiteral("On");
    const QString normal = QStringLiteral("NormalMode"), sim = QStringLiteral("SimMode");
    BitEditorDef def;
    def.caption = QStringLiteral("Pump - Adv Controls");
    def.statusPrefix = QStringLiteral("DirFlags = ");
    def.switches = {{0, QStringLiteral("AdvDampCtrl:"), off, on, false, false, {}},
                    {1, QStringLiteral("ChkDirCtrl:"), off, on, false, false, {}},
                    {2, QStringLiteral("StdyMode:"), off, on, false, false, {}},
                    {3, QStringLiteral("CmpDis:"), normal, sim, false, false, {}},
                    {4, QStringLiteral("SimMode:"), normal, sim, false, false, {}},
                    {5, QStringLiteral("SimDir:"), QStringLiteral("NoChange"), QStringLiteral("Change"), false, false, {}},
                    {6, QStringLiteral("SimFill:"), QStringLiteral("Empty"), on, false, false, {}}};
    return def;
}

// With the pump direction flags, word 25 (16 + 8 + 1) gives the states 1, 0, 1, 1.
std::vector<int> SwitchStatesOf(const BitEditorDef& def, int64_t word)
{
    std::vector<int> states(def.switches.size(), 0);
    // A word outside 16 bits is not decoded at all: every switch then shows its first entry.
    if (word < 0 || word > 65535)
        return states;
    for (size_t i = 0; i < def.switches.size(); ++i)
        states[i] = (word >> def.switches[i].bit) & 1 ? 1 : 0;
    return states;
}

// The reverse of SwitchStatesOf for the bits that have a switch: states 1, 0, 1, 1 of the
// direction flags give 1 + 8 + 16 = 25. Other bits are lost, so word 4 comes back as 0.
int64_t WordOfSwitches(const BitEditorDef& def, const std::vector<int>& states)
{
    int64_t word = 0;
    // The shorter list ends the loop, so switches without a state count as off.
    for (size_t i = 0; i < def.switches.size() && i < states.size(); ++i) {
        // Adding equals setting the bit as long as no two switches of a definition share one.
        if (states[i] == 1)
            word += int64_t(1) << def.switches[i].bit;
    }
    return word;
}

// Gives the part of a word that WordOfSwitches cannot rebuild. The direction flags cover 1 + 2 + 8
// + 16 = 27, so word 255 leaves 228.
int64_t BitsWithoutSwitch(const BitEditorDef& def, int64_t word)
{
    if (word < 0 || word > 65535)
        return 0;
    int64_t shown = 0;
    for (const BitSwitch& s : def.switches)
        shown |= int64_t(1) << s.bit;
    return word & ~shown;
}

// The states are taken from def_, because the parameter def has already been moved from.
BitWordEdit::BitWordEdit(BitEditorDef def, int64_t word)
    : def_(std::move(def))
    , read_(word)
    , word_(word)
    , kept_(SwitchStatesOf(def_, word))
{
}

// Returns the state the switch must show afterwards, which the editor puts back into its box.
// Turning "Override:" (bit 3) off in word 25 leaves 17.
int BitWordEdit::change(size_t index, const QString& text)
{
    if (index >= def_.switches.size())
        return 0;
    const BitSwitch& s = def_.switches[index];
    int shown;
    if (text == s.entry0)
        shown = 0;
    else if (text == s.entry1)
        shown = 1;
    else
        return kept_[index];  // neither entry: back to the kept state
    const int64_t bit = int64_t(1) << s.bit;
    // The word moves only when the state really changes. Choosing the same entry twice would
    // otherwise add the bit twice and carry into the next one.
    if (kept_[index] == 0 && shown == 1)
        word_ += bit;
    else if (kept_[index] == 1 && shown == 0)
        word_ -= bit;
    // Must follow the comparison above, which needs the previous state; from here kept_ again
    // matches what was added to word_.
    kept_[index] = shown;
    return shown;
}

}  // namespace vz
