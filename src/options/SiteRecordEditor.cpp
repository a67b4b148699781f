#include "options/SiteRecordEditor.h"

#include "shell/LaterServices.h"

#include <QString>

namespace vz {

namespace {

class StandInSiteRecordEditor final : public SiteRecordEditor {
public:
    std::optional<int32_t> showSiteInfo(int, int32_t, bool) override
    {
        NotAvailableYet(QStringLiteral("The record editor"));
        return std::nullopt;
    }
};

SiteRecordEditor* installedEditor = nullptr;

}  // namespace

SiteRecordEditor::~SiteRecordEditor()
{
    // An editor destroyed while still installed takes itself out, so that instance() does not hand
    // out the dead object.
    if (installedEditor == this)
        installedEditor = nullptr;
}

SiteRecordEditor& SiteRecordEditor::instance()
{
    if (installedEditor)
        return *installedEditor;
    static StandInSiteRecordEditor standIn;
    return standIn;
}

SiteRecordEditor* SiteRecordEditor::setInstance(SiteRecordEditor* editor)
{
    SiteRecordEditor* previous = installedEditor;
    installedEditor = editor;
    return previous;
}

}  // namespace vz
