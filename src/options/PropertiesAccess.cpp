// The Options dialog's access level: a password typed into its box is checked against the
// edition's system-wide table, and gives the level and the credential the save stores.

#include "options/PropertiesLogic.h"

#include "core/ShellState.h"
#include "options/PropertiesLogicParts.h"
#include "platform/windows/Prompts.h"
#include "shell/AccessPasswords.h"
#include "shell/MainShell.h"

namespace vz {

using namespace properties;

void PropertiesLogic::txtPassword_Change()
{
    passwordChanged_ = true;
}

void PropertiesLogic::txtPassword_Validate()
{
    // Only a password typed here counts: leaving the empty box keeps the level in force.
    if (!passwordChanged_)
        return;
    ShellState& sh = shell();
    QString credential;
    // The edition's table: built in, or from the system-wide file; never from the user's settings.
    const AccessTableFile table = ReadSystemAccessTable();
    int level = AccessPasswords(sh.gbyEditionCode, table.entries).levelOfPassword(f_.txtPassword.text, &credential);
    if (level < 0) {
        Prompts::instance().message(QStringLiteral("Password is incorrect.") + kCrLf
                                        + QStringLiteral("Access Level Reset to Basic."),
                                    Prompts::OKOnly, Prompts::Critical, QStringLiteral("Invalid Password"));
        f_.txtPassword.text.clear();
        level = 0;
    }
    if (level == 0)
        credential.clear();
    passwordChecked_ = true;
    checkedLevel_ = level;
    checkedCredential_ = credential;
    f_.cboAccessPriority.items = AccessLevelNamesFor(level);
    f_.cboAccessPriority.index = level < f_.cboAccessPriority.items.size() ? level : -1;
    f_.chkInfoPath.visible = level == 6;
    notify();
}

// 6. of the save: the level and its credential change only when a password was typed and
// checked; the main window's controls follow the new level at once, not at its next activation.
void PropertiesLogic::takeAccessLevel()
{
    if (!passwordChecked_)
        return;
    ShellState& sh = shell();
    sh.gbyAccessPriority = uint8_t(checkedLevel_);
    sh.gsPassword = checkedCredential_;
    main_.applyAccessLevel();
}

}  // namespace vz
