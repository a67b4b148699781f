#pragma once

// Pictures and icons that windows opened again and again show, one copy of each for the
// program's life.
//
// The style keeps what it draws of an icon (each size and state) in the application's pixmap
// cache under a name made of the picture's identity, and Qt 6.4 keeps such a name for good
// once its picture has been dropped or the cache emptied. An icon made afresh from a file every
// time a window opens adds names that are never given back; the same picture drawn every time
// finds the names it already has.

#include <QPalette>
#include <QPixmap>
#include <QString>

class QStyle;
class QWidget;

namespace vz {

// The picture in the file, loaded the first time it is asked for and then kept. A file that is
// missing or holds no picture gives a null pixmap and is tried again the next time.
QPixmap SharedPicture(const QString& path);

// Gives every action of the window that has an icon the icon the program keeps for an action
// of that text in a window of that class; the first window's icon becomes the kept one. For
// windows that Qt builds with icons of their own (the print preview's tool bar). Call it before
// the window is first shown.
void ShareActionIcons(QWidget& window);

// The application's style, drawing push buttons in one shared palette for each set of colours.
// The style names what it keeps of a button by the palette's key too, and a palette set on a
// control always becomes one of its own with a key of its own: buttons given colours of their
// own (a chosen page's colour) are drawn with this style so that reopened windows find the
// names they had. The style lives as long as the application.
QStyle* SharedPaletteButtonStyle();

// A palette object of its own with the brushes of `palette`: it has a key of its own, whatever
// palette it copies (the palettes kept for sharing are made with it).
QPalette PaletteOfItsOwn(const QPalette& palette);

} // namespace vz
