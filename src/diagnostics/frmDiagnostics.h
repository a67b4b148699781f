#pragma once

// The diagnostics window (window 5) with its widgets. In the normal layout the 4-20 mA chart runs
// across the top, the echo picture lies under it with its distance axis, the live rows form a
// column on the right and the three extra-value selectors a row along the bottom; in tank mode the
// echo picture stands upright on the left (ModeLayout). A point-level switch gets its own view: a
// percent bar beside the chart, the value-kind selector, the switch-point rows and its rows
// stacked on the right (compact), or all rows with the engineering traces. Places and sizes are
// the window's own in twips. Everything it does is its logic's (DiagnosticsLogic); the window shows the
// logic's controls and passes its events on.
//
// The window's activation follows the program's own windows: it activates when it becomes the
// active window and deactivates when another window of the program does; message boxes and the
// other dialogs that ask the user something, and other programs, leave it active.
//
// Closing the window runs its Unload at once; while its tick or a parameter routine on its rows
// is waiting, the window is only hidden and goes when that has ended.

#include "diagnostics/DiagnosticsLogic.h"
#include "params/ParameterScreen.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <array>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRectF;
class QScrollBar;
class QTableWidget;
class QWindow;

namespace vz {
class WidgetLabel;
}  // namespace vz

namespace vz::diag {

class PlotCanvas;
struct ModeLayout;

class frmDiagnostics final : public QWidget, public ParameterScreen, private DiagView {
    Q_OBJECT
public:
    explicit frmDiagnostics(QWidget* parent = nullptr);
    ~frmDiagnostics() override;

    DiagnosticsLogic& logic() { return *logic_; }

    // Runs the activation now unless the window is active already (the opener, right after
    // showing the window).
    void activateNow();
    // Another window of the program has become active (or a test says so).
    void deactivateNow();

    // ---- ParameterScreen
    ParamComboBox* cboParameter(int index) override;
    ParamLabel* labParameter(int index) override;
    ParamButton* cmdFunction(int) override { return nullptr; }
    QString Caption() const override;
    bool Visible() const override { return isVisible(); }
    std::optional<int32_t> glFirstDevId() const override;
    void applyRowDefinition(int32_t) override { logic_->applyRowDefinition(); }
    void beginUse() override;
    void endUse() override;

    // ---- Widgets (tests, the showing)
    PlotCanvas* picAnalog() const { return picAnalog_; }
    PlotCanvas* picEchoView() const { return picEchoView_; }
    QComboBox* valueBox(int row) const;
    QLabel* rowLabel(int row) const;
    QLabel* labmA(int i) const { return labmA_[size_t(i)]; }
    QLabel* VScaleLab(int i) const { return VScaleLab_[size_t(i)]; }
    QLabel* VScaleAnalogLab(int i) const { return VScaleAnalogLab_[size_t(i)]; }
    PlotCanvas* picture4() const { return picture4_; }
    PlotCanvas* picAnalogBar() const { return picAnalogBar_; }
    PlotCanvas* picTankVol() const { return picTankVol_; }
    QScrollBar* vScrollDist() const { return vScrollDist_; }
    QComboBox* cboPercent1() const { return cboPercent1_; }
    QComboBox* cboPercent2() const { return cboPercent2_; }
    QComboBox* cboParameter2(int k) const { return cboParameter2_[size_t(k)]; }
    QLabel* labParameter2(int k) const { return labParameter2_[size_t(k)]; }
    QLabel* labPercent(int k) const { return labPercent_[size_t(k)]; }
    QPushButton* togStrevix() const { return togStrevix_; }
    QPushButton* togTotLog() const { return togTotLog_; }
    QPushButton* cmdClarifer() const { return cmdClarifer_; }
    QScrollBar* hsCurrent() const { return hsCurrent_; }
    QLabel* HScaleLab(int i) const { return HScaleLab_[size_t(i)]; }
    QLabel* labSize() const { return labSize_; }
    QComboBox* cboDistScale() const { return cboDistScale_; }
    QComboBox* cboCycleTime() const { return cboCycleTime_; }
    QComboBox* cboEchoDisp() const { return cboEchoDisp_; }
    QComboBox* cboDiag(int k) const { return cboDiag_[size_t(k)]; }
    QScrollBar* HScrollDist() const { return HScrollDist_; }
    QCheckBox* chkNoOfEchos() const { return chkNoOfEchos_; }
    QTableWidget* MSFlexGridEcho() const { return gridEcho_; }
    QWidget* FrameEcho() const { return frameEcho_; }
    QTableWidget* MSFlexGridMap() const { return gridMap_; }
    QWidget* FrameMap() const { return frameMap_; }
    QPushButton* cmdData() const { return cmdData_; }
    QPushButton* togLog() const { return togLog_; }
    QPushButton* togMode() const { return togMode_; }
    QCheckBox* chkMapData() const { return chkMapData_; }
    QWidget* shapeStatus() const { return shapeStatus_; }

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    class Row;

    // DiagView
    ParameterScreen& screen() override { return *this; }
    bool windowVisible() const override { return isVisible(); }
    void controlsChanged() override;
    void closeWindow() override;
    void beginTick() override { beginUse(); }
    void endTick() override { endUse(); }

    // The window's controls, in steps: the pictures and their scales, the rows, the small
    // controls, tank mode's, the switch units' and the grids; then every combo box watched.
    void build();
    void buildPictures();
    void buildRows();
    void buildSmallControls();
    void buildTankMode();
    void buildSwitchControls();
    void buildGrids();
    void place(QWidget* w, double leftTw, double topTw, double widthTw, double heightTw);
    void place(QWidget* w, const QRectF& tw);
    void placeInCanvas(QWidget* w, PlotCanvas* canvas, QPointF plotTopLeft);
    void placePercentBoxes(const DiagControls& c);
    void buildScales();
    void focusWindowChanged(QWindow* window);
    void filterEntry(QComboBox* box);
    void applyGrids(const DiagControls& c);
    // A list's items, set only when they differ from those set last.
    void setItems(QComboBox* box, const QStringList& items);
    // controlsChanged, part by part.
    void showEchoControls(const DiagControls& c);
    void showDistanceScale(const DiagControls& c);
    void showReadouts(const DiagControls& c);
    void showSelectors(const DiagControls& c);
    void showToggles(const DiagControls& c);
    void applyLayout(const DiagControls& c);
    void placePictures(const DiagControls& c, const ModeLayout& l);
    void placeRows(const DiagControls& c, const ModeLayout& l);
    void placeControls(const DiagControls& c, const ModeLayout& l);
    void drawScales(const DiagControls& c, const ModeLayout& l);
    void layOutSwitchControls(const DiagControls& c);
    void placeScaleLabels();
    void applySwitchControls(const DiagControls& c);
    void percentEdited();

    std::unique_ptr<DiagnosticsLogic> logic_;
    std::vector<std::unique_ptr<Row>> rows_;
    std::vector<std::unique_ptr<WidgetLabel>> labels_;

    PlotCanvas* picAnalog_ = nullptr;
    PlotCanvas* picEchoView_ = nullptr;
    PlotCanvas* picture4_ = nullptr;   // the amplitude scale beside the echo picture
    PlotCanvas* picture5_ = nullptr;   // the mA scale beside the chart
    std::array<QLabel*, 4> labmA_{};
    std::array<QLabel*, 11> HScaleLab_{};
    std::array<QLabel*, 11> VScaleLab_{};       // 1 to 10 used
    std::array<QLabel*, 5> VScaleAnalogLab_{};
    QLabel* scaleLabel_ = nullptr;              // DistScaleLab(0) "Scale:"
    QScrollBar* vScrollDist_ = nullptr;
    PlotCanvas* picTankVol_ = nullptr;
    PlotCanvas* picAnalogBar_ = nullptr;
    std::array<QLabel*, 2> labPercent_{};
    QComboBox* cboPercent1_ = nullptr;
    QComboBox* cboPercent2_ = nullptr;
    std::array<QLabel*, 3> labParameter2_{};
    std::array<QComboBox*, 3> cboParameter2_{};
    QPushButton* cmdClarifer_ = nullptr;
    int layoutShown_ = -1;
    std::vector<QPointF> hScaleAnchors_;  // the distance labels' places, as the layout gives them
    bool hScaleCentred_ = false;
    QLabel* labSize_ = nullptr;
    QComboBox* cboEchoDisp_ = nullptr;
    QComboBox* cboDistScale_ = nullptr;
    QComboBox* cboCycleTime_ = nullptr;
    QWidget* fraExtraParas_ = nullptr;
    std::array<QComboBox*, 3> cboDiag_{};
    QScrollBar* HScrollDist_ = nullptr;
    QScrollBar* hsCurrent_ = nullptr;
    QCheckBox* chkNoOfEchos_ = nullptr;
    QLabel* Label2_ = nullptr;
    QCheckBox* chkMapData_ = nullptr;
    QLabel* Label1_ = nullptr;
    QPushButton* cmdData_ = nullptr;
    QPushButton* togLog_ = nullptr;
    QPushButton* togMode_ = nullptr;
    QPushButton* togStrevix_ = nullptr;
    QPushButton* togTotLog_ = nullptr;
    QWidget* shapeStatus_ = nullptr;
    QWidget* frameEcho_ = nullptr;
    QTableWidget* gridEcho_ = nullptr;
    QWidget* frameMap_ = nullptr;
    QTableWidget* gridMap_ = nullptr;
    int gridsShown_ = -1;

    int useCount_ = 0;
    bool closePending_ = false;
    bool applying_ = false;
    // A style sheet made from a colour and a size in pixels, made again only when they change.
    struct KeptSheet {
        template <typename Make>
        const QString& of(uint32_t colour, int px, Make make)
        {
            if (!made_ || colour_ != colour || px_ != px) {
                css_ = make(colour, px);
                colour_ = colour;
                px_ = px;
                made_ = true;
            }
            return css_;
        }

    private:
        bool made_ = false;
        uint32_t colour_ = 0;
        int px_ = 0;
        QString css_;
    };
    bool placed_ = false;  // moved to the position the logic gave, once
    // The style sheets last made from the controls' colours: the controls are applied several
    // times a tick, mostly with the colours they had.
    KeptSheet readout2Sheet_;
    KeptSheet lampSheet_;
    std::array<KeptSheet, 5> analogSheets_;
    // The items each list was given last: reading a list's items back costs a model look-up
    // each, and the window applies its lists several times a tick.
    QHash<const QComboBox*, QStringList> itemsSet_;
};

// Whether a window that has become active is one that only asks the user something (a message
// box, an input box, a file dialog, a progress dialog): such windows do not deactivate the
// diagnostics window, nor do pop-ups and the window's own parts.
bool IsPromptWindow(const QWidget* top);

}  // namespace vz::diag
