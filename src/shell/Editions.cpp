/*
 * Turns an edition code into an EditionSpec, the set of names, captions, pictures and texts that
 * fits the program to one brand. editionSpec builds the company texts first, hands them to the
 * splash and About builders, and then adds caption, help and report values from tables indexed by
 * the same code. The builders start from default values and change what an edition needs, so an
 * unknown code still gives a usable spec. currentEdition does this for the code in the shared
 * shell state. The version is not stored in the spec: SplashVersionText and AboutText put it in
 * afterwards, and AllEditionPictures walks the known codes to collect the picture files.
 */
#include "shell/Editions.h"

#include "reports/classReport.h"

#include "core/ConnectionString.h"
#include "core/Names.h"
#include "core/ShellState.h"
#include "shell/Version.h"

#include <QMap>

namespace vz {

namespace {

// Used by the About texts of editions 0, 7 and 8. The captions in kTable1 spell the same word out
// for themselves, so a new title has to be changed there too.
const QString kAppTitle = QStringLiteral("VozedadUZ");

// Our picture file for a picture name of the edition tables.
QString pic(const char* baseName)
{
    // The extension is added here, so callers pass the bare name; a name that already ends in .png
    // would get it twice.
    return QString::fromUtf8(baseName) + QStringLiteral(".png");
}

// Sizes are in twips. A side left out stays 0 in the spec: edition 1's About logo passes 0 and
// 1300 and so gives a height without a width.
PictureSpec picture(const char* baseName, int widthTw = 0, int heightTw = 0)
{
    PictureSpec p;
    p.file = pic(baseName);
    p.widthTw = widthTw;
    p.heightTw = heightTw;
    return p;
}

// Like the two helpers below, this takes its own copy and returns it changed, so the calls can be
// nested around picture(). They set different fields, so the nesting order does not matter.
PictureSpec scaled(PictureSpec p)
{
    p.scaled = true;
    return p;
}

PictureSpec sizedToPicture(PictureSpec p)
{
    p.sizedToPicture = true;
    return p;
}

// Both coordinates are overwritten, so a second call would drop what the first one set.
// std::nullopt means that no position is given, which is different from position 0.
PictureSpec at(PictureSpec p, std::optional<int> leftTw, std::optional<int> topTw)
{
    p.leftTw = leftTw;
    p.topTw = topTw;
    return p;
}

// The company texts that come with each edition.
EditionCompany company(int code)
{
    // The rows below are filled by position, so the order of these fields must stay in step with
    // them.
    struct Row {
        const char* name;
        const char* street;
        const char* web;
        const char* email;
    };
    // The row's place is the edition code. Too many rows fail to compile, but a missing one leaves
    // null pointers in the last row, so a larger kEditionCount needs a new row here and in
    // kTable1.
    static const std::array<Row, kEditionCount> rows{{
        {"Vell Instruments Ltd", "4 Harbour Row, Vellport", "www.vell-instruments.example", "support@vell-instruments.example"},
        {"Ostrel Communication Systems", "12 Quay Lane, Ostrel", "www.ostrel.example", "info@ostrel.example"},
        {"KAV Process Instruments", "7 Mill Road, Kavton", "www.kav-process.example", "info@kav-process.example"},
        {"DRQ Measurement Systems", "31 Station Way, Drenquay", "www.drq-measurement.example", "info@drq-measurement.example"},
        {"Mervalon Optelar Controls", "2 Optelar Park, Mervalon", "www.mervalon.example", "sales@mervalon.example"},
        {"Sarvent iBralix Automation", "88 Canal Street, Sarvent", "www.sarvent.example", "service@sarvent.example"},
        {"Tonalex Marunel Industries", "5 Marunel Avenue, Tonalex", "www.tonalex.example", "info@tonalex.example"},
        {"JQD Levanix Sensors", "19 Levanix Court, Jaquard", "www.jqd-levanix.example", "help@jqd-levanix.example"},
        {"NLR Vell Instruments", "3 North Road, Nelray", "www.nlr-vell.example", "info@nlr-vell.example"},
        {"Pirtan Wendrix Systems", "40 Wendrix Drive, Pirtan", "www.pirtan.example", "support@pirtan.example"},
        {"ZRX Kelta Instruments", "9 Kelta Works, Zorran", "www.zrx-kelta.example", "support@zrx-kelta.example"},
    }};
    EditionCompany c;
    // Stops an unknown code before it is used as an index; the caller then gets a company without
    // these texts.
    if (code < 0 || code >= kEditionCount)
        return c;
    const Row& r = rows[size_t(code)];
    c.name = QString::fromUtf8(r.name);
    c.year = QStringLiteral("2024");
    // Needs year and name to be set already. Both go in with one arg call, so a percent sign in
    // the name is not taken for a place marker.
    c.copyright = QStringLiteral("Copyright (c) %1 %2").arg(c.year, c.name);
    c.street = QString::fromUtf8(r.street);
    // The last group is worked out from the code and padded with zeros to four digits: code 3
    // gives 200 + 33 = 233, shown as 0233. The fax number below is 100 higher, 0333.
    c.phone = QStringLiteral("Tel: +00 100 %1").arg(200 + code * 11, 4, 10, QLatin1Char('0'));
    c.fax = QStringLiteral("Fax: +00 100 %1").arg(300 + code * 11, 4, 10, QLatin1Char('0'));
    c.web = QString::fromUtf8(r.web);
    c.email = QString::fromUtf8(r.email);
    c.tagLine = c.name + QStringLiteral(" - measurement you can rely on");
    return c;
}

// The company name split after its first word: the splash window's two company lines.
QPair<QString, QString> splitFirstWord(const QString& name)
{
    // "One Two Three" gives "One" and "Two Three". Without a blank the whole name is the first
    // line and the second is empty; an empty name gives two empty lines.
    const int blank = name.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return {name, QString()};
    return {name.left(blank), name.mid(blank + 1)};
}

// Each case sets just what differs from the defaults of MainBranding, so a changed default reaches
// the editions that do not set that field.
MainBranding mainBranding(int code)
{
    MainBranding m;
    switch (code) {
    case 0:
        m.picTitleWidthTw = 2300;
        m.labTitleWidthTw = 2200;
        m.labTitleText = QStringLiteral("Pelorin");
        m.picture2 = picture("Velllogo2", 850, 1200);
        m.picture2Face = true;
        break;
    case 1:
        m.labTitleText = QStringLiteral("LusaComms");
        m.picture2 = picture("OS2", 1100, 650);
        m.captionAtLoad = QStringLiteral("OSTREL COMMUNICATION");
        break;
    case 2:
        m.labTitleText = QStringLiteral("KAVComms");
        m.picture2 = picture("KAV", 1100, 600);
        m.captionAtLoad = QStringLiteral("KAV COMMUNICATION");
        break;
    case 3:
        m.picTitleWidthTw = 3200;
        m.labTitleWidthTw = 3000;
        m.labTitleText = QStringLiteral("DRQComms");
        m.picture2 = picture("DRQLogo", 2100, 900);
        m.captionAtLoad = QStringLiteral("DRQ COMMUNICATION");
        m.hideToolbarButton4 = true;
        // Four texts for items 3 to 6, told apart by their place in the list, so their number and
        // order must be kept.
        m.setupItemTexts3To6 = {QStringLiteral("Calibrate Sensor"), QStringLiteral("OutPut 4mA"),
                                QStringLiteral("OutPut 20mA"), QStringLiteral("Set Normal Operation")};
        break;
    case 4:
        // The left edge is fixed but the top is left open, because the next line places the
        // picture by the toolbar instead.
        m.picTitlePicture = at(sizedToPicture(picture("Mervalon-logo2")), 6480, std::nullopt);
        m.picTitleTopBelowToolbar = true;
        m.labTitleVisible = false;
        m.picture2Visible = false;
        m.picture2WidthTw = 500;
        break;
    case 5:
        m.picTitlePicture = at(picture("iBralix_small"), 8000, std::nullopt);
        m.picTitleHeightTw = 800;
        m.labTitleVisible = false;
        m.picture2 = at(picture("ikarn_logo_O_smaller", 950, 0), std::nullopt, 30);
        m.picture2Face = true;
        m.captionAtLoad = QStringLiteral("SARVENT");
        break;
    case 6:
        m.picTitleWidthTw = 2500;
        m.labTitleLeftAligned = true;
        m.labTitleFontPt = 20;
        m.labTitleText = QStringLiteral("Tonalex");
        m.picture2 = at(picture("MQZ_MARUNEL_logo_smallest", 2500, 800), std::nullopt, 80);
        m.captionAtLoad = QStringLiteral("Tonalex Communication ");
        break;
    case 7:
        m.picTitleWidthTw = 3100;
        m.labTitleVisible = false;
        // The negative top puts the picture's upper edge 80 twips above the origin of its
        // container.
        m.picture2 = at(picture("JQD_Logo2", 1520, 1050), std::nullopt, -80);
        m.picture2Face = true;
        break;
    case 8:
        m.picTitleWidthTw = 3100;
        m.labTitleVisible = false;
        m.picture2 = at(picture("NLRVell_logo_NoBg_H60", 1780, 900), std::nullopt, 10);
        m.picture2Face = true;
        break;
    case 9:
        m.picTitleWidthTw = 3800;
        m.labTitleWidthTw = 3500;
        m.labTitleFontPt = 20;
        m.labTitleText = QStringLiteral("Wendrix Talker");
        m.picture2 = picture("Pirtan Logo 3", 1000, 1200);
        m.picture2Face = true;
        break;
    case 10:
        // With the title box and its label both hidden, the wide picture2 is what carries the
        // brand in this edition.
        m.picTitleVisible = false;
        m.labTitleVisible = false;
        m.picture2 = picture("ZRX_Logo", 4300, 600);
        m.picture2Face = true;
        break;
    default:
        break; // the design values
    }
    return m;
}

// Reads the name in c, so the company texts must be complete before this call.
SplashBranding splashBranding(int code, const EditionCompany& c)
{
    SplashBranding s;
    // Set ahead of the switch so that it holds unless a case changes it, as edition 4 does. The
    // suffix is joined straight to the version text, so its leading blank is what keeps the two
    // apart.
    s.versionSuffix = QStringLiteral(" Beta   ");
    s.designWarning = false;
    // Edition 0 shows both parts. Editions 1 to 3 write their own first line and take just the
    // rest from here, so a new company name changes only their second line.
    const auto [first, rest] = splitFirstWord(c.name);
    switch (code) {
    case 0:
        s.companyLine0 = LabelSpec::of(first);
        s.companyLine1 = LabelSpec::of(rest);
        s.logo = scaled(picture("Vededaza1", 1450, 2100));
        s.designWarning = true;
        break;
    case 1:
        s.productLine = LabelSpec::of(QStringLiteral("LusaComms"));
        s.companyLine0 = LabelSpec::of(QStringLiteral("Ostrel"));
        s.companyLine1 = LabelSpec::of(rest);
        s.logo = picture("OS1");
        break;
    case 2:
        s.productLine = LabelSpec::of(QStringLiteral("KAVComms"));
        s.companyLine0 = LabelSpec::of(QStringLiteral("KAV"));
        s.companyLine1 = LabelSpec::of(rest);
        s.logo = picture("KAV");
        break;
    case 3:
        s.productLine = LabelSpec::of(QStringLiteral("DRQComms"));
        s.companyLine0 = LabelSpec::of(QStringLiteral("DRQ"));
        s.companyLine1 = LabelSpec::of(rest);
        s.logo = picture("DRQLogo", 2100, 1000);
        break;
    case 4:
        s.productLine = LabelSpec::hidden();
        s.companyLine0 = LabelSpec::of(QStringLiteral("OPTELAR II"));
        s.companyLine1 = LabelSpec::hidden();
        s.logo = at(sizedToPicture(picture("Mervalon-logo1")), 800, 300);
        // An empty suffix makes SplashVersionText return the bare version.
        s.versionSuffix.clear();
        s.copyright = SplashBranding::Copyright::Hidden;
        s.rightsLabelHidden = true;
        s.warningCentred = true;
        break;
    case 5:
        s.productLine = LabelSpec::hidden();
        s.companyLine0 = LabelSpec::hidden();
        s.companyLine1 = LabelSpec::hidden();
        s.logo = at(picture("ikarn_logo_O_small"), std::nullopt, 500);
        // Of the known editions this is the one that fills comName and companyProduct, so it is
        // also the one that shows the other picture boxes.
        s.otherPicturesShown = true;
        s.comName = at(picture("iBralix_small"), 2200, std::nullopt);
        s.companyProduct = at(picture("ikarn_logo_small"), 2200, std::nullopt);
        s.titleBarColour = true;
        break;
    case 6:
        s.productLine = LabelSpec::hidden();
        s.companyLine0 = LabelSpec::of(QStringLiteral("Tonalex"));
        s.companyLine1 = LabelSpec::hidden();
        s.logo = scaled(picture("MQZ_MARUNEL_logo_small", 4500, 1300));
        s.copyright = SplashBranding::Copyright::YearOverCompany;
        s.warningCentred = true;
        break;
    case 7:
        s.productLine = LabelSpec::hidden();
        s.companyLine0 = LabelSpec::hidden();
        // The whole name goes on the second line here and in edition 8, with the first line
        // hidden, so the split made above is not used.
        s.companyLine1 = LabelSpec::of(c.name);
        s.logo = scaled(picture("JQD_logo1", 3000, 2100));
        break;
    case 8:
        s.productLine = LabelSpec::hidden();
        s.companyLine0 = LabelSpec::hidden();
        s.companyLine1 = LabelSpec::of(c.name);
        s.logo = scaled(picture("NLRVell_logo_NoBg_H120", 3500, 2100));
        break;
    case 9:
        s.productLine = LabelSpec::of(QStringLiteral("Wendrix Talker Software"), 16);
        // Capitals for the splash window only; the name kept in the company texts is not changed.
        s.companyLine0 = LabelSpec::of(c.name.toUpper(), 18);
        s.companyLine1 = LabelSpec::hidden();
        s.logo = at(scaled(picture("Pirtan Logo", 3100, 1200)), std::nullopt, 300);
        s.copyright = SplashBranding::Copyright::YearOverCompany;
        s.versionBelowProduct = true;
        break;
    case 10:
        s.productLine = LabelSpec::of(QStringLiteral("Kelta Vox Software"), 16);
        s.companyLine0 = LabelSpec::of(c.name.toUpper(), 18);
        s.companyLine1 = LabelSpec::hidden();
        s.logo = at(sizedToPicture(picture("ZRX_Logo")), 3100, 100);
        s.copyright = SplashBranding::Copyright::YearOverCompany;
        s.warningSizedToText = true;
        s.versionBelowProduct = true;
        s.versionLeftAligned = true;
        break;
    // Unknown codes also keep the suffix and the designWarning value set before the switch, so the
    // result is not simply a default SplashBranding.
    default:
        // The design texts and picture; no picture box is hidden.
        s.otherPicturesShown = true;
        break;
    }
    return s;
}

AboutBranding aboutBranding(int code, const EditionCompany& c)
{
    AboutBranding a;
    // These two are markers, not texts to show: AboutText replaces them with the current version.
    // A label shown without passing through AboutText would read just "V" or "V Beta".
    const LabelSpec v = LabelSpec::of(QStringLiteral("V"));
    const LabelSpec vBeta = LabelSpec::of(QStringLiteral("V Beta"));
    // The starting value for the switch; editions 1 to 3 and unknown codes set it back to false.
    a.productPicturesHidden = true;
    switch (code) {
    case 0:
        a.caption = LabelSpec::of(QStringLiteral("About ") + kAppTitle);
        a.title = LabelSpec::of(kAppTitle);
        a.description = LabelSpec::of(QStringLiteral("Vell Communication Software"));
        a.logo = picture("Vededaza1", 1450, 2160);
        a.version = vBeta;
        break;
    case 1:
    case 2:
    case 3: {
        // Indexed by code - 1, so code 2 takes entry 1, the second. Another case label on this
        // block would need an entry in both arrays and its own choice of logo.
        static const std::array<const char*, 3> products{"LusaComms", "KAVComms", "DRQComms"};
        static const std::array<const char*, 3> descriptions{
            "Ostrel Communication Software", "KAV Communication Software", "DRQ Communication Software"};
        const QString product = QString::fromLatin1(products[size_t(code - 1)]);
        a.caption = LabelSpec::of(QStringLiteral("About ") + product);
        a.title = LabelSpec::of(product);
        a.description = LabelSpec::of(QString::fromLatin1(descriptions[size_t(code - 1)]));
        a.logo = code == 1 ? picture("OS1", 0, 1300) : code == 2 ? picture("KAV", 0, 1300) : picture("DRQLogo", 2000, 1300);
        a.version = v;
        a.productPicturesHidden = false; // shown, empty
        break;
    }
    case 4:
        a.caption = LabelSpec::of(QStringLiteral("About Optelar II"));
        a.title = LabelSpec::hidden();
        // The roles are swapped in this edition: the version marker stands in the description and
        // the product name in the version label. Both labels therefore have to go through
        // AboutText.
        a.description = v;
        a.logo = at(sizedToPicture(picture("Mervalon-logo2", 6000, 1000)), 1100, 100);
        a.version = LabelSpec::of(QStringLiteral("Optelar II"));
        break;
    case 5:
        a.caption = LabelSpec::of(QStringLiteral("About SARVENT"));
        a.title = LabelSpec::hidden();
        a.description = LabelSpec::of(c.tagLine);
        a.logo = picture("ikarn_logo_O_small");
        a.product = picture("iBralix_smaller");
        a.version = v;
        break;
    case 6:
        a.caption = LabelSpec::of(QStringLiteral("About Tonalex"));
        a.title = LabelSpec::of(QStringLiteral("Tonalex"));
        a.description = LabelSpec::of(QStringLiteral("MARUNEL"));
        a.logo = picture("MQZ_MARUNEL_logo_smaller", 2500, 1100);
        a.version = v;
        break;
    case 7:
    case 8:
        a.caption = LabelSpec::of(QStringLiteral("About ") + kAppTitle);
        a.title = LabelSpec::of(kAppTitle);
        a.description = LabelSpec::hidden();
        // Editions 7 and 8 share their texts and differ in the logo and in whether the version is
        // marked as beta.
        a.logo = code == 7 ? picture("JQD_Logo3", 2600, 2160) : picture("NLRVell_logo_NoBg_H100", 2700, 1500);
        a.version = code == 7 ? vBeta : v;
        break;
    case 9:
        a.caption = LabelSpec::of(QStringLiteral("About Wendrix Talker Software"));
        a.title = LabelSpec::of(QStringLiteral("Wendrix Talker Software"));
        a.description = LabelSpec::of(QStringLiteral("Wendrix 1000 2G Communication Software"));
        a.logo = picture("Pirtan Logo 2", 2700, 1000);
        a.version = vBeta;
        break;
    case 10:
        a.caption = LabelSpec::of(QStringLiteral("About Kelta Vox Software"));
        a.title = LabelSpec::of(QStringLiteral("Kelta Vox Software"));
        a.description = LabelSpec::of(QStringLiteral("Kelta Vox Communication Software"));
        a.logo = sizedToPicture(picture("ZRX_Logo"));
        a.version = vBeta;
        break;
    // The design values stay, apart from the product pictures, which are not hidden.
    default:
        a.productPicturesHidden = false;
        break;
    }
    return a;
}

// Plain pointers let the table be constexpr and let nullptr mark a text the edition does not have.
struct Table1Row {
    const char* captionBase;
    const char* titleLabel; // nullptr: hidden
    const char* helpFile;   // nullptr: none
};

// Rows stand in the order of the edition codes. Several title labels here also appear as
// labTitleText in mainBranding; the two are kept separately, so a renamed product needs both
// changed.
constexpr std::array<Table1Row, kEditionCount> kTable1{{
    {"VozedadUZ", "Pelorin", "VOZEDADUZ.HLP"},
    {"OSTREL COMMUNICATION", "LusaComms", nullptr},
    {"KAV COMMUNICATION", "KAVComms", nullptr},
    {"DRQ COMMUNICATION", "DRQComms", nullptr},
    {"Optelar Communication", nullptr, nullptr},
    {"SARVENT", nullptr, nullptr},
    {"Tonalex Communication", "Tonalex", nullptr},
    {"Levanix PC-Software Communication", nullptr, "LevanixPCSoftware.HLP"},
    {"VozedadUZ Communication", nullptr, nullptr},
    {"Wendrix Talker", "Wendrix Talker", nullptr},
    {"Kelta Vox", nullptr, nullptr},
}};

} // namespace

// Accepts any code. An unknown one is stored as given, not replaced by a valid one, so the reader
// of the spec can still tell.
EditionSpec editionSpec(int code)
{
    EditionSpec e;
    e.code = code;
    // This call and the next come before the range check below, so they are also made with unknown
    // codes.
    e.makerName = EditionMakerName(code);
    e.databasePrefix = EditionDatabasePrefix(code);
    // Must come before the splash and About branding, which copy texts out of e.company.
    e.company = company(code);
    e.main = mainBranding(code);
    e.splash = splashBranding(code, e.company);
    e.about = aboutBranding(code, e.company);
    e.applicationSettingsAddress =
        code == 7 ? QStringLiteral("JQD APPLICATION SETTINGS") : QStringLiteral("VELL APPLICATION SETTINGS");
    e.accessLevelNames = {QStringLiteral("Basic"), QStringLiteral("Medium"), QStringLiteral("Advance"),
                          QStringLiteral("Expert")};
    // Counted from 0, the list places follow the access levels. Edition 0 has nine names, so place
    // 7 is Engineering and place 8 the link server, the levels tested in AfterSetAccessPriority.
    // Other editions have five names and end with Factory at level 4.
    if (code == 0)
        e.accessLevelNames << QStringLiteral("Factory 1") << QStringLiteral("Factory 2") << QStringLiteral("Vell Support")
                           << QStringLiteral("Engineering") << QStringLiteral("Vell Link Server");
    else
        e.accessLevelNames << QStringLiteral("Factory");

    // Unknown codes leave here with general texts, before kTable1 is indexed. Their help file,
    // report logo and brand words keep the defaults of EditionSpec.
    if (code < 0 || code >= kEditionCount) {
        e.captionBase = QStringLiteral("Pelorin");
        e.titleLabel = QStringLiteral("Vell");
        e.helpMessage = QStringLiteral("Unable to display Help Contents. There is no Help associated with this project.");
        return e;
    }
    const Table1Row& row = kTable1[size_t(code)];
    e.captionBase = QString::fromUtf8(row.captionBase);
    // A null entry becomes an empty string, so an empty titleLabel stands for a hidden label and
    // an empty helpFile for no help file.
    e.titleLabel = row.titleLabel ? QString::fromUtf8(row.titleLabel) : QString();
    e.helpFile = row.helpFile ? QString::fromUtf8(row.helpFile) : QString();
    // Taken as the function returns it; pic() is not applied, so no extension is added.
    e.reportLogo = ReportLogoFile(code);
    e.applicationMenuShown = code == 0;
    // The message is set even for editions 0 and 7, which have a help file, so a filled
    // helpMessage does not mean that help is absent.
    switch (code) {
    case 9: e.helpMessage = QStringLiteral("For Help please contact your local Pirtan representative."); break;
    case 10: e.helpMessage = QStringLiteral("For Help please contact your local ZRX representative."); break;
    default:
        e.helpMessage = QStringLiteral("Unable to display Help Contents. There is no Help associated with this project.");
        break;
    }
    static const QMap<int, QPair<QString, QString>> brandWords{
        {0, {QStringLiteral("Vell"), QString()}},
        {4, {QStringLiteral("Mervalon"), QStringLiteral("MVN")}},
        {5, {QStringLiteral("Sarvent"), QStringLiteral("iKARN")}},
        {6, {QStringLiteral("MARUNEL"), QStringLiteral("MQZ")}},
        {7, {QStringLiteral("JQD"), QStringLiteral("JQD")}},
        {8, {QStringLiteral("NLR Vell"), QStringLiteral("NANL")}},
        {9, {QStringLiteral("Pirtan"), QStringLiteral("PRT")}},
        {10, {QStringLiteral("Pirtan"), QStringLiteral("PRT")}},
    };
    // Editions 1 to 3 have no entry, and value() then returns an empty pair without adding one to
    // the map. Edition 0 has a brand word but an empty file code.
    const auto words = brandWords.value(code);
    e.programmingBrandWord = words.first;
    e.programmingFileCode = words.second;
    return e;
}

// The whole spec is built anew from the code held at that moment, so a changed code shows at the
// next call. A caller that needs several fields does better to keep one result.
EditionSpec currentEdition()
{
    return editionSpec(shell().gbyEditionCode);
}

QString SplashVersionText(const EditionSpec& spec)
{
    return VersionText() + spec.splash.versionSuffix;
}

QString AboutText(const LabelSpec& label)
{
    // Only a text that equals a marker as a whole is replaced: "V" becomes the version, while a
    // title that merely begins with V is returned unchanged.
    QString t = label.text;
    if (t == QLatin1String("V"))
        return VersionText();
    if (t == QLatin1String("V Beta"))
        return VersionText() + QStringLiteral(" Beta");
    return t;
}

QList<PictureUse> AllEditionPictures()
{
    // Keyed by file name, so a picture used in several places gets one entry.
    QMap<QString, PictureUse> uses;
    auto add = [&uses](const PictureSpec& p, int edition) {
        // An empty name means the place has no picture; without this test such places would gather
        // in an entry with no file.
        if (p.file.isEmpty())
            return;
        PictureUse& u = uses[p.file];
        u.file = p.file;
        // The codes are walked upwards, so a picture shared by editions ends up with the highest
        // code that uses it.
        u.edition = edition;
        // Width and height are raised separately, so the pair may match no single use. Edition 3's
        // logo is asked for at 2100 by 900, 2100 by 1000 and 2000 by 1300, which gives 2100 by
        // 1300.
        u.widthTw = std::max(u.widthTw, p.widthTw);
        u.heightTw = std::max(u.heightTw, p.heightTw);
    };
    for (int code = 0; code < kEditionCount; ++code) {
        const EditionSpec e = editionSpec(code);
        // The picture fields are listed by hand; a new one in the spec has to be added here or its
        // file will be missing from the result.
        add(e.main.picTitlePicture, code);
        add(e.main.picture2, code);
        add(e.splash.logo, code);
        add(e.splash.comName, code);
        add(e.splash.companyProduct, code);
        add(e.about.logo, code);
        add(e.about.product, code);
        // The report logo is a bare file name, so it is wrapped with size 0 by 0, which never
        // raises the sizes found elsewhere.
        if (!e.reportLogo.isEmpty())
            add(PictureSpec{e.reportLogo, 0, 0, {}, {}, false, false}, code);
    }
    // QMap returns its values in key order, so the list is sorted by file name and not by edition.
    return uses.values();
}

} // namespace vz
