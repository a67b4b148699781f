#pragma once

// The branded editions of the program (codes 0 to 10) and everything that
// carries a brand: names and titles, the pictures of the splash, about and
// main windows, the help file and a few menus. The edition is fixed at start
// (Main sets shell().gbyEditionCode) and never changes during a run.
//
// The database file prefix and the maker name live with the register core
// (EditionDatabasePrefix, EditionMakerName); this table reads them from there.
//
// Pictures are our own PNG files in the start folder, one per picture name the
// edition uses; sizes and positions are in twips (Twips.h).

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

namespace vz {

// The edition this build is for.
inline constexpr uint8_t kBuildEditionCode = 10;
inline constexpr int kEditionCount = 11;

// A picture box's contents: a file of the start folder with its size and
// place in twips. An empty file keeps the design picture; a size of 0 keeps
// the design size, or takes the picture's own size when sizedToPicture.
struct PictureSpec {
    QString file;
    int widthTw = 0;
    int heightTw = 0;
    std::optional<int> leftTw;
    std::optional<int> topTw;
    bool scaled = false;          // the box gets a scale of 113 x 140 units
    bool sizedToPicture = false;  // the box takes the picture's size
};

// How a label of the splash or about window shows: as designed, hidden, or
// with a text of the edition.
struct LabelSpec {
    enum Kind { Design, Hidden, Text };
    Kind kind = Design;
    QString text;
    int pointSize = 0;  // 0: design size

    static LabelSpec design() { return {}; }
    static LabelSpec hidden() { return {Hidden, {}, 0}; }
    static LabelSpec of(const QString& t, int pt = 0) { return {Text, t, pt}; }
};

// The texts of the company behind an edition: supplied with the edition.
struct EditionCompany {
    QString name;
    QString year;
    QString copyright;   // "Copyright (c) <year> <name>"
    QString street;
    QString phone;
    QString fax;
    QString web;
    QString email;
    QString tagLine;     // brand tag line (edition 5's about window)
};

// Branding step of the main window's Load: the title picture PicTitle, the
// title label labTitle (inside PicTitle), the logo Picture2 and the caption.
struct MainBranding {
    bool picTitleVisible = true;
    int picTitleWidthTw = 0;           // 0: design width
    int picTitleHeightTw = 0;
    PictureSpec picTitlePicture;       // editions 4 and 5 show a picture there
    bool picTitleTopBelowToolbar = false; // top := the toolbar's top + 150 twips

    bool labTitleVisible = true;
    QString labTitleText;              // empty: the design text "Vell"
    int labTitleWidthTw = 0;
    int labTitleFontPt = 0;            // 0: design size
    bool labTitleLeftAligned = false;

    bool picture2Visible = true;
    int picture2WidthTw = 0;           // with a hidden box (edition 4)
    PictureSpec picture2;
    bool picture2Face = false;         // back colour: button face, else light grey &H00E0E0E0&

    QString captionAtLoad;             // empty: the Load sets no caption

    bool hideToolbarButton4 = false;   // edition 3
    QStringList setupItemTexts3To6;    // edition 3: texts of Setup items 3 to 6 (Keys unchanged)
};

// The splash window of an edition.
struct SplashBranding {
    LabelSpec productLine;             // lblProductName; design text "Pelorin"
    LabelSpec companyLine0;            // lblCompanyProduct(0)
    LabelSpec companyLine1;            // lblCompanyProduct(1)
    PictureSpec logo;                  // picCompLog
    bool otherPicturesShown = false;   // picComName and picCompanyProduct (edition 5 and unknown codes)
    PictureSpec comName;               // edition 5
    PictureSpec companyProduct;        // edition 5
    QString versionSuffix;             // " Beta   ", none in edition 4
    enum class Copyright { Line, YearOverCompany, Hidden };
    Copyright copyright = Copyright::Line;
    bool rightsLabelHidden = false;    // lblCompany, edition 4
    bool designWarning = true;         // edition 0 keeps the design warning; the others show the second warning
    bool warningSizedToText = false;   // edition 10
    bool warningCentred = false;       // editions 4 and 6
    bool titleBarColour = false;       // edition 5: labels in &H80000002&
    bool versionBelowProduct = false;  // editions 9 and 10
    bool versionLeftAligned = false;   // edition 10
};

// The about window of an edition.
struct AboutBranding {
    LabelSpec caption;                 // design "About MyApp"
    LabelSpec title;                   // design "Application Title"
    LabelSpec description;             // design "App Description"; "V" stands for the version text
    PictureSpec logo;                  // Picture1
    LabelSpec version;                 // design "Version"; "V" stands for the version text
    PictureSpec product;               // picProduct (edition 5)
    bool productPicturesHidden = false;
};

// Everything the program chooses by edition.
struct EditionSpec {
    int code = -1;
    QString makerName;                 // from EditionMakerName
    QString captionBase;               // the main window's caption begins with it
    QString titleLabel;                // labTitle's text; empty when the label is hidden
    QString databasePrefix;            // from EditionDatabasePrefix; empty: no databases
    QString helpFile;                  // in the program's folder; empty: none
    QString helpMessage;               // shown by Help > Contents when there is no help file
    QString reportLogo;
    bool applicationMenuShown = false; // File > "Application"
    QString programmingBrandWord;      // transmitter programming-file dialog
    QString programmingFileCode;
    QString applicationSettingsAddress; // address of the application-template pseudo client
    QStringList accessLevelNames;      // levels 0 to n
    EditionCompany company;
    MainBranding main;
    SplashBranding splash;
    AboutBranding about;
};

// The branding of an edition code; codes outside 0 to 10 get the design values
// ("Not Known", no database, no help).
EditionSpec editionSpec(int code);

// The running edition's spec (shell().gbyEditionCode).
EditionSpec currentEdition();

// The version text of the splash window: "Version 1.0.1" + the edition's suffix.
QString SplashVersionText(const EditionSpec& spec);

// The about window's version and description texts with "V" replaced by the
// version text.
QString AboutText(const LabelSpec& label);

// Every picture file the editions name, with the largest size any window
// gives it (twips; 0 where only "sized to the picture" is given). For the
// build step that draws our pictures.
struct PictureUse {
    QString file;
    int widthTw = 0;
    int heightTw = 0;
    int edition = 0;
};
QList<PictureUse> AllEditionPictures();

} // namespace vz
