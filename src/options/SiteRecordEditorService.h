#pragma once

// The record editor as the Options dialog reaches it: a fresh frmSiteInfo, modal, for each
// showing. Constructing the service installs it; it puts the one before it back when it goes.

#include "options/SiteRecordEditor.h"

namespace vz {

class SiteRecordEditorService final : public SiteRecordEditor {
public:
    SiteRecordEditorService();
    ~SiteRecordEditorService() override;

    std::optional<int32_t> showSiteInfo(int iTable, int32_t recordId, bool addNew) override;

private:
    SiteRecordEditor* previous_ = nullptr;
};

} // namespace vz
