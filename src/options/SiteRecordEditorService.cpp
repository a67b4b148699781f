/*
 * Installs itself as the program's record editor for its lifetime and runs a new modal window on
 * the current main window for each call.
 */
#include "options/SiteRecordEditorService.h"

#include "options/frmSiteInfo.h"
#include "shell/MainShell.h"

#include <QApplication>
#include <QWidget>

namespace vz {

SiteRecordEditorService::SiteRecordEditorService()
    : previous_(SiteRecordEditor::setInstance(this))
{
}

SiteRecordEditorService::~SiteRecordEditorService()
{
    if (&SiteRecordEditor::instance() == this)
        SiteRecordEditor::setInstance(previous_);
}

std::optional<int32_t> SiteRecordEditorService::showSiteInfo(int iTable, int32_t recordId, bool addNew)
{
    MainShell* main = MainShell::current();
    if (!main)
        return std::nullopt;
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner)
        owner = dynamic_cast<QWidget*>(&main->view());
    frmSiteInfo window(*main, iTable, recordId, owner);
    // An empty table may already have opened in add mode; cmdNew_Click toggles and would then undo
    // it.
    if (addNew && !window.logic().addMode())
        window.logic().cmdNew_Click();
    window.exec();
    return window.logic().savedListId();
}

} // namespace vz
