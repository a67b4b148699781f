#pragma once

// The link-modem set-up window's logic (menu 0 of the link modem, model 5), over the
// parameter-screen interface so that it runs without widgets. Rows 0 to 2 are the modem's own:
// the APN choice (a number of the APN table, one register), the free APN text (shown only
// while the choice is 0) and the modem number; rows 3 to 9 are ordinary memory-map rows. A row
// is written when the user leaves it after a change; there is no Write All.

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace vz {

class ParameterScreen;
enum class RowAccess;

struct ApnEntry {
    int number = 0;
    QString label;
};

// mvApnList: the APN table in number order.
const std::array<ApnEntry, 16>& LoadApnList();
// mvApnListSorted: the same pairs ordered by label (alphabetical, case ignored), as row 0 lists
// them; list position and APN number differ, so matches go through the number.
std::vector<ApnEntry> LoadSortedApnList();

// The row marker of a changed row.
inline const QString kTagChanged = QStringLiteral("Changed");

class LinkModemSetup {
public:
    static constexpr int kRows = 10;
    static constexpr int kMenu = 0;

    explicit LinkModemSetup(ParameterScreen& screen);

    // Load after the placement: rows by the table, lists, APN tables. With the saved-settings
    // dialog loading saved values (savedSettingsLoad) the lists and APN tables stay empty.
    void Form_Load(bool savedSettingsLoad);
    // What the window's rows take from the table beyond the memory map (the APN text row is
    // never read as a register); Form_Load starts with it, an identification applies it again.
    void applyRowDefinition();
    // cmdFunction_Click(0): Read All. Any other index does nothing.
    void cmdFunction_Click(int index);
    void cboParameter_DblClick(int row);
    // Leaving a row (Validate).
    void cboParameter_Validate(int row);
    // KeyPress: the key to pass on, 0 when dropped.
    int16_t cboParameter_KeyPress(int row, int16_t keyAscii);
    // Change: the row's Tag becomes "Changed".
    void cboParameter_Change(int row);

    // The APN number of a list position of row 0; -1 when the position holds none.
    int apnNumberAt(int listIndex) const;
    const std::vector<ApnEntry>& sortedList() const { return sorted_; }
    // A read or write of this window is running (further row events wait for the next leave).
    bool busy() const { return busy_; }

private:
    void readApnChoice();
    void readApnText();
    void readModemNumber();
    void showApnText(bool show);
    void colour(int row, uint32_t colour);
    bool notKnown(int row, RowAccess access);

    ParameterScreen& screen_;
    std::vector<ApnEntry> sorted_;
    int apnNumber_ = -1;
    bool busy_ = false;
};

}  // namespace vz
