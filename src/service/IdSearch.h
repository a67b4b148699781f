#pragma once

// The bus ID search without widgets: the range checks of the two address boxes, the three
// searches (amplifiers with the link modem's own line first, sensors at the sensor speed on a
// direct serial line, field units that answer register 20502), the list line layouts, Stop,
// and putting the link-modem flag and the port settings back on every way out. The modal
// window frmIDSearch implements IdSearchView.

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>

namespace vz {
class CommPort;
}

namespace vz::service {

inline constexpr int kIdSearchWindowNumber = 20;

enum IdSearchKind : int { kAmpSearch = 0, kSensorSearch = 1, kFieldSearch = 2 };

struct IdSearchDef {
    const char* caption;
    uint16_t firstRegister;
    int16_t count;
};
IdSearchDef IdSearchDefFor(int index);

// List lines, blanks counted exactly.
QString UnitLine(int32_t address, uint16_t softVer, uint16_t model, uint16_t serial);
QString LinkModemLine(uint16_t softVer, uint16_t model, uint16_t serial);
QString FieldUnitLine(int32_t address);
// The link modem's line is listed only for plausible identity registers.
bool LinkModemPlausible(uint16_t reg1, uint16_t reg2, uint16_t reg3);
// The sensor search's model column: register 6 for the switch kinds 21 to 26 in register 5.
uint16_t SensorModel(uint16_t reg2, uint16_t reg5, uint16_t reg6);

class IdSearchView {
public:
    virtual ~IdSearchView();
    virtual QString idText(int index) const = 0;
    virtual void setIdText(int index, const QString& text) = 0;
    virtual void setLabel1(const QString& text) = 0;
    virtual void setLabSpeed(const QString& text) = 0;
    virtual void clearList() = 0;
    virtual void addListLine(const QString& line) = 0;
    virtual int listCount() const = 0;
    virtual void setListBold(bool bold) = 0;
    virtual void setSearchEnabled(int index, bool enabled) = 0;
    virtual void setSearchVisible(int index, bool visible) = 0;
    virtual void setStopEnabled(bool enabled) = 0;
    // togStop is pressed; releaseStop lets it up again.
    virtual bool stopPressed() const = 0;
    virtual void releaseStop() = 0;
    // The window is still shown (not closed during a search).
    virtual bool isShown() const = 0;
};

class IdSearch {
public:
    explicit IdSearch(IdSearchView& view);

    void Form_Load();
    void Form_Activate();
    void txtId_LostFocus(int index);
    void cmdSearch_Click(int index);

    bool searching() const { return searching_; }

private:
    // The steps of cmdSearch_Click.
    std::optional<std::pair<int32_t, int32_t>> searchRange();
    bool openSearchLine(CommPort* port);
    void searchLinkModem(int16_t protocolIdBefore);
    bool searchAddresses(int index, const IdSearchDef& def, int32_t first, int32_t last);
    void showNothingFound(int index);
    void endSearch(int index, uint8_t type, const QString& caption);

    QString portSpeed() const;
    // labSpeed at rest: "Speed = " + the main port's speed on the serial and HART connections,
    // else the connection as the main window's caption names it.
    QString connectionText() const;
    IdSearchView& view_;
    bool searching_ = false;
};

}  // namespace vz::service
