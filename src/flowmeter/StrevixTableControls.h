#pragma once

// What the flow table window shows outside its grid, as values: the eight "Required Parameters"
// fields, the unit boxes and the flow maximum, Absolute, the four buttons, the picture or curve
// and the register test panel; and how they follow the table's state (the levels, the flow
// maximum in the chosen units, a shape's fields, the curve, which controls are enabled).

#include "flowmeter/FlowElements.h"
#include "flowmeter/StrevixFlowTable.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace vz {

struct StrevixField {
    QString caption;
    QString text;
    bool visible = true;
    QString tag;
};

struct StrevixTableControls {
    std::array<StrevixField, 8> fields;
    QStringList flowUnits;
    QStringList timeUnits;
    int flowUnitIndex = -1;
    int timeUnitIndex = -1;
    QString flowMaxText = QStringLiteral("100");
    QString flowMaxCaption = QStringLiteral("Flow Max: ");
    QString flowMaxTag;
    bool absoluteChecked = true;
    bool absoluteEnabled = false;
    // cmdFunction(0..3): caption, tag, enabled.
    std::array<QString, 4> commandCaption{QStringLiteral("Write Flow"), QStringLiteral("Read Flow"),
                                          QStringLiteral("Show Graph"), QStringLiteral("Show Flow Assistant")};
    std::array<QString, 4> commandToolTip{QStringLiteral("Write Volume to the Device."),
                                          QStringLiteral("Read Volume from the Device."),
                                          QStringLiteral("Show Linearization."),
                                          QStringLiteral("Show Volume Assistant")};
    std::array<QString, 4> commandTag;
    std::array<bool, 4> commandEnabled{false, false, false, false};
    bool inputsEnabled = true;  // fields, unit boxes (SetFlowTableControlsEnabled)
    bool curveShown = false;    // picCal and labPic shown, picShape hidden
    QString picture;            // file name in the start folder; empty: the box is cleared
    // The register test panel.
    QString dataHi, dataLo, data;
};

// The fields' numbers (X): visible fields, lengths in metres, hidden ones 0.
std::array<double, 8> StrevixFieldNumbers(const StrevixTableControls& c, double distFactor);

// Which fields are shown.
std::array<bool, 8> StrevixFieldsShown(const StrevixTableControls& c);

// Low Level and Hi Level in the distance unit, each once it has been read.
void ShowLevelFields(StrevixTableControls& c, const StrevixTableState& s, double distFactor);

// The flow maximum's box: Flow(31) in the chosen flow and time units.
QString StrevixFlowMaxText(const StrevixTableState& s);

// The curve shown or hidden: "Show Graph"'s caption, tag and tip follow it.
void ShowCurve(StrevixTableControls& c, bool shown);

// Fields 2 to 7 for a shape: those its elements name are shown with their captions; none for
// the universal table.
void ShowShapeFields(StrevixTableControls& c, const FlowElementTable& elements, int16_t shape, double distFactor);

// The text of field `index` (2 to 7) for a stored value of the shape's element: divided by its
// divisor, lengths in the distance unit, in its picture; the plain number without an element.
QString StrevixFieldText(const FlowElementTable& elements, int16_t shape, int index, double paramValue,
                         double distFactor);

// Write Flow and the assistant need the firmware that holds the table, and the levels they
// write again.
bool StrevixWriteOffered(const StrevixTableState& s, float softVersion);

// SetFlowTableControlsEnabled: the fields, unit boxes and buttons while nothing runs, or off.
void EnableTableControls(StrevixTableControls& c, const StrevixTableState& s, bool enabled, float softVersion);

}  // namespace vz
