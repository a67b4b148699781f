#pragma once

// The bit-switch editors: a small modal window with one two-entry switch per bit of a
// parameter word held in a row of its parent screen. Each change shows the running word in
// the parent row and on the status panel; closing the editor writes the word once through the
// parent row (frmAdvFilters for the Tracking and Factory screens' "AdvFilter" and "Mode Cntrl"
// rows, frmPumpCtrlDirFlags and frmPumpCtrllAdvCtrls for the Pump Control screen's rows 10 and 7).
// The close box writes; Escape closes the editor without writing and puts the parent row's text
// and panel 1 back as they were. The switches follow the rows' input rules (RowInput): a wheel
// turn changes one only when the user gave it the focus.
// Below the access level the editors need (BitEditorUnlocked) every switch is disabled, and a
// reserved switch always is; a click on a disabled switch says on panel 1 why.

#include "screens/setup/SetupLogic.h"

#include <QDialog>

#include <functional>

#include <vector>

class QComboBox;
class QLabel;

namespace vz {

class ParameterScreen;

// Writes word through row `row` of the parent screen of menu `menuNo`: the row shows the word,
// ParamWrFormat decides whether a write is due, and the row ends light green after a confirmed
// write and red after a failed one (or when its text came out empty). True when written.
bool WriteBitWord(ParameterScreen& parent, int menuNo, int row, int64_t word);

class BitSwitchEditor : public QDialog {
    Q_OBJECT
public:
    BitSwitchEditor(BitEditorDef def, ParameterScreen& parent, int parentMenu, int parentRow, int64_t word,
                    QWidget* parentWidget = nullptr);
    ~BitSwitchEditor() override;

    // The user chose entry `text` on switch `index` (what the switch's Validate does).
    void cboParameter_Validate(int index, const QString& text);
    QComboBox* switchBox(int index) const;
    QLabel* switchLabel(int index) const;
    int64_t word() const { return edit_.word(); }
    // True once the closing write ran.
    bool closed() const { return closed_; }

    void done(int result) override;

    // Shows the editor as its own window with its top-left corner at `at` and runs it until the
    // user closes it (or hands it to `runner` instead, when one is given); the closing write
    // runs either way.
    void runAt(const QPoint& at, const std::function<void(BitSwitchEditor&)>& runner);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Closes the editor without writing (Escape).
    void discard();

    BitWordEdit edit_;
    ParameterScreen& parent_;
    int parentMenu_;
    int parentRow_;
    std::vector<QComboBox*> boxes_;
    std::vector<QLabel*> labels_;
    // Why each switch is disabled; empty for a switch the user may change.
    std::vector<QString> whyLocked_;
    bool closed_ = false;
    QString parentText_;  // the parent row's text when the editor opened
    QString panelText_;   // panel 1's text when the editor opened
};

}  // namespace vz
