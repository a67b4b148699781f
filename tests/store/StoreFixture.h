#pragma once

// A seeded Info database for the saved-settings dialog's tests: clients, sites and devices, saved
// records written as the store writes them, and the set-up windows as plain parameter screens
// for captures (the main window's OpenSetupForms answers that they are open and read).

#include "TestPaths.h"
#include "FakeScreen.h"
#include "Installed.h"

#include "core/FormRegistry.h"
#include "core/ShellState.h"
#include "db/DatabaseFiles.h"
#include "db/ReferenceData.h"
#include "db/SavedSettings.h"
#include "params/ParamState.h"
#include "platform/system/Database.h"
#include "shell/LaterServices.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace vz::test {

struct LoaderStub final : SetupFormsLoader {
    bool result = true;
    int calls = 0;
    bool OpenSetupForms(bool) override
    {
        ++calls;
        return result;
    }
};

// The set-up windows as the restore and the dialog reach them: the fake screens, opened and
// unloaded with a record of each call.
struct WindowsStub final : SetupFormWindows {
    std::map<FormId, FakeScreen*> screens;
    QStringList calls;
    std::function<void()> onOpen;  // runs at every opening (what the restore's state is then)
    ParameterScreen* openSetupForm(FormId id) override
    {
        calls << QStringLiteral("open %1").arg(int(id));
        if (onOpen)
            onOpen();
        auto it = screens.find(id);
        return it == screens.end() ? nullptr : it->second;
    }
    void unloadSetupForm(FormId id) override { calls << QStringLiteral("unload %1").arg(int(id)); }
    void loadInfoParameters(int32_t) override {}
    void blockReadInfo(bool) override {}
    void ImageShow_Click() override { calls << QStringLiteral("ImageShow_Click"); }
    void setSw4Smart(const QString& bits) override { calls << QStringLiteral("setSw4Smart ") + bits; }
    void showRestoredInfoType(const QString& text) override { calls << QStringLiteral("type ") + text; }
};

class StoreFixture : public ::testing::Test {
protected:
    StoreFixture()
    {
        ShellState::reset();
        ParamState::reset();
        FormRegistry::reset();
        SavedSettingsState::reset();
        DbState::reset();
        shell().gsInfoDir = dir.filePath("info");
        shell().gsBaseDir = vzTestPath(VZ_TEST_DATA_DIR);
        shell().identity.ModelCode = 0;
        shell().glClientID = 1;
        shell().glSiteID = 1;
        shell().glDeviceID = 1;
        shell().gbyAccessPriority = 3;
        QString why;
        EXPECT_TRUE(DatabaseFiles::ensureInfoDatabase(infoPath(), &why)) << why.toStdString();
        previousLoader = SetupFormsLoader::setInstance(&loader);
        previousWindows = SetupFormWindows::setInstance(&windows);
    }
    ~StoreFixture() override
    {
        SetupFormsLoader::setInstance(previousLoader);
        SetupFormWindows::setInstance(previousWindows);
        FormRegistry::reset();
        ShellState::reset();
        ParamState::reset();
        SavedSettingsState::reset();
        DbState::reset();
    }

    QString infoPath() const { return dir.filePath("info/KeltavoxInfo.mdb"); }
    QString panel() const { return status.panelText(kPanelStatus); }

    void exec(const QString& sql, const QVariantList& binds = {})
    {
        Database db;
        ASSERT_TRUE(db.openFile(infoPath(), Database::Mode::ReadWrite));
        ASSERT_TRUE(db.exec(sql, binds)) << db.errorText().toStdString() << " in " << sql.toStdString();
    }
    QList<QVariantList> query(const QString& sql, const QVariantList& binds = {})
    {
        Database db;
        EXPECT_TRUE(db.openFile(infoPath(), Database::Mode::ReadOnly));
        const auto r = db.query(sql, binds);
        EXPECT_TRUE(r.has_value()) << db.errorText().toStdString();
        return r ? r->rows : QList<QVariantList>{};
    }

    // Ten rows of a saved record as the store leaves them; its number is its first row's key.
    int storeRecord(int client, int site, int device, const QString& deviceNo, const QString& when,
                    const QString& memo, int rows = 10)
    {
        int first = 0;
        for (int i = 0; i < rows; ++i) {
            exec(QStringLiteral("INSERT INTO Parameter_tbl (CustomerID, SiteID, DeviceID, DeviceNo, FormID, RecordNo,"
                                " DateTime, Memo, Model) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {client, site, device, deviceNo, i < 6 ? (i == 0 ? 10 : i - 1) : 10000, first,
                  i == 0 ? QVariant(when) : QVariant(), i == 0 ? QVariant(memo) : QVariant(),
                  i == 0 ? QVariant(QStringLiteral("Acoustic Wave")) : QVariant()});
            if (i == 0) {
                first = query(QStringLiteral("SELECT MAX(ParaId) FROM Parameter_tbl")).value(0).value(0).toInt();
                exec(QStringLiteral("UPDATE Parameter_tbl SET RecordNo = ? WHERE ParaId = ?"), {first, first});
            }
        }
        return first;
    }

    // The six set-up windows of a level transmitter, loaded and read: rows labelled
    // "L<menu>.<row>", working value row + 1 + offset, shown text "v<row>".
    void openAllWindows(int offset = 0)
    {
        for (auto [menu, rowCount] : {std::pair{10, 13}, {0, 22}, {1, 20}, {2, 22}, {3, 35}, {4, 35}}) {
            FakeScreen& s = screens.try_emplace(int16_t(menu), rowCount).first->second;
            for (int r = 0; r < rowCount; ++r) {
                ParamTable& t = params().gvParamTable;
                t.set(menu, r, ParamColumn::Label, QStringLiteral("L%1.%2").arg(menu).arg(r));
                t.set(menu, r, ParamColumn::WorkingValue, r + 1 + offset);
                s.row(r).text = QStringLiteral("v%1").arg(r + offset);
                if (r >= 31)
                    s.labels[size_t(r)].visible = false;
            }
            const FormId id = *FormIdByIndex(int16_t(menu), shell().identity.ModelCode);
            FormRegistry::instance().registerForm(id, &s);
            shell().gFormOpen[size_t(menu)] = uint8_t(menu == 0 ? 1 : menu);
        }
    }

    QTemporaryDir dir;
    ScopedStatus status;
    ScopedPrompts prompts;
    ScopedVirtualClock clock;
    LoaderStub loader;
    WindowsStub windows;
    SetupFormsLoader* previousLoader = nullptr;
    SetupFormWindows* previousWindows = nullptr;
    std::map<int16_t, FakeScreen> screens;
};

}  // namespace vz::test
