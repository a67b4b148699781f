#pragma once

// The client, site and device lists of the Info database. One routine reads
// any of the three into gvListRows; the device list also fills the main
// window's device-ID list and the tag table gvTagTable.

#include <QString>
#include <QStringList>
#include <cstdint>

namespace vz {

// The fixed ten-digit number that stands for an empty telephone number in
// site and host fields; the site list shows such a cell empty. The site
// record editor and the options dialog must use this same constant.
inline constexpr const char* kPlaceholderPhoneNo = "0000000000";

// The device tag of the link modem; stored under site 0, listed for every site.
inline constexpr const char* kLinkModemTag = "YQ ID";

// Address of the pseudo client under which application templates are filed.
inline constexpr const char* kApplicationSettingsAddress = "VELL APPLICATION SETTINGS";

// The main window's device-ID list as the list routine fills it.
class DeviceIdEntries {
public:
    virtual ~DeviceIdEntries();
    virtual void clear() = 0;
    virtual void addItem(const QString& text) = 0;
    virtual int count() const = 0;
    virtual QString itemText(int index) const = 0;
};

// A device-ID list without a window.
class PlainDeviceIdEntries final : public DeviceIdEntries {
public:
    void clear() override { items.clear(); }
    void addItem(const QString& text) override { items << text; }
    int count() const override { return int(items.size()); }
    QString itemText(int index) const override { return items.value(index); }

    QStringList items;
};

// The list kinds.
enum ListKind : uint8_t { ClientList = 0, SiteList = 1, DeviceList = 2 };

// Reads a list and returns the row index of DefaultID in it (0 when it is not
// there, when DefaultID is below 1, and on any failure):
// - clients (CombNo 0): columns 0 to NoColumn - 1 of Company_tbl, without
//   client 2 below access level 6 and without the application-template
//   pseudo client; DefaultID is a CompanyID;
// - sites (1): columns 0 to NoColumn of the sites of glClientID; DefaultID is
//   a SiteID;
// - devices (2): columns 0 to NoColumn - 1 of the devices of glSiteID and the
//   link modem's row; fills deviceList (when given) with the tags formatted
//   "00" and gvTagTable with the rows; DefaultID is a unit address. While the
//   link modem is addressed (giProtocolID 1) the result is the last row.
// A failure puts the error text into the program log and a box; the device-ID
// list and gvTagTable keep what they held. Any number of devices is listed.
int dbcboSiteInfoRefresh(uint8_t CombNo, uint8_t NoColumn, int32_t DefaultID, DeviceIdEntries* deviceList);

// A tag as the device list shows it: a numeric tag with at least two digits
// ("7" gives "07"), any other text unchanged.
QString FormatTag(const QString& tag);

} // namespace vz
