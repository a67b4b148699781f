#pragma once

// The record editor of clients, sites and device IDs (frmSiteInfo) without its widgets: the
// load, the record shown, navigation through the list, Add New / Undo Add, Save and Delete
// through SiteRecordStore, the checks of a box when it is left, the key filter, the model list
// and "Write ID". The window shows SiteInfoForm and hands the user's entries back; every text
// that is not a box goes to panel 1 of the main window's status bar.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace vz {

class MainShell;
struct SiteRecordTable;

// The editor's controls as data. Boxes are numbered as the window's: 1 to 8; index 0 unused.
struct SiteInfoForm {
    QString caption;
    int helpContext = 0;
    std::array<QString, 9> labels;    // labSiteInfo(1..8): the field's name + " : "
    std::array<QString, 9> boxes;     // cboSiteInfo(1..8)
    std::array<int, 9> maxLength{};   // the characters a box takes
    int fieldCount = 0;               // boxes in use; 7 hides row 8
    QString notes;                    // txtSiteInfoNotes
    bool modelBox = false;            // box 3 is the model list (device table)
    QStringList models;               // the model list: the model numbers
    int modelIndex = -1;              // the chosen model; -1 none
    bool modelEnabled = true;         // editions 9 and 10 keep the model they give a new device
    QString newCaption = QStringLiteral("Add New");
    QString saveCaption = QStringLiteral("Update");
    bool delEnabled = true;
    bool newEnabled = true;
    bool saveEnabled = true;
    bool nextEnabled = true;          // "<"
    bool prevEnabled = true;          // ">"
    bool writeIdVisible = false;      // "Write ID", device table only
    bool writeIdEnabled = false;
};

class SiteInfoLogic {
public:
    // table: 0 clients, 1 sites, 2 devices; recordId the key shown first.
    SiteInfoLogic(MainShell& main, int table, int32_t recordId);

    SiteInfoForm& form() { return f_; }
    const SiteInfoForm& form() const { return f_; }

    // The window's Load: the list, the record, add mode for an empty list or the link modem's row.
    void Form_Load();
    // Activate: the buttons.
    void Form_Activate() { RefreshButtons(); }

    // The buttons.
    void cmdNext_Click();   // "<": the following record
    void cmdPrev_Click();   // ">": the preceding record
    void cmdNew_Click();    // "Add New" / "Undo Add"
    bool cmdSave_Click();   // "Update" / "Save"; true when written
    bool cmdDel_Click();    // "Delete"; true when written
    void cmdUndo_Click();   // shows the current record again
    bool cmdAddWr_Click(const std::function<void(bool)>& busy = {}); // "Write ID"

    // Leaving box i (1 to 8): its check; the box may get another value. An entry that is no
    // whole number where one is needed (the device ID, a number column) is refused: the box
    // shows its stored value again, the refusal is said, and the save or "Write ID" that
    // follows (the click that took the focus away) is refused with it, so that nothing is
    // stored or written on an entry the user did not make.
    void cboSiteInfo_Validate(int i);
    // Whether character ch may be typed into box i (Enter is the window's: it moves on).
    bool keyAllowed(int i, QChar ch) const;

    // What the Options dialog's list of this level selects after the editor has closed: the
    // key of the record saved last (for devices its device ID); nothing when nothing was saved.
    std::optional<int32_t> savedListId() const { return savedListId_; }

    // State the tests look at.
    bool addMode() const { return addMode_; }
    int32_t recordId() const { return recordId_; }
    int recordCount() const { return recordCount_; }
    int currentIndex() const { return curIndex_; }
    int table() const { return table_; }

    // The window takes the focus to box 1 (Add New, a delete of the last record).
    std::function<void()> focusFirstBox;

private:
    void SitInfoDataRefresh();
    void ShowRecord();
    void RefreshButtons();
    void refreshList();
    void emptyBoxes();
    bool AddToDataBase(bool deleting);
    bool takeRefusal();
    QVariantList boxValues() const;
    int32_t listKey(int row) const;
    int indexOfKey(int32_t key) const;
    bool isLinkModemRow() const;
    QString connection() const;

    MainShell& main_;
    const int table_;
    const SiteRecordTable* def_ = nullptr;
    SiteInfoForm f_;
    int32_t recordId_ = 0;
    int32_t parentId_ = 0;
    QList<QVariantList> records_;  // vRecordList: the listed records, column 0 their key
    int recordCount_ = 0;
    int curIndex_ = 0;
    QVariantList stored_;          // the record shown as stored: key, fields, notes
    bool addMode_ = false;
    bool loading_ = false;
    std::optional<int32_t> savedListId_;
    int refusedBox_ = 0;           // the box whose entry was refused when left, until saved or left again
    QString refusal_;              // what was said then
};

} // namespace vz
