#include "reports/classReport.h"

#include "core/ConnectionString.h"
#include "core/EntryFilters.h"
#include "core/LeadingNumber.h"
#include "core/Names.h"
#include "core/Neighbours.h"
#include "core/NumberFormat.h"
#include "core/NumberReader.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "platform/system/Database.h"
#include "platform/windows/Prompts.h"

#include <QDate>
#include <QDir>

#include <array>
#include <cmath>
#include <vector>

namespace vz {

namespace {

constexpr int kErrDatabase = 3704;        // the database could not be opened or a query failed
constexpr int kErrNoCurrentRecord = 3021; // fewer rows than the report needs
constexpr int kErrSubscript = 9;          // a value outside the report's tables
constexpr int kErrTypeMismatch = 13;      // an answer that is no number
constexpr int kErrInvalidUse = 94;        // a NULL where a value is needed

constexpr int32_t kWhite = 0x00FFFFFF;
constexpr int32_t kLightYellow = 0x00C0FFFF;
constexpr int32_t kBlack = 0;
constexpr int32_t kRed = 255;

constexpr int kParameterItems = 31;       // parameters 0 to 30 of a window
constexpr int kGridColumns = 6;           // the six window slots of the set-up grid
constexpr int kMapRowLimit = 501;         // lines of the echo-map report
// The site records hold this number where no site name was entered.
const QString kPlaceholderPhoneNo = QStringLiteral("0000000000");

// A failure of a print procedure: its error number and the text for panel 1.
struct ReportFailure {
    int errNo;
    QString text;
};

void openInfo(Database& db)
{
    if (!db.open(GetConnectionString(QStringLiteral("Info")), Database::Mode::ReadOnly))
        throw ReportFailure{kErrDatabase, db.errorText()};
}

ResultSet runQuery(Database& db, const QString& sql, const QVariantList& binds)
{
    auto r = db.query(sql, binds);
    if (!r)
        throw ReportFailure{kErrDatabase, db.errorText()};
    return std::move(*r);
}

QString textOf(const QVariant& v)
{
    return FormatNullSafe(v);
}

// One window slot of a record as the set-up report reads it.
struct SettingsSlot {
    QString dateTime;
    QString model;        // the model text in force for this row (the last one met)
    int noOfParameters = 0;
    int formId = 0;
    QString caption;
    QString memo;
    std::array<QString, kParameterItems> labels;
    std::array<QString, kParameterItems> values;
};

using SettingsRecord = std::array<SettingsSlot, 10>;

// The set-up query: the record's rows with the names the report prints. Column names and
// table names are fixed here; every value is bound.
QString setupQuery(int32_t lRecordNo)
{
    QString columns = QStringLiteral(
        "Parameter_tbl.ParaId, Parameter_tbl.DateTime, Parameter_tbl.Model, Parameter_tbl.NoOfParameters, "
        "Parameter_tbl.FormID, Parameter_tbl.Memo, Company_tbl.Client, SiteInfo_tbl.Site, SiteInfo_tbl.GSM_No, "
        "TagInfo_tbl.Description");
    for (int p = 0; p < kParameterItems; ++p)
        columns += QStringLiteral(", Parameter_tbl.Parameter_%1_1, Parameter_tbl.Parameter_%1_3").arg(p);
    return QStringLiteral("SELECT ") + columns
           + QStringLiteral(" FROM Parameter_tbl, Company_tbl, SiteInfo_tbl, Form_tbl, TagInfo_tbl"
                            " WHERE Parameter_tbl.FormID = Form_tbl.Id"
                            " AND Parameter_tbl.CustomerID = Company_tbl.CompanyID"
                            " AND Parameter_tbl.SiteID = SiteInfo_tbl.SiteID"
                            " AND Parameter_tbl.DeviceID = TagInfo_tbl.TagID"
                            " AND Parameter_tbl.CustomerID = ?"
                            " AND Parameter_tbl.SiteID = ?"
                            " AND Parameter_tbl.DeviceID = ?")
           + (lRecordNo != 0 ? QStringLiteral(" AND Parameter_tbl.RecordNo = ?")
                             : QStringLiteral(" AND Parameter_tbl.RecordNo > 0"))
           + QStringLiteral(" AND Parameter_tbl.Deleted = 0 ORDER BY Parameter_tbl.ParaId");
}

// "00" of a device number; a text that is no number stays as it is.
QString deviceNoText(const QString& strDeviceNo)
{
    const auto n = NumericText(strDeviceNo);
    return n ? FormatPicture(*n, QStringLiteral("00")) : strDeviceNo;
}

void setLogo(ReportEngine& engine)
{
    const QString logo = ReportLogoFile(shell().gbyEditionCode);
    if (!logo.isEmpty())
        engine.Section(QStringLiteral("PageHeader")).Control(QStringLiteral("logo")).value =
            QDir(shell().gsBaseDir).filePath(logo);
}

// One line of the echo-map report: the map's texts and one echo's.
using MapRow = std::array<QString, 16>;

QString required(const ResultSet& r, int row, const QString& column, int32_t mapId)
{
    const QVariant v = r.value(row, column);
    if (v.isNull())
        throw ReportFailure{kErrInvalidUse,
                            QStringLiteral("The saved map %1 has no value in %2.").arg(mapId).arg(column)};
    return textOf(v);
}

double requiredNumber(const ResultSet& r, int row, const QString& column, int32_t mapId)
{
    const QVariant v = r.value(row, column);
    if (v.isNull())
        throw ReportFailure{kErrInvalidUse,
                            QStringLiteral("The saved map %1 has no value in %2.").arg(mapId).arg(column)};
    return v.toDouble();
}

} // namespace

QString ReportLogoFile(int editionCode)
{
    switch (editionCode) {
    case 0: return QStringLiteral("Vell_Logo.png");
    case 4: return QStringLiteral("Mervalon-logo2.png");
    case 5: return QStringLiteral("ikarn_logo_O_rpt.png");
    case 6: return QStringLiteral("MQZ_MARUNEL_logo_smaller.png");
    case 7: return QStringLiteral("JQD_Logo2.png");
    case 8: return QStringLiteral("NLRVell_logo_NoBg_H60.png");
    case 9: return QStringLiteral("Pirtan Logo 2.png");
    case 10: return QStringLiteral("ZRX_Logo_rpt.png");
    default: return {};
    }
}

classReport::classReport() = default;
classReport::~classReport() = default;

bool classReport::InitializeReport(const QString& sReportName)
{
    SetStatusPanel(QStringLiteral("Initialise report..."));
    m_objReport.reset();
    SetStatusPanel(QStringLiteral("Set new report..."));
    m_objReport = std::make_unique<ReportEngine>();
    m_objReport->onNewPage = [this] { m_objReport_NewPage(); };
    m_objReport->onPrintFooter = [this] { m_objReport_PrintFooter(); };
    SetStatusPanel(QStringLiteral("Check report..."));
    BusyPointer busy;
    const QString path = QDir(shell().gsBaseDir).filePath(sReportName);
    SetStatusPanel(QStringLiteral("Load report from ") + path);
    if (!m_objReport->LoadReport(path)) {
        // The reason stays on the panel: a report that cannot load is not announced as ready.
        SetStatusPanel(m_objReport->lastError());
        return false;
    }
    SetStatusPanel(QStringLiteral("Output report to screen"));
    m_objReport->SetOutput(1, 2);
    SetStatusPanel(QStringLiteral("Initialize report successfully"));
    return true;
}

ReportSection* classReport::sectionByLowerName(const QString& lowerName)
{
    if (!m_objReport)
        return nullptr;
    for (int i = 1; i <= m_objReport->SectionCount(); ++i) {
        ReportSection& s = m_objReport->Section(i);
        if (s.Name().toLower() == lowerName)
            return &s;
    }
    return nullptr;
}

void classReport::m_objReport_NewPage()
{
    ReportSection* header = sectionByLowerName(QStringLiteral("pageheader"));
    if (!header)
        return;
    header->Control(QStringLiteral("date")).value = QDate::currentDate();
    m_objReport->PrintSection(header->Name());
}

void classReport::m_objReport_PrintFooter()
{
    ReportSection* footer = sectionByLowerName(QStringLiteral("pagefooter"));
    if (!footer)
        return;
    ReportControl& number = footer->Control(QStringLiteral("PageNumber"));
    number.value = number.value.toInt() + 1;
    m_objReport->PrintSection(footer->Name());
}

void classReport::failReport(int errNo, const QString& text)
{
    ShowStatus(errNo, text);
    if (m_objReport)
        m_objReport->CancelReport();
}

namespace {

// What the set-up report prints: the device's texts from the first row and the records read.
struct SetupReportData {
    QString client;
    QString site;
    QString gsm;
    bool gsmNull = true;
    QString description;
    int records = 1;
    int gridRows = 0;  // the most parameters any window slot holds
    std::vector<SettingsRecord> table;
};

// One saved row into its window slot. model carries the last model text met, which rows
// without one keep.
void readSettingsSlot(const ResultSet& rows, int row, QString& model, SettingsSlot& slot)
{
    slot.dateTime = textOf(rows.value(row, QStringLiteral("DateTime")));
    slot.memo = textOf(rows.value(row, QStringLiteral("Memo")));
    slot.formId = rows.value(row, QStringLiteral("FormID")).toInt();
    const QVariant m = rows.value(row, QStringLiteral("Model"));
    if (!m.isNull())
        model = m.toString();
    slot.model = model;
    if (slot.formId != 10000)
        slot.caption = GetFormTitle(int16_t(slot.formId), model);
    slot.noOfParameters = rows.value(row, QStringLiteral("NoOfParameters")).toInt();
    if (slot.noOfParameters > kParameterItems || slot.noOfParameters < 0) {
        throw ReportFailure{kErrSubscript,
                            QStringLiteral("A saved settings row holds %1 parameters; at most %2 can be "
                                           "reported.")
                                .arg(slot.noOfParameters)
                                .arg(kParameterItems)};
    }
    for (int p = 0; p < kParameterItems; ++p) {
        slot.labels[size_t(p)] = textOf(rows.value(row, QStringLiteral("Parameter_%1_1").arg(p)));
        slot.values[size_t(p)] = textOf(rows.value(row, QStringLiteral("Parameter_%1_3").arg(p)));
    }
}

// The header's texts and the records asked for, ten rows each; fewer rows than the records
// need is a failure.
SetupReportData readSetupRecords(const ResultSet& rows, int16_t iRecordsReq)
{
    SetupReportData d;
    d.client = textOf(rows.value(0, QStringLiteral("Client")));
    d.site = textOf(rows.value(0, QStringLiteral("Site")));
    d.gsmNull = rows.value(0, QStringLiteral("GSM_No")).isNull();
    d.gsm = textOf(rows.value(0, QStringLiteral("GSM_No")));
    d.description = textOf(rows.value(0, QStringLiteral("Description")));

    const int rowCount = int(rows.rows.size());
    d.records = iRecordsReq < 2 ? 1 : iRecordsReq;
    if (rowCount < d.records * 10) {
        throw ReportFailure{kErrNoCurrentRecord,
                            QStringLiteral("%1 records were asked for, but only %2 are saved for this device.")
                                .arg(d.records)
                                .arg(rowCount / 10)};
    }
    d.table.resize(size_t(d.records));
    QString model;
    int row = 0;
    for (int r = 0; r < d.records; ++r) {
        for (int w = 0; w < 10; ++w, ++row) {
            SettingsSlot& slot = d.table[size_t(r)][size_t(w)];
            readSettingsSlot(rows, row, model, slot);
            d.gridRows = std::max(d.gridRows, slot.noOfParameters);
        }
    }
    return d;
}

// An application template's header: the model as title, the application in the site's place,
// no device.
void fillTemplateHeader(ReportSection& header, const SetupReportData& d, const QString& strDeviceNo)
{
    ReportControl& title = header.Control(QStringLiteral("Title"));
    title.value = d.client;
    title.fontSize = 16.0;
    ReportControl& modelLabel = header.Control(QStringLiteral("CustomerNameLabel"));
    modelLabel.value = QStringLiteral("Model: ");
    modelLabel.width = int(RoundHalfEven(modelLabel.width / 2.0));
    modelLabel.style = 0;
    header.Control(QStringLiteral("Customer")).value = d.site;
    ReportControl& appLabel = header.Control(QStringLiteral("SiteLabel"));
    appLabel.value = QStringLiteral("Application: ");
    appLabel.width = modelLabel.width;
    appLabel.left = modelLabel.left;
    appLabel.style = 0;
    ReportControl& siteControl = header.Control(QStringLiteral("Site"));
    siteControl.value = strDeviceNo;
    siteControl.width = 10000;
    siteControl.left = header.Control(QStringLiteral("Customer")).left;
    for (const char* name : {"Device No", "Device", "Device Label", "DeviceNo"}) {
        ReportControl& c = header.Control(QString::fromLatin1(name));
        c.width = 0;
        c.value = QString();
    }
}

// A device's header: the client, the site with the number it is reached by, the device number
// and its description.
void fillDeviceHeader(ReportSection& header, const SetupReportData& d, const QString& strDeviceNo)
{
    const ShellState& sh = shell();
    header.Control(QStringLiteral("Customer")).value = d.client;
    const QString trimmedSite = d.site.trimmed();
    if (!trimmedSite.isEmpty() && trimmedSite != kPlaceholderPhoneNo) {
        ReportControl& siteControl = header.Control(QStringLiteral("Site"));
        siteControl.width = 2000;
        QString text = d.site;
        if (sh.gbyCommType == 1)
            text += QStringLiteral("\r\n(") + sh.gsPhoneNo.trimmed() + QLatin1Char(')');
        else if (sh.gbyCommType == 5)
            text += QStringLiteral("\r\n(") + sh.gsDialNumber.trimmed() + QLatin1Char(')');
        else if (!d.gsmNull)
            text += QStringLiteral("\r\n(") + d.gsm.trimmed() + QLatin1Char(')');
        siteControl.value = text;
    }
    ReportControl& deviceNo = header.Control(QStringLiteral("DeviceNo"));
    QString description = d.description;
    if (description.size() > 24) {
        deviceNo.wrap = true;
        deviceNo.width = 2650;
        description += QLatin1Char(' ');
    }
    deviceNo.value = deviceNoText(strDeviceNo);
    header.Control(QStringLiteral("Device")).value = description;
}

// One cell pair of the parameter grid: an empty label leaves both cells blank and unframed; a
// value holding "Error" is red.
void fillParameterCell(ReportControl& id, ReportControl& cell, const QString& label, const QString& value)
{
    if (label.trimmed().isEmpty()) {
        id.value = QString();
        id.border = false;
        id.backColour = kWhite;
        cell.value = QString();
        cell.backColour = kWhite;
        cell.border = false;
        return;
    }
    id.value = label;
    id.style = 1;
    cell.value = value;
    id.border = true;
    cell.border = true;
    id.backColour = kLightYellow;
    cell.backColour = kLightYellow;
    cell.textColour = value.contains(QLatin1String("Error")) ? kRed : kBlack;
}

// The parameter grid of one record, a line per parameter. True when an acoustic unit's window
// shows "N/A", the mark of old amplifier software.
bool printParameterGrid(ReportEngine& report, const SettingsRecord& rec, int gridRows)
{
    const auto& formNos = shell().giSettingFormNos;
    bool oldSoftware = false;
    ReportSection& grid = report.Section(QStringLiteral("Parameter"));
    for (int k = 0; k < gridRows; ++k) {
        for (int w = 0; w < kGridColumns; ++w) {
            const SettingsSlot& slot = rec[size_t(w)];
            const QString& label = slot.labels[size_t(k)];
            const QString& value = slot.values[size_t(k)];
            const int window = formNos[size_t(w)];
            if (slot.model.contains(QLatin1String("Acoustic")) && window >= 2 && window <= 4
                && value.contains(QLatin1String("N/A")))
                oldSoftware = true;
            fillParameterCell(grid.Control(QStringLiteral("ParameterID%1").arg(w + 1)),
                              grid.Control(QStringLiteral("Value%1").arg(w + 1)), label, value);
        }
        report.PrintSection(QStringLiteral("Parameter"));
    }
    return oldSoftware;
}

// One record's block: spacing or a new page, its title, the window names, the grid.
// settingNo numbers the records when several are printed.
void printSettingsRecord(ReportEngine& report, const SettingsRecord& rec, int settingNo, int32_t lRecordNo,
                         int gridRows)
{
    if (report.CurrentY() >= 8451) {
        report.NewPage();
    } else if (report.CurrentY() > 5000) {
        report.PrintSection(QStringLiteral("BlankLine"));
        report.PrintSection(QStringLiteral("BlankLine"));
    }
    ReportSection& title = report.Section(QStringLiteral("Parameter Title"));
    if (lRecordNo < 0)
        title.Control(QStringLiteral("SettingNo")).value = QStringLiteral("Current Setting");
    else if (lRecordNo == 0)
        title.Control(QStringLiteral("SettingNo")).value = QStringLiteral("Setting %1").arg(settingNo);
    title.Control(QStringLiteral("DateTime")).value = rec[0].dateTime;
    title.Control(QStringLiteral("MemoText")).value = rec[0].memo + QLatin1Char(' ');
    report.PrintSection(QStringLiteral("Parameter Title"));

    ReportSection& forms = report.Section(QStringLiteral("Form Name"));
    for (int w = 0; w < kGridColumns; ++w)
        forms.Control(QStringLiteral("Form%1").arg(w + 1)).value =
            rec[size_t(w)].formId < 10000 ? rec[size_t(w)].caption : QString();
    report.PrintSection(QStringLiteral("Form Name"));

    if (printParameterGrid(report, rec, gridRows))
        report.PrintSection(QStringLiteral("OldAmpSoftVer"));
}

} // namespace

std::optional<bool> classReport::PrintSetupReport(int32_t lCompanyID, int32_t lSiteID, int32_t lDeviceId,
                                                  const QString& strDeviceNo, int32_t lRecordNo,
                                                  int16_t iRecordsReq)
{
    try {
        if (!m_objReport || !m_objReport->loaded())
            throw ReportError(QStringLiteral("No report definition is loaded."));
        ReportEngine& report = *m_objReport;

        // 1-4. Everything printed is read first.
        SetStatusPanel(QStringLiteral("Generating report, please wait..."));
        m_strConn = GetConnectionString(QStringLiteral("Info"));
        m_strSQL = setupQuery(lRecordNo);
        QVariantList binds{lCompanyID, lSiteID, lDeviceId};
        if (lRecordNo != 0)
            binds << lRecordNo;
        ResultSet rows;
        {
            Database db;
            openInfo(db);
            rows = runQuery(db, m_strSQL, binds);
        }
        if (int(rows.rows.size()) < 10) {
            SetStatusPanel(QString::fromLatin1(lRecordNo == -1000 ? kNoApplication : kNoSetting));
            return std::nullopt;
        }
        const SetupReportData d = readSetupRecords(rows, iRecordsReq);

        // 5. The page header.
        ReportSection& header = report.Section(QStringLiteral("PageHeader"));
        header.Control(QStringLiteral("date")).value = lRecordNo < 0 ? QVariant(QString()) : QVariant(QDate::currentDate());
        header.height += 200;
        header.Control(QStringLiteral("Site")).wrap = true;
        if (lRecordNo == -1000)
            fillTemplateHeader(header, d, strDeviceNo);
        else
            fillDeviceHeader(header, d, strDeviceNo);
        // 6-7. The logo, the first header, the footer.
        setLogo(report);
        report.PrintSection(QStringLiteral("PageHeader"));
        report.SetPageFooter(QStringLiteral("PageFooter"));

        // 8. The record blocks, the record read last first.
        for (int n = d.records - 1; n >= 0; --n)
            printSettingsRecord(report, d.table[size_t(n)], d.records - n, lRecordNo, d.gridRows);
        // 9.
        SetStatusPanel(QString());
        report.EndReport();
        return true;
    } catch (const ReportError& e) {
        failReport(ReportError::kErrNotFound, e.text());
    } catch (const ReportFailure& f) {
        failReport(f.errNo, f.text);
    }
    return false;
}

namespace {

// The lines of the chosen maps, read before anything is printed, and per map its echo lines
// (0 for one "MapData" line).
struct MapLines {
    std::vector<MapRow> lines;
    std::vector<int> echoLines;
};

// Asks how many maps to print until the answer lies between 0 and mapCount; an empty answer
// or one that is no number ends the report.
int askMapCount(int mapCount)
{
    const QString title = QStringLiteral("Map Report");
    QString prompt = QStringLiteral("Please enter the number of Map(Maximun is %1)").arg(mapCount);
    while (true) {
        const QString answer = Prompts::instance().input(prompt, title, QStringLiteral("1"));
        if (answer.trimmed().isEmpty())
            throw ReportFailure{kErrTypeMismatch,
                                QStringLiteral("No number of maps was entered; the map report was ended.")};
        const auto number = NumericText(answer);
        if (!number || std::abs(*number) > 32767)
            throw ReportFailure{kErrTypeMismatch,
                                QStringLiteral("\"%1\" is not a number of maps; the map report was ended.")
                                    .arg(answer)};
        const int wanted = int(RoundHalfEven(*number));
        if (wanted < 0)
            prompt = QStringLiteral("The minimum map number is 0, please enter again");
        else if (wanted > mapCount)
            prompt = QStringLiteral("The maximum map number is %1, please enter again").arg(mapCount);
        else
            return wanted;
    }
}

// The map's own columns of its lines.
MapRow mapHead(const ResultSet& maps, int m, int32_t mapId)
{
    MapRow head;
    head[0] = required(maps, m, QStringLiteral("Site"), mapId);
    head[1] = required(maps, m, QStringLiteral("TagNo"), mapId);
    head[2] = required(maps, m, QStringLiteral("MapDataId"), mapId);
    head[3] = required(maps, m, QStringLiteral("DateTime"), mapId);
    head[4] = FormatPicture(requiredNumber(maps, m, QStringLiteral("recovermax"), mapId), QStringLiteral("0.00"));
    head[5] = FormatPicture(requiredNumber(maps, m, QStringLiteral("MapGain"), mapId), QStringLiteral("0.00"));
    head[6] = FormatPicture(requiredNumber(maps, m, QStringLiteral("Slope"), mapId), QStringLiteral("0.00"));
    head[7] = FormatPicture(requiredNumber(maps, m, QStringLiteral("SlopeInc"), mapId), QStringLiteral("0.00"));
    head[14] = required(maps, m, QStringLiteral("NoOfEchoes"), mapId);
    head[15] = textOf(maps.value(m, QStringLiteral("Memo")));
    return head;
}

// Echo e's columns of a line.
void fillEchoColumns(MapRow& line, const ResultSet& echoes, int e, int32_t mapId)
{
    line[8] = required(echoes, e, QStringLiteral("mapechono"), mapId);
    const char* const names[] = {"startdist", "EndDist", "gain", "size", "Peak"};
    const char* const pictures[] = {"0.000", "0.000", "0.00", "0.000", "0.000"};
    for (int c = 0; c < 5; ++c) {
        // Through text and back with "." as the only decimal mark.
        const QString stored = QString::number(requiredNumber(echoes, e, QString::fromLatin1(names[c]), mapId), 'g', 15);
        line[size_t(9 + c)] = FormatPicture(stored.toDouble(), QString::fromLatin1(pictures[c]));
    }
}

// The lines of map m added to out. A map prints the echo rows it has (at most its NoOfEchoes);
// a map without echoes prints one line of zeros. More lines than the report holds fail.
void addMapLines(Database& db, const ResultSet& maps, int m, int wanted, MapLines& out)
{
    const int32_t mapId = maps.value(m, QStringLiteral("MapDataId")).toInt();
    const MapRow head = mapHead(maps, m, mapId);
    const int noOfEchoes = maps.value(m, QStringLiteral("NoOfEchoes")).toInt();

    const ResultSet echoes = runQuery(db,
                                      QStringLiteral("SELECT mapechono, startdist, EndDist, gain, size, Peak FROM "
                                                     "MapDataDetail_tbl WHERE MapDataId = ? ORDER BY startdist"),
                                      {mapId});
    const int available = int(echoes.rows.size());
    const int taken = noOfEchoes >= 1 ? std::min(noOfEchoes, available) : 0;
    const int printed = std::max(taken, 1);
    if (int(out.lines.size()) + printed > kMapRowLimit) {
        throw ReportFailure{kErrSubscript,
                            QStringLiteral("The map report holds at most %1 lines; the %2 maps chosen need "
                                           "more.")
                                .arg(kMapRowLimit)
                                .arg(wanted)};
    }
    for (int e = 0; e < printed; ++e) {
        MapRow line = head;
        if (e < available) {
            fillEchoColumns(line, echoes, e, mapId);
        } else {
            for (int c = 8; c <= 13; ++c)
                line[size_t(c)] = QStringLiteral("0");
        }
        out.lines.push_back(line);
    }
    out.echoLines.push_back(taken);
}

// One map: its title, the headings, and its echo lines in alternating colours (from line l on,
// which it moves past), or "MapData" when it has none.
void printMap(ReportEngine& report, const MapLines& maps, size_t m, size_t& l)
{
    const MapRow& first = maps.lines[l];
    ReportSection& mapTitle = report.Section(QStringLiteral("MapDataTitle"));
    const std::pair<const char*, int> titleControls[] = {
        {"Site1", 0},      {"Device1", 1}, {"MapId1", 2},    {"Time1", 3}, {"RecoverMax1", 4},
        {"Gain1", 5},      {"Slope1", 6},  {"SlopeInc1", 7}, {"Memo", 15}};
    for (const auto& [name, column] : titleControls)
        mapTitle.Control(QString::fromLatin1(name)).value = first[size_t(column)];
    report.PrintSection(QStringLiteral("MapDataTitle"));
    report.PrintSection(QStringLiteral("MapDataDetailTitle"));
    const int e = maps.echoLines[m];
    const int count = std::max(e, 1);
    for (int i = 0; i < count; ++i, ++l) {
        if (e >= 1) {
            ReportSection& detail = report.Section(QStringLiteral("MapDataDetail"));
            for (int c = 1; c <= 6; ++c) {
                ReportControl& control = detail.Control(c);
                control.value = maps.lines[l][size_t(7 + c)];
                control.backColour = l % 2 == 1 ? kLightYellow : kWhite;
            }
            report.PrintSection(QStringLiteral("MapDataDetail"));
        } else {
            report.PrintSection(QStringLiteral("MapData"));
        }
    }
}

// The maps one after the other, a separator between them; a map whose title, headings and
// ten lines would not fit starts a new page.
void printMaps(ReportEngine& report, const MapLines& maps)
{
    const int titleHeight = report.Section(QStringLiteral("MapDataTitle")).height;
    const int headingsHeight = report.Section(QStringLiteral("MapDataDetailTitle")).height;
    const int lineHeight = report.Section(QStringLiteral("MapDataDetail")).height;
    size_t l = 0;
    for (size_t m = 0; m < maps.echoLines.size(); ++m) {
        printMap(report, maps, m, l);
        if (m + 1 < maps.echoLines.size()) {
            report.PrintSection(QStringLiteral("Seperator"));
            if (report.CurrentY() + titleHeight + headingsHeight + 10 * lineHeight >= report.PageLimit())
                report.NewPage();
        }
    }
}

} // namespace

void classReport::PrintMapReport(int16_t iDeviceIndex)
{
    try {
        if (!m_objReport || !m_objReport->loaded())
            throw ReportError(QStringLiteral("No report definition is loaded."));
        ReportEngine& report = *m_objReport;
        const ShellState& sh = shell();

        // 1. The device's maps, the newest first.
        if (iDeviceIndex < 0 || iDeviceIndex >= sh.gvListRows.size()
            || sh.gvListRows[iDeviceIndex].size() < 2)
            throw ReportFailure{kErrSubscript, QStringLiteral("No device is chosen in the device list.")};
        const QVariantList& device = sh.gvListRows[iDeviceIndex];
        const double deviceId = LeadingNumber(device[0].toString());
        const QString tagNo = device[1].toString();
        m_strConn = GetConnectionString(QStringLiteral("Info"));
        m_strSQL = QStringLiteral(
            "SELECT MapData_tbl.MapDataId, MapData_tbl.DateTime, MapData_tbl.recovermax, MapData_tbl.MapGain,"
            " MapData_tbl.Slope, MapData_tbl.SlopeInc, MapData_tbl.NoOfEchoes, MapData_tbl.Memo,"
            " Company_tbl.Client, SiteInfo_tbl.Site, TagInfo_tbl.TagNo"
            " FROM MapData_tbl, Company_tbl, SiteInfo_tbl, TagInfo_tbl"
            " WHERE MapData_tbl.CustomerId = Company_tbl.CompanyID"
            " AND MapData_tbl.siteId = SiteInfo_tbl.SiteID AND MapData_tbl.CustomerId = ?"
            " AND MapData_tbl.DeviceID = TagInfo_tbl.TagID"
            " AND MapData_tbl.DeviceID = ? AND MapData_tbl.DeviceNo = ? AND MapData_tbl.siteId = ?"
            " AND MapData_tbl.\"Delete\" = 0 ORDER BY MapData_tbl.MapDataId DESC");
        Database db;
        openInfo(db);
        const ResultSet maps = runQuery(db, m_strSQL, {sh.glClientID, deviceId, tagNo, sh.glSiteID});
        const int mapCount = int(maps.rows.size());

        // 2.
        if (mapCount == 0) {
            SetStatusPanel(QStringLiteral("No map data has been saved"));
            return;
        }
        // 3. How many maps.
        const int wanted = askMapCount(mapCount);
        if (wanted == 0) {
            SetStatusPanel(QStringLiteral("No map data selected"));
            return;
        }

        // 4. The lines, read before anything is printed.
        const QString client = textOf(maps.value(0, QStringLiteral("Client")));
        if (maps.value(0, QStringLiteral("Client")).isNull())
            throw ReportFailure{kErrInvalidUse, QStringLiteral("The client of the saved maps has no name.")};
        MapLines lines;
        for (int m = 0; m < wanted; ++m)
            addMapLines(db, maps, m, wanted, lines);

        // 5. The page start.
        report.setOutputSetting(2);
        ReportSection& header = report.Section(QStringLiteral("PageHeader"));
        header.Control(QStringLiteral("date")).value = QDate::currentDate();
        header.Control(QStringLiteral("Customer")).value = client;
        setLogo(report);
        report.PrintSection(QStringLiteral("PageHeader"));
        report.SetPageFooter(QStringLiteral("PageFooter"));
        db.close();

        // 6. The maps. 7. The end.
        printMaps(report, lines);
        report.EndReport();
    } catch (const ReportError& e) {
        failReport(ReportError::kErrNotFound, e.text());
    } catch (const ReportFailure& f) {
        failReport(f.errNo, f.text);
    }
}

} // namespace vz
