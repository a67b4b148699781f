/*
 * Turns a snapshot of device and connection values into the main window's caption, with no state
 * of its own. ComposeMainTitle joins the parts and takes the connection text from
 * ConnectionCaption.
 */
#include "shell/MainTitle.h"

#include "shell/SiteLists.h"
#include "core/NumberReader.h"

namespace vz {

QString ConnectionCaption(const TitleParts& p)
{
    switch (p.commType) {
    case 0:
    // Keeps what stands before the first comma: "19200,n,8,1" gives "19200".
    case 4: return QStringLiteral("Comm Speed: ") + p.portSettings.section(QLatin1Char(','), 0, 0);
    case 1: return QStringLiteral("CSD No: ") + p.phoneNo.trimmed();
    case 5: return QStringLiteral("GPRS No: ") + p.modemNo.trimmed();
    default: return QStringLiteral("Host IP: ") + p.hostName.trimmed();
    }
}

QString ComposeMainTitle(const TitleParts& p)
{
    // The minus sign goes in front of the padded digits, so 7 gives "ID: 007" and -7 gives "ID:
    // -007". Widening to qint64 lets the lowest int32_t be negated without overflow.
    const QString device = NumericText(p.deviceListText).has_value()
        ? QStringLiteral("ID: ") + (p.deviceId < 0 ? QStringLiteral("-") : QString())
            + QString::number(qAbs(qint64(p.deviceId))).rightJustified(3, QLatin1Char('0'))
        : p.deviceListText;
    // Without a device listed (no records), the title names the edition and the connection.
    QString caption = p.captionBase + QStringLiteral(" - ") + (device.trimmed().isEmpty() ? QString() : device + QStringLiteral(" - "))
                      + ConnectionCaption(p);
    if (p.showModel)
        caption += QStringLiteral(" - ") + p.modelName;
    return caption;
}

} // namespace vz
