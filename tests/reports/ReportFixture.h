#pragma once

// What the report tests share: a start folder holding copies of the shipped report
// definitions and logo, an Info database in its own folder seeded with the client "Acme Water",
// the site "North Basin" and the device "7" ("Inlet sump"), saved-settings records made by the
// program's own routines, echo maps, the recording report output, scripted prompts and a
// recording status bar.

#include "TestPaths.h"
#include "Installed.h"

#include "core/ConnectionString.h"
#include "core/FormRegistry.h"
#include "core/ShellState.h"
#include "db/DatabaseFiles.h"
#include "db/SavedSettings.h"
#include "platform/system/Database.h"
#include "platform/reports/ReportEngine.h"
#include "reports/classReport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vz::test {

class ReportFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ShellState::reset();
        FormRegistry::reset();
        SavedSettingsState::reset();
        previousOutput = ReportOutput::setInstance(&output);
        ASSERT_TRUE(QDir().mkpath(startDir()));
        for (const char* file : {"setUpData.vrd", "mapData.vrd", "ZRX_Logo_rpt.png", "ZRX_Logo_rpt@8x.png"})
            ASSERT_TRUE(QFile::copy(vzTestPath(VZ_TEST_DATA_DIR "/") + file, startDir() + "/" + file)) << file;
        shell().gsBaseDir = startDir();
        shell().gsInfoDir = dir.filePath("info");
        shell().gbyEditionCode = 10;
        QString why;
        ASSERT_TRUE(DatabaseFiles::ensureInfoDatabase(dir.filePath("info/") + DatabaseFileName("Info"), &why))
            << why.toStdString();
        ASSERT_TRUE(db.open(GetConnectionString("Info")));
        ASSERT_TRUE(db.exec("INSERT INTO Company_tbl (CompanyID, Client, Address, Deleted) VALUES (3, 'Acme Water', '', 0)"));
        ASSERT_TRUE(db.exec("INSERT INTO SiteInfo_tbl (SiteID, Site, GSM_No, CompanyID, Deleted)"
                            " VALUES (2, 'North Basin', '0712345678', 3, 0)"));
        ASSERT_TRUE(db.exec("INSERT INTO TagInfo_tbl (TagNo, Description, SiteID, Deleted) VALUES ('7', 'Inlet sump', 2, 0)"));
        tagId = db.lastInsertId().toInt();
        shell().glClientID = 3;
        shell().glSiteID = 2;
        shell().gvListRows = {{tagId, QStringLiteral("7")}};
    }
    void TearDown() override
    {
        db.close();
        ReportOutput::setInstance(previousOutput);
        SavedSettingsState::reset();
        FormRegistry::reset();
        ShellState::reset();
    }

    QString startDir() const { return dir.filePath("start"); }

    // Rewrites a line of a copied definition: every match of pattern becomes replacement.
    void editDefinition(const QString& file, const QString& pattern, const QString& replacement)
    {
        QFile f(startDir() + "/" + file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(f.readAll());
        f.close();
        const QString before = text;
        text.replace(QRegularExpression(pattern, QRegularExpression::MultilineOption), replacement);
        ASSERT_NE(text, before) << pattern.toStdString();
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }

    // The ten windows of a capture: the Info row, then Quick Start, Output Adjustment,
    // Transducer Set-up, Tracking and Factory, each with `rows` labelled groups whose shown
    // text is "<tag> w<slot> r<row>".
    WorkingCopy capture(const QString& tag, int rows = 3, const QString& model = QStringLiteral("Acoustic Wave"))
    {
        WorkingCopy copy;
        copy.customerId = 3;
        copy.siteId = 2;
        copy.deviceId = tagId;
        copy.deviceNo = QStringLiteral("7");
        copy.type = 0;
        copy.model = model;
        copy.memo = QStringLiteral("Unit is ") + tag;
        const int16_t forms[] = {10, 0, 1, 2, 3, 4};
        for (int w = 0; w < 6; ++w) {
            SettingsWindow window;
            window.formId = forms[w];
            for (int r = 0; r < rows; ++r)
                window.groups << SettingsGroup{QStringLiteral("Row %1:").arg(r), QString::number(r),
                                               QStringLiteral("%1 w%2 r%3").arg(tag).arg(w).arg(r), r};
            copy.windows << window;
        }
        return copy;
    }

    // Captures and stores a saved record dated day d of March 2026; its RecordNo.
    int32_t storeRecord(const WorkingCopy& copy, int day, const QString& memo)
    {
        savedSettings().now = [day] { return QDateTime(QDate(2026, 3, day), QTime(10, 0, 0)); };
        EXPECT_TRUE(WriteWorkingCopy(copy));
        EXPECT_TRUE(StoreSettingsRecord(3, 2, tagId, QStringLiteral("7"), memo, false));
        const auto r = db.query("SELECT MAX(RecordNo) FROM Parameter_tbl");
        return r ? r->rows.value(0).value(0).toInt() : 0;
    }

    // A saved echo map with `rows` echo rows: echo n starts at n + 0.0004 m, gain n + 0.5.
    int32_t storeMap(int noOfEchoes, int rows, const QString& memo = {})
    {
        EXPECT_TRUE(db.exec("INSERT INTO MapData_tbl (DateTime, CustomerId, siteId, DeviceID, DeviceNo, MapGain,"
                            " recovermax, Slope, SlopeInc, NoOfEchoes, Memo) VALUES (?, 3, 2, ?, '7', 2.345, 1.5, 3,"
                            " 0.25, ?, ?)",
                            {QStringLiteral("2026-03-0%1 08:00:00").arg(++maps), tagId, noOfEchoes,
                             memo.isEmpty() ? QVariant() : QVariant(memo)}))
            << db.errorText().toStdString();
        const int32_t id = db.lastInsertId().toInt();
        // Stored out of order: the report sorts them by start distance.
        for (int n = rows; n >= 1; --n) {
            EXPECT_TRUE(db.exec("INSERT INTO MapDataDetail_tbl (MapDataId, mapechono, startdist, EndDist, gain, size,"
                                " Peak) VALUES (?, ?, ?, ?, ?, 1.23456, 100)",
                                {id, n, n + 0.0004, n + 0.5, n + 6.5}));
        }
        return id;
    }

    const ReportDocument& lastReport()
    {
        static const ReportDocument none;
        if (output.presented.empty()) {
            ADD_FAILURE() << "no report was shown";
            return none;
        }
        return output.presented.back().document;
    }

    // The values a control had in each printed copy of a section, in order.
    static QStringList valuesOf(const ReportDocument& doc, const QString& section, const QString& control)
    {
        QStringList values;
        for (const PrintedSection* s : doc.printed()) {
            if (s->name == section)
                values << s->control(control)->text();
        }
        return values;
    }
    static const PrintedSection* firstOf(const ReportDocument& doc, const QString& section)
    {
        for (const PrintedSection* s : doc.printed())
            if (s->name == section)
                return s;
        return nullptr;
    }

    QTemporaryDir dir;
    ScopedStatus status;
    ScopedPrompts prompts;
    RecordingReportOutput output;
    ReportOutput* previousOutput = nullptr;
    Database db;
    int32_t tagId = 0;
    int maps = 0;
    classReport report;
};

} // namespace vz::test
