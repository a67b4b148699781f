#include "shell/MainTitle.h"

#include "shell/SiteLists.h"

namespace vz {

QString ComposeMainTitle(const TitleParts& p)
{
    const QString device = IsNumericText(p.deviceListText)
        ? QStringLiteral("ID: ") + (p.deviceId < 0 ? QStringLiteral("-") : QString())
            + QString::number(qAbs(qint64(p.deviceId))).rightJustified(3, QLatin1Char('0'))
        : p.deviceListText;
    QString caption = p.captionBase + QStringLiteral(" - ") + device + QStringLiteral(" - ");
    switch (p.commType) {
    case 0:
    case 4:
        caption += QStringLiteral("Comm Speed: ") + p.portSettings.section(QLatin1Char(','), 0, 0);
        break;
    case 1: caption += QStringLiteral("CSD No: ") + p.phoneNo.trimmed(); break;
    case 5: caption += QStringLiteral("GPRS No: ") + p.modemNo.trimmed(); break;
    default: caption += QStringLiteral("Host IP: ") + p.hostName.trimmed(); break;
    }
    if (p.showModel)
        caption += QStringLiteral(" - ") + p.modelName;
    return caption;
}

} // namespace vz
