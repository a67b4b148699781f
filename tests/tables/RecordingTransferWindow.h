#pragma once

// A plain stand-in for a table window, so that a table transfer runs against the simulator
// without a window: it records the settings record type it is asked to save and load.

#include "shell/ProgressBarView.h"
#include "tables/TableTransfer.h"

#include <QStringList>

namespace vz::test {

using namespace vz::tables;

class RecordingWindow final : public TableTransferWindow {
public:
    bool closing() const override { return false; }
    int unitListIndex() const override { return 2; }
    bool saveSettings(int recordType) override
    {
        savedType = recordType;
        return true;
    }
    void enableShapeInputs() override {}
    void showFsv() override {}
    void showLevelBoxes(bool) override {}
    VesselSettingsRead loadSettings(int recordType) override
    {
        loadedType = recordType;
        return {};
    }
    void disableShapeEntries() override {}
    void takeSavedShape(int16_t) override {}
    void arrangePanels() override {}
    void refreshTable() override {}
    int unitCount() const override { return 6; }
    void selectUnit(int) override {}
    void showDensity() override {}
    int savedType = 0;
    int loadedType = 0;
};

class RecordingProgress final : public ProgressBarView {
public:
    void showProgressBar(int value, int max) override { seen << QStringLiteral("show %1/%2").arg(value).arg(max); }
    void setProgressValue(int value) override { seen << QStringLiteral("%1").arg(value); }
    void hideProgressBar() override { seen << QStringLiteral("hide"); }
    QStringList seen;
};

}  // namespace vz::test
