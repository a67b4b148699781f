#pragma once

// The program's two printed reports, made with the report engine from the definitions
// "setUpData.vrd" and "mapData.vrd" in the start folder:
// - the set-up report: the saved settings of one device (the working copy, a saved record,
//   the newest saved records, or an application template) from Parameter_tbl;
// - the echo-map report: the device's saved echo maps (MapData_tbl, MapDataDetail_tbl), the
//   newest first, as many as the user asks for.
//
// A report is always InitializeReport with the definition's file name, then, only when that
// returned true, one print procedure on the same object. Each InitializeReport makes a fresh
// engine and loads the definition again, so whatever a print procedure changed in sections
// and controls never carries over. The engine calls the page header and footer handlers back
// inside the print calls. The owner (the main window, the saved-settings window) keeps one
// object for its whole life.
//
// Everything printed is read from the Info database first, with bound values; progress and
// failures go to panel 1 of the status bar. A section or control the definition lacks, a
// database error and the other failures below end the report without showing it and leave
// the reason on panel 1.

#include "platform/reports/ReportEngine.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

namespace vz {

// The report logo of an edition: a picture file name in the start folder, empty when the
// edition has none.
QString ReportLogoFile(int editionCode);

class classReport {
public:
    classReport();
    ~classReport();
    classReport(const classReport&) = delete;
    classReport& operator=(const classReport&) = delete;

    // Makes a new engine, loads sReportName from the start folder and directs the output to
    // the screen. False when the definition is missing or malformed (its reason on panel 1).
    bool InitializeReport(const QString& sReportName);

    // Prints the saved settings of one device. lRecordNo: -1 the working copy, -1000 the
    // application template, above 0 that saved record, 0 the first iRecordsReq saved records
    // (newest printed first). True when printed, false after an error, nothing when fewer than
    // ten rows match (panel 1 says so; nothing printed, the report not ended).
    std::optional<bool> PrintSetupReport(int32_t lCompanyID, int32_t lSiteID, int32_t lDeviceId,
                                         const QString& strDeviceNo, int32_t lRecordNo, int16_t iRecordsReq);

    // Prints the saved echo maps of the device at iDeviceIndex of the device list (gvListRows),
    // asking how many of them, newest first.
    void PrintMapReport(int16_t iDeviceIndex);

    // The engine's NewPage and PrintFooter events: the page header, the page footer.
    void m_objReport_NewPage();
    void m_objReport_PrintFooter();

    // The engine of the last InitializeReport (nullptr before the first).
    ReportEngine* engine() { return m_objReport.get(); }
    // The text of the last database query a print procedure built.
    QString lastQuery() const { return m_strSQL; }

    // The texts of the set-up report.
    static constexpr const char* kNoApplication = "The application for this model hasn't been saved.";
    static constexpr const char* kNoSetting = "The setting for this device hasn't been saved.";

private:
    // The section whose name, in lower case, is lowerName (the handlers' search); nullptr.
    ReportSection* sectionByLowerName(const QString& lowerName);
    // The error path: panel 1 shows the reason and the report ends without being shown.
    void failReport(int errNo, const QString& text);

    std::unique_ptr<ReportEngine> m_objReport;
    QString m_strSQL;
    QString m_strConn;
};

} // namespace vz
