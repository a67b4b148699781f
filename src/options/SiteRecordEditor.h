#pragma once

// The record editor of clients, sites and device IDs (frmSiteInfo), as the Options dialog opens
// it. Until the editor is built, a stand-in says that it is not available yet.

#include <cstdint>

namespace vz {

class SiteRecordEditor {
public:
    enum Table { Clients = 0, Sites = 1, DeviceIds = 2 };

    virtual ~SiteRecordEditor();

    // Shows the editor modal on table iTable at record recordId (a new record when addNew);
    // returns when it has closed.
    virtual void showSiteInfo(int iTable, int32_t recordId, bool addNew) = 0;

    // The installed editor, or the stand-in while none is installed.
    static SiteRecordEditor& instance();
    // Installs editor (not owned; nullptr puts the stand-in back); returns the previous one.
    static SiteRecordEditor* setInstance(SiteRecordEditor* editor);
};

}  // namespace vz
