#pragma once

// The probe logger window "Rillmoor": the controls at their designed places (twips), painted
// trend pictures, and the forwarding of every edit and click to ProbeLogger.

#include "logger/LoggerCommands.h"
#include "logger/ProbeLogger.h"

#include <QMap>
#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vz {
class SettingsStore;
}

namespace vz::logger {

class TrendView;
class ScaleView;
class PictureButton;
class BarView;
class StatusLamp;

class frmRdDataFromSDCard final : public QWidget {
    Q_OBJECT
public:
    // mainTw: the main window's geometry in twips (the window opens below it).
    frmRdDataFromSDCard(SettingsStore& store, const QRect& mainTw, QWidget* parent = nullptr);
    ~frmRdDataFromSDCard() override;

    ProbeLogger& logic() { return *logic_; }
    LoggerCommands& commands() { return *commands_; }
    QLineEdit* box(const QString& name) const { return boxes_.value(name); }
    QGroupBox* frame(const QString& name) const;
    TrendView* conductivityTrend() const { return picUSeimens_; }
    TrendView* flowTrend() const { return picTempFlow_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The window's controls, in steps: the conductivity trend, the value labels, the frames left of
    // the message, the message frame, the probes' offsets, the frames right of it, the commands.
    void build();
    QPushButton* addCommand(QWidget* parent, const char* name, const char* caption, const QRect& place,
                            void (LoggerCommands::*handler)(), bool shown = true);
    void buildTrend(const LoggerDrawing& d);
    void buildValueLabels();
    void buildLeftFrames();
    void buildMessageFrame();
    void buildHydros(const LoggerDrawing& d);
    void buildRightFrames();
    void buildCommandsAndFlowTrend(const LoggerDrawing& d);
    QGroupBox* addFrame(const char* name, const QString& caption, int xTw, int yTw, int wTw, int hTw);
    QLineEdit* addBox(QWidget* parent, const QString& name, const QString& label, int xTw, int yTw, int wTw,
                      int labelWidthTw = 900);
    // The window shown as the logger's state says, in steps (see the .cpp).
    void refresh();
    void refreshPlace(const LoggerViewState& v);
    void refreshControls(const ProbeLogger& l, const LoggerViewState& v);
    void refreshLabels(const ProbeLogger& l, const LoggerViewState& v);
    void refreshProbeRows(const ProbeLogger& l, const LoggerViewState& v);
    void refreshPictures(const ProbeLogger& l);

    std::unique_ptr<ProbeLogger> logic_;
    std::unique_ptr<LoggerCommands> commands_;
    QMap<QString, QPushButton*> commandButtons_;
    StatusLamp* shapeStatus_ = nullptr;
    QLabel* lblUnusable_ = nullptr; // the live bytes that could not be used, beside the lamp
    QMap<QString, QLineEdit*> boxes_;
    QMap<QString, QGroupBox*> frames_;
    TrendView* picUSeimens_ = nullptr;
    TrendView* picTempFlow_ = nullptr;
    ScaleView* scale_ = nullptr;
    ScaleView* flowScale_ = nullptr;
    PictureButton* imageShow_ = nullptr;
    PictureButton* imageHide_ = nullptr;
    QLabel* lablUs_ = nullptr;
    QLabel* labStartBlockNo_ = nullptr;
    QComboBox* cboUSMax_ = nullptr;
    QComboBox* cboTempFlowMax_ = nullptr;
    QCheckBox* chkLogData2File_ = nullptr;
    QCheckBox* chkIsTestPhase_ = nullptr;
    QCheckBox* chkMoreRes_ = nullptr;
    QCheckBox* chkShowFlow_ = nullptr;
    QPushButton* cmdPlotData_ = nullptr;
    QPushButton* cmdStop2_ = nullptr;
    QGroupBox* framePlotSettings_ = nullptr;
    BarView* picCurrentUs_ = nullptr;
    QLabel* lblUS2_ = nullptr;
    QLabel* labAlarm_ = nullptr;
    struct ValueLabels {
        QLabel* labUSC = nullptr;
        QLabel* labUSC2 = nullptr;
        QLabel* labTemp = nullptr;
        QLabel* lblFlow = nullptr;
    };
    std::array<ValueLabels, kProbeCount> valueLabels_{};
    QLineEdit* txtMsgTitle_ = nullptr;
    QPlainTextEdit* txtMsg_ = nullptr;
    std::array<QLabel*, kProbeCount> lblHID_{};
    std::array<QCheckBox*, kProbeCount> chkHuSCShow_{};
    std::array<QCheckBox*, kProbeCount> chkHuSC2Show_{};
    bool refreshing_ = false;
    // The placement last taken from the logic: the window follows only its changes, so that the
    // user can move it while listening refreshes it.
    QRect placedTw_;
};

// A picture box painting a TrendPicture in its own units, with labels in those units.
class TrendView final : public QWidget {
public:
    TrendView(const TrendPicture& picture, QWidget* parent);
    // The alarm labels (conductivity trend only): caption, top in picture units, colour.
    struct Label {
        QString caption;
        double top = 0;
        uint32_t colour = 0;
        bool visible = false;
    };
    std::vector<Label> labels;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const TrendPicture& picture_;
};

// The current-conductivity bars: filled boxes in the picture's own units on black.
class BarView final : public QWidget {
public:
    BarView(const LoggerDrawing& drawing, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const LoggerDrawing& drawing_;
};

// The scale column left of a trend: the captions at their levels.
class ScaleView final : public QWidget {
public:
    ScaleView(const LoggerDrawing& drawing, bool flow, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const LoggerDrawing& drawing_;
    bool flow_;
};

// The status lamp shapeStatus on the uS plot: a circle in the view's lamp colour (the block
// reader's white, green and red; the listen tick's button face and green).
class StatusLamp final : public QWidget {
public:
    StatusLamp(const LoggerViewState& view, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const LoggerViewState& view_;
};

// The show and hide images: a picture drawn large, painted to the control's size.
class PictureButton final : public QWidget {
    Q_OBJECT
public:
    PictureButton(const QString& file, QWidget* parent);
signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage image_;
};

} // namespace vz::logger
