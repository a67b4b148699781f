#include "shell/SiteLists.h"

#include "core/ConnectionString.h"
#include "db/DatabaseFiles.h"
#include "core/NumberFormat.h"
#include "core/NumberReader.h"
#include "core/Status.h"
#include "platform/system/Database.h"
#include "platform/windows/Prompts.h"
#include "platform/windows/StatusSink.h"
#include "core/ShellState.h"
#include "shell/StartFolders.h"

#include <cmath>

namespace vz {

DeviceIdEntries::~DeviceIdEntries() = default;

namespace {

constexpr int kErrDatabase = 3704;     // database not opened or statement failed
constexpr int kErrBadArgument = 5;     // invalid procedure call or argument
constexpr int kErrNoSuchColumn = 3265; // item not found in the collection

// A failure of the list routine: where it happened and why.
struct ListFailure {
    int line;
    int errNo;
    QString description;
};

QString queryText(uint8_t combNo, bool hideApplicationClient)
{
    switch (combNo) {
    case ClientList:
        return QStringLiteral("SELECT Company_tbl.* FROM Company_tbl WHERE Deleted = 0")
            + (hideApplicationClient ? QStringLiteral(" AND CompanyID <> ?") : QString())
            + QStringLiteral(" ORDER BY Company_tbl.Client COLLATE NOCASE");
    case SiteList:
        return QStringLiteral("SELECT SiteID, Site, GSM_No AS ModemNo, ModemPW, PhoneNo AS DialNo, "
                              "Address, PostCode, MapRef, Email, SiteNotes AS Notes, CompanyID "
                              "FROM SiteInfo_tbl WHERE CompanyID = ? AND Deleted = 0 "
                              "ORDER BY SiteInfo_tbl.Site COLLATE NOCASE");
    default:
        return QStringLiteral("SELECT TagID, TagNo, Description, ModelNo, Ref, MemMapID FROM TagInfo_tbl"
                              " WHERE (SiteID = ? AND TagNo <> '' AND Deleted = 0)"
                              " OR (TagNo = ? AND SiteID = 0)"
                              " ORDER BY TagInfo_tbl.TagNo COLLATE NOCASE");
    }
}

} // namespace

QString FormatTag(const QString& tag)
{
    const std::optional<double> n = NumericText(tag);
    if (!n)
        return tag;
    const double r = RoundHalfEven(*n);
    const QString digits = QString::number(std::fabs(r), 'f', 0).rightJustified(2, QLatin1Char('0'));
    return r < 0 ? QStringLiteral("-") + digits : digits;
}

namespace {

// The list's rows from the Info database; a failure when the file cannot be opened or the
// query fails.
std::optional<ListFailure> queryListRows(uint8_t CombNo, std::optional<ResultSet>& rows)
{
    const ShellState& sh = shell();
    Database db;
    if (!db.open(GetConnectionString(QStringLiteral("Info")), Database::Mode::ReadOnly)) {
        // A file held back by its journal is not damaged: the text says what to do instead.
        const QString named = QStringLiteral("The Info database %1 ").arg(db.path());
        if (!db.heldByJournal().isEmpty())
            return ListFailure{1, kErrDatabase, named + db.heldByJournal()};
        return ListFailure{1, kErrDatabase,
                           named + QStringLiteral("cannot be opened (%1). ").arg(db.errorText())
                               + DatabaseFiles::damagedInfoAdvice()};
    }

    const bool hideApplicationClient = CombNo == ClientList && sh.gbyAccessPriority < 6;
    QVariantList binds;
    if (hideApplicationClient)
        binds << 2;
    else if (CombNo == SiteList)
        binds << sh.glClientID;
    else if (CombNo == DeviceList)
        binds << sh.glSiteID << QString::fromLatin1(kLinkModemTag);

    rows = db.query(queryText(CombNo, hideApplicationClient), binds);
    if (!rows) {
        // The lists' queries fit the schema: a failing one means the file does not.
        return ListFailure{4, kErrDatabase,
                           QStringLiteral("The Info database %1 is damaged (%2). ").arg(db.path(), db.errorText())
                               + DatabaseFiles::damagedInfoAdvice()};
    }
    return std::nullopt;
}

// Columns 0 to last of each row into the list rows (and, for devices, the tag table and the
// device-ID entries); the application-settings client is left out. Returns the row of
// DefaultID (for devices under protocol 1, the last row), or 0.
int copyListRows(const ResultSet& r, uint8_t CombNo, int last, int32_t DefaultID, DeviceIdEntries* deviceList)
{
    ShellState& sh = shell();
    int result = 0;
    sh.gvListRows.clear();
    const int addressColumn = r.columnIndex(QStringLiteral("Address"));
    bool applicationClientFound = false;
    int row = 0;
    for (const QVariantList& record : r.rows) {
        if (CombNo == ClientList && !applicationClientFound && addressColumn >= 0
            && record.value(addressColumn).toString().trimmed() == QLatin1String(kApplicationSettingsAddress)) {
            applicationClientFound = true;
            continue;
        }
        QVariantList cells;
        for (int c = 0; c <= last; ++c) {
            QVariant v = record.value(c);
            if (CombNo == SiteList && v.toString().trimmed() == QLatin1String(kPlaceholderPhoneNo))
                v = QString();
            cells << v;
        }
        sh.gvListRows << cells;
        if (CombNo == DeviceList) {
            sh.gvTagTable << cells;
            const QString tag = record.value(1).toString();
            if (deviceList)
                deviceList->addItem(FormatTag(tag));
            const std::optional<double> n = NumericText(tag);
            if (n && *n == double(DefaultID))
                result = row;
        } else {
            const std::optional<double> id = NumericText(record.value(0).toString());
            if (id && *id == double(DefaultID))
                result = row;
        }
        ++row;
    }
    if (sh.gvListRows.isEmpty())
        sh.gvListRows = {QVariantList{QVariant()}};
    if (CombNo == DeviceList && sh.giProtocolID == 1 && row > 0)
        result = row - 1;
    return result;
}

// The list refreshed; result the row of DefaultID.
std::optional<ListFailure> refreshList(uint8_t CombNo, uint8_t NoColumn, int32_t DefaultID, DeviceIdEntries* deviceList,
                                       int& result)
{
    if (CombNo > DeviceList)
        return ListFailure{3, kErrBadArgument, QStringLiteral("Invalid procedure call or argument: list %1").arg(CombNo)};
    std::optional<ResultSet> r;
    if (const std::optional<ListFailure> failure = queryListRows(CombNo, r))
        return failure;

    // Columns 0 to last are copied.
    const int last = CombNo == SiteList ? int(NoColumn) : int(NoColumn) - 1;
    if (last < 0)
        return ListFailure{5, 6, QStringLiteral("Overflow")};
    if (!r->rows.isEmpty() && last >= r->columns.size())
        return ListFailure{6, kErrNoSuchColumn,
                           QStringLiteral("Item cannot be found in the collection corresponding to the requested "
                                          "name or ordinal: column %1")
                               .arg(last)};
    // The device-ID list is emptied only by a query that answered: a failed one leaves the
    // entries as they were, since it says nothing about which devices the site has.
    if (CombNo == DeviceList) {
        shell().gvTagTable.clear();
        if (deviceList)
            deviceList->clear();
    }
    if (!r->rows.isEmpty())
        result = copyListRows(*r, CombNo, last, DefaultID, deviceList);
    return std::nullopt;
}

// The failure in the program log, and to the user: a database that cannot be read once in
// words and then on panel 1, any other failure in a box.
void reportListFailure(const ListFailure& failure)
{
    ShellState& sh = shell();
    const QString text =
        FormatErrorLogText(StatusSink::instance().panelText(kPanelStatus), QStringLiteral("Main"),
                           QStringLiteral("SiteInfoFresh"), QStringLiteral("in line %1").arg(failure.line),
                           failure.errNo, failure.description);
    PrintToProgramLog(text);
    if (failure.errNo == kErrDatabase) {
        // The Info database cannot be read: said once in words, with the file and what to do
        // (the start's check may have said it already); every list asked for later keeps it on
        // panel 1. The program log has the failure as it came.
        if (!sh.infoRecordsUnavailableSaid) {
            sh.infoRecordsUnavailableSaid = true;
            Prompts::instance().message(failure.description + QStringLiteral("\r\n\r\n") + kRecordsUnavailableText,
                                        Prompts::OKOnly, Prompts::Exclamation, QStringLiteral("VozedadUZ"));
        }
        SetStatusPanel(kRecordsUnavailableText);
        return;
    }
    Prompts::instance().message(text, Prompts::OKOnly, Prompts::Critical, QStringLiteral("VozedadUZ"));
}

} // namespace

int dbcboSiteInfoRefresh(uint8_t CombNo, uint8_t NoColumn, int32_t DefaultID, DeviceIdEntries* deviceList)
{
    shell().gvListRows = {QVariantList{QVariant()}};
    if (DefaultID < 1)
        return 0;
    int result = 0;
    const std::optional<ListFailure> failure = refreshList(CombNo, NoColumn, DefaultID, deviceList, result);
    if (!failure)
        return result;
    reportListFailure(*failure);
    return 0;
}

} // namespace vz
