#pragma once

// The record editor of clients, sites and device IDs (frmSiteInfo), as the Options dialog opens
// it. The program installs the window's service (SiteRecordEditorService); without one (tests of
// the dialog's logic alone) a stand-in says that it is not available yet.

#include <cstdint>
#include <optional>

namespace vz {

class SiteRecordEditor {
public:
    enum Table { Clients = 0, Sites = 1, DeviceIds = 2 };

    virtual ~SiteRecordEditor();

    // Shows the editor modal on table iTable at record recordId (a new record when addNew);
    // returns when it has closed, with what the dialog's list of that level should select: the
    // key of the record saved last (for device IDs its device ID), nothing when none was saved.
    virtual std::optional<int32_t> showSiteInfo(int iTable, int32_t recordId, bool addNew) = 0;

    // The installed editor, or the stand-in while none is installed.
    static SiteRecordEditor& instance();
    // Installs editor (not owned; nullptr puts the stand-in back); returns the previous one.
    static SiteRecordEditor* setInstance(SiteRecordEditor* editor);
};

}  // namespace vz
