#pragma once

// "Quick Start - Modem Setup": the Quick Start screen (menu 0, window 0) of the remote link
// modem. Ten rows: the APN choice, the free APN text (only while the choice is "User APN"),
// the modem number, and the modem's memory-map rows; "Read All Parameters" and no Write All:
// a row is written when the user leaves it after changing it. The rules are LinkModemSetup's.

#include "link/LinkModemSetup.h"
#include "screens/common/ParameterScreenWidget.h"

namespace vz {

class frmQuickSVellLink : public ParameterScreenWidget {
    Q_OBJECT
public:
    explicit frmQuickSVellLink(QWidget* parent = nullptr);
    ~frmQuickSVellLink() override;

    void cmdFunction_Click(int index) override;
    void loadParameters(int32_t lModelNo) override;
    void applyRowDefinition(int32_t lModelNo) override;

    // The row events as the window's controls raise them (public for tests).
    void cboParameter_DblClick(int row) { logic_.cboParameter_DblClick(row); }
    void cboParameter_Validate(int row) { logic_.cboParameter_Validate(row); }

    LinkModemSetup& logic() { return logic_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void rowKeyFilter(int row, int16_t& KeyAscii) override;
    bool rowTakesEntry(int row, const QString& text) const override;

private:
    int rowOfWidget(const QObject* object) const;
    void Form_Load();

    LinkModemSetup logic_;
};

}  // namespace vz
