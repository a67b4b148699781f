/*
 * Runs the steps the parameter screens share on their rows: setting them up from the current
 * table, sending an edited row, undoing a refused entry and colouring rows as not read.
 * RowEditSequence is the gate for an edit and passes it to WriteChangedRow, which checks the
 * format, writes and colours. The Tag ties them together: PrepareRows clears it, and
 * RowEditSequence sends only a row tagged True.
 */
#include "params/ParameterScreen.h"

#include "params/ParamState.h"
#include "params/ParameterIO.h"

namespace vz {

// Defined out of line so that each interface has one home for its virtual table.
ParamComboBox::~ParamComboBox() = default;
ParamLabel::~ParamLabel() = default;
ParamButton::~ParamButton() = default;
ParameterScreen::~ParameterScreen() = default;

void PrepareRows(ParameterScreen& screen, int menuNo, int lastRow)
{
    const ParamTable& table = params().gvParamTable;
    for (int r = 0; r <= lastRow; ++r) {
        ParamComboBox* combo = screen.cboParameter(r);
        ParamLabel* label = screen.labParameter(r);
        if (!combo || !label)
            continue;
        const QString text = table.at(menuNo, r, ParamColumn::Label).toText();
        label->setCaption(text + table.at(menuNo, r, ParamColumn::LabelSuffix).toText());
        combo->setShowDropButtonWhen(table.at(menuNo, r, ParamColumn::Type).toNumber() == 1 ? kDropButtonFocus
                                                                                            : kDropButtonNever);
        combo->setTag(kTagFalse);
        // A suffix alone does not show a row; the label text decides.
        const bool shown = !text.isEmpty();
        combo->setVisible(shown);
        label->setVisible(shown);
    }
}

RowWriteResult WriteChangedRow(ParameterScreen& screen, int row, int menuNo, bool oldAmpSoftVer)
{
    if (!ParamWrFormat(row, menuNo, screen))
        return RowWriteResult::NotDue;
    // Fetched after the format check, so the emptiness test below sees the text that check left.
    ParamComboBox* box = screen.cboParameter(row);
    if (!box)
        return RowWriteResult::NotDue;
    if (box->Text().isEmpty()) {
        box->setBackColor(kRowFailed);
        return RowWriteResult::EmptyText;
    }
    const bool written = ParameterWrite(row, row, menuNo, screen, oldAmpSoftVer);
    // The row's own edit ends light green when confirmed; write-all leaves cyan.
    if (ParamComboBox* again = screen.cboParameter(row))
        again->setBackColor(written ? kRowOk : kRowFailed);
    return written ? RowWriteResult::Written : RowWriteResult::Failed;
}

bool RowEditSequence(ParameterScreen& screen, int row, int menuNo, bool oldAmpSoftVer)
{
    ScreenInUse use(screen);
    ParamComboBox* combo = screen.cboParameter(row);
    if (!combo)
        return false;
    // A screen without button 0 is not held back.
    if (ParamButton* read = screen.cmdFunction(0); read && !read->Enabled())
        return false;  // a read-all or write-all of the screen is running
    if (combo->Text() == kNotApplicable || combo->Tag() != kTagTrue)
        return false;

    const RowWriteResult result = WriteChangedRow(screen, row, menuNo, oldAmpSoftVer);
    if (result == RowWriteResult::EmptyText)
        return false;  // the row stays marked
    // Cleared after a failed write too, so leaving the row again sends nothing until the next
    // change.
    if (ParamComboBox* box = screen.cboParameter(row))
        box->setTag(kTagFalse);
    return result == RowWriteResult::Written;
}

void PutBackRow(ParamComboBox& box, const std::optional<QString>& unitText, const std::optional<QString>& shownBefore)
{
    if (box.isNumericRow()) {
        // With neither text at hand the row goes blank rather than keep the refused entry.
        box.setText(unitText ? *unitText : shownBefore.value_or(QString()));
        return;
    }
    if (!shownBefore)
        return;
    // Empty text means no entry was selected, hence index -1.
    if (shownBefore->isEmpty())
        box.setListIndex(-1);
    else
        box.setText(*shownBefore);
}

void MarkRowsNotRead(ParameterScreen& screen, int lastRow)
{
    if (!screen.Visible())
        return;
    for (int r = 0; r <= lastRow; ++r) {
        if (ParamComboBox* combo = screen.cboParameter(r))
            combo->setBackColor(kRowNotRead);
    }
}

}  // namespace vz
