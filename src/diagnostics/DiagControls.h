#pragma once

// What the diagnostics logic sets on its window and asks of it: the controls' description
// (DiagControls, with the three selectors' states) that the window applies on controlsChanged,
// and the view (DiagView) the window implements, with its rows as a ParameterScreen.

#include "diagnostics/DataGrids.h"
#include "diagnostics/DiagRules.h"

#include <QPoint>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

namespace vz {
class ParameterScreen;
}

namespace vz::diag {

// One of the three extra-value selectors cboDiag(k): its six list rows (empty where no row of
// the selector's menu qualifies), the selected entry and whether it is shown.
struct SelectorState {
    std::array<QString, 6> entries;
    int index = -1;
    bool visible = false;
    QString tag;       // "read": its parameter is to be read again (a new choice, a new unit)
    QString valueTag;  // "write": the value typed into its box is to be written
    bool locked = false;  // the selector takes no new choice while the box waits to be written
};

// What the logic sets on the window's controls besides the rows.
struct DiagControls {
    QString caption = QStringLiteral("Diagnostics");
    std::optional<QPoint> positionTw;            // top-left in twips, set by the load

    QStringList cycleTimes;                      // cboCycleTime ("Freq:")
    int cycleIndex = -1;
    bool cycleVisible = false;                   // fraExtraParas: access level 7 and above

    QStringList echoDisplay;                     // cboEchoDisp
    int echoDisplayIndex = -1;
    bool mapControlsVisible = true;              // Label1 "MapData:" and chkMapData
    bool mapChecked = false;                     // chkMapData ticked: a mapped-data request is due
    bool mapEnabled = true;                      // Label1 and chkMapData take the mouse
    QString echoCountLabel = QStringLiteral("20 Echos:");  // Label2
    QString echoCountTag = QStringLiteral("10");           // chkNoOfEchos' Tag: echoes per cycle
    bool echoCountChecked = false;

    QStringList distScales;                      // cboDistScale
    int distScaleIndex = -1;
    int scrollValue = 0;                         // HScrollDist
    int scrollMax = 100;
    int scrollLargeChange = 10;
    bool scrollEnabled = true;
    std::array<QString, 11> distanceLabels;      // HScaleLab(0..10)
    std::array<QString, 6> amplitudeLabels;      // VScaleLab(1..6)

    std::array<QString, 2> readouts;             // labmA(0), labmA(1)
    uint32_t readout2Colour = kLightGrey;
    bool readout2Visible = false;
    uint32_t lampColour = kBlack;                // shapeStatus

    std::array<SelectorState, 3> selectors;      // cboDiag(0..2)
    bool valueBoxesLocked = true;                // cboParameter(14..16) at access level 0
    QString valueBoxesLockedText;                // what panel 1 says to an entry while they are locked

    bool logPressed = false;                     // togLog
    QString logCaption = QStringLiteral("Log");  // "End Log" while logging
    QString logTag;                              // "log" from the start of a log until its stop

    bool sizeLabelVisible = false;               // labSize on the echo picture
    QString sizeLabel;
    QPointF sizeLabelAt;                         // its top-left in plot units
    QString chartTag;                            // picAnalog's Tag: "Click" while a point is held

    bool flowTogglesVisible = false;             // togStrevix, togTotLog
    bool viewFlowPressed = false;                // togStrevix: rows 0 and 8 to 11 show the flow view
    QString viewFlowCaption = QStringLiteral("View Flow");
    bool totLogPressed = false;                  // togTotLog
    QString totLogCaption = QStringLiteral("Tot Log");
    DataGrid echoGrid = DesignEchoGrid();        // MSFlexGridEcho
    DataGrid mapGrid = DesignMapGrid();          // MSFlexGridMap
    DataFrames frames;                           // FrameEcho, FrameMap and the button cmdData
    int gridsVersion = 0;                        // counts changes of the grids and their frames
    QString percent2Tag;                         // cboPercent2's Tag: "Changed" after a range change

    // ---- Mode and device-type view (applied by the window when layoutVersion changes)
    int layoutVersion = 0;                       // counts the runs of the device-type view set-up
    uint8_t tankMode = 0;                        // byTankMode
    QString modeTag = QStringLiteral("Normal");  // togMode's Tag and caption
    QString modeCaption = QStringLiteral("Tank Mode");
    std::array<QString, 11> tankDistanceLabels;  // VScaleLab(0..10) in tank mode (1 to 10 used)
    bool smallAxisLabels = false;                // HScaleLab(1..6) in font size 7 ("Gain Map" in tank mode; it stays)
    int vScrollValue = 0;                        // vScrollDist
    int vScrollLargeChange = 10;
    bool switchView = false;                     // models 20 to 26
    bool engineeringView = false;                // the switch rows below all 14 rows
    bool echoControlsVisible = true;             // cmdData, Label2/chkNoOfEchos, Scale, togMode, cboEchoDisp
    bool echoViewVisible = true;                 // picEchoView and Picture4
    bool thirdSelectorVisible = true;            // cboDiag(2) and value box 16
    bool analogMidScale = true;                  // VScaleAnalogLab(2), (3) and the ticks Line3(1..3)
    std::array<QString, 5> analogScaleLabels{QStringLiteral("4mA"), QStringLiteral("8mA"), QStringLiteral("12mA"),
                                             QStringLiteral("16mA"), QStringLiteral("20mA")};
    std::array<double, 5> analogScaleTops{2160, 1740, 1290, 840, 400};
    uint32_t analogLabel1Colour = kWhite;        // VScaleAnalogLab(1): "Relay" on a switch
    QString analogLabel1Tag;                     // "Set" once the relay label has its place
    struct RowPlace {
        QPointF label;
        QPointF box;
        double boxWidth = 822.44;
        double height = 330;                     // of label and value box
        friend bool operator==(const RowPlace&, const RowPlace&) = default;
    };
    std::array<RowPlace, 14> rowPlaces{};        // rows 0 to 13
    std::array<RowPlace, 3> switchRowPlaces{};   // labParameter2 / cboParameter2 (0..2)
    QPointF togLogAt{8050, 6330};
    QPointF percentBoxesAt;                      // cboPercent1, cboPercent2 side by side (switch view)
    double percentBoxWidth = 1100;
    QSizeF clientSizeTw{10740, 7125};            // the window's inner size, normal window state only

    // ---- Switch view
    QStringList valueKinds;                      // cboParameter2(0)
    int valueKindIndex = -1;
    std::array<QString, 2> switchPointTexts;     // cboParameter2(1) SwOn, (2) SwOff
    uint32_t switchPointBack = kBlack;           // their back colour: red after a failed read
    QStringList percentEntries1;                 // cboPercent1 (bottom) and cboPercent2 (top)
    QStringList percentEntries2;
    QString percent1Text = QStringLiteral("0%");
    QString percent2Text = QStringLiteral("100%");
    std::array<QString, 2> switchLineLabels;     // labmA(2) "SwOn", labmA(3) "SwOff"
    std::array<double, 2> switchLineTops{};      // their tops in the chart
    std::array<uint32_t, 6> engineeringColours{};  // text colours of rows 1 to 6 (0: the design's)
};

// What the logic asks of the window beyond its controls.
class DiagView {
public:
    virtual ~DiagView();
    // The window's rows 0 to 16 (cboParameter, labParameter) for the parameter routines.
    virtual ParameterScreen& screen() = 0;
    virtual bool windowVisible() const = 0;
    // The controls' description changed: the window shows it.
    virtual void controlsChanged() = 0;
    // Unloads the window (its Unload runs through Form_Unload); a window in use closes when the
    // operation has ended.
    virtual void closeWindow() = 0;
    // The tick runs: the window stays until it ends.
    virtual void beginTick() {}
    virtual void endTick() {}
};

}  // namespace vz::diag
