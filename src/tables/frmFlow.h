#pragma once

// The head-to-flow window "Flow" (window 49): a second instance of the vessel window's design
// for the 32-point head-to-flow table of a level transmitter. It opens on the universal table
// (head and flow percentage entered point by point), with the six flow units, the full-scale
// value (the flow at the high level), the grid with its cell editor and the curve; "Write Flow"
// and "Read Flow" move the table through the transfer's flow variant. A vessel shape (0 to 4)
// comes in only through the unit's stored settings record after a read. The rules live in the
// widget-free parts of this folder (FlowTable, FlowWindowRules, VesselEntry, TableTransfer);
// this class holds the controls and runs the rules on their events.

#include "tables/TableWindow.h"

namespace vz::tables {

class frmFlow final : public TableWindow {
public:
    static constexpr int kWindowNumber = 49;

    explicit frmFlow(QWidget* parent = nullptr);
    ~frmFlow() override;

    void Form_Activate() override;

    QGroupBox* frame(int i) const;  // 0 required, 1 optional, 2 calculation, 3 flow type

private:
    void build();
    void Form_Load() override;

    // Shapes, buttons and slots
    void togVessel_MouseUp(int16_t index) override;
    void cmdFunction_Click(int index) override;
    void calculate();
    void enableButtons();
    void applyShapeSlots();
    void selectUnitAtOpening();
    void showGraph(bool show);
    QString shapeRecord(const QString& mode);

    // Level and calculation boxes
    void txtParameter_Validate(int index) override;
    void cboMeasure_Validate(int index) override;

    // ---- The window's own rules
    QString saveShapeRecord() override;
    SlotEntryResult enterSlot(int index, double newMm, const RegisterWriter& write) override;
    void shapeSlotTaken() override;
    void applyUnit(int index, bool rescale) override;
    QStringList gridHeadings() const override;
    void arrangePanelsFor(int16_t index) override;
    std::array<bool, 7> usedSlots() const override;
    void takeSavedShape(int16_t savedVesselId) override;

    // The levels were read at opening: without them there is no table to write or read into.
    bool spanRead_ = false;
};

}  // namespace vz::tables
