/*
 * Lets equal pictures, action icons and button palettes be shared instead of held once per window.
 * Pixmaps and icons sit in a store that is built on first use and deleted with the application
 * object, while palettes sit in a bounded static list. The button style draws command button
 * panels with the listed palette equal to the button's own, so that buttons of the same colours
 * present the same palette key.
 */
#include "platform/windows/SharedPictures.h"

#include <QAction>
#include <QApplication>
#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QWidget>

#include <vector>

namespace vz {

QPalette PaletteOfItsOwn(const QPalette& palette)
{
    // A plain copy would share the source's data and key. Starting from a colour makes separate
    // data, and the loops then overwrite its brushes in every group and role with the source's.
    QPalette own(palette.color(QPalette::Button));
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto g = QPalette::ColorGroup(group);
            const auto r = QPalette::ColorRole(role);
            own.setBrush(g, r, palette.brush(g, r));
        }
    }
    return own;
}

namespace {

struct Store {
    QHash<QString, QPixmap> pictures;
    QHash<QString, QIcon> actionIcons;
};

Store* kept = nullptr;

// Drops the store when the application object goes, so that no pixmap outlives it.
void dropStore()
{
    delete kept;
    kept = nullptr;
}

Store& store()
{
    if (!kept) {
        kept = new Store;
        // Registered anew with each store: dropStore() nulls the pointer, so a later application
        // object gets a fresh store and its own cleanup.
        qAddPostRoutine(dropStore);
    }
    return *kept;
}

// One palette object for each set of colours; a palette made afresh has a key of its own,
// whatever palette it copies. A few are ever made (a window's button colours); past the bound a
// palette is drawn as it is.
QPalette SharedPalette(const QPalette& palette)
{
    static std::vector<QPalette> known;
    constexpr size_t kMaxKnown = 64;
    for (const QPalette& k : known) {
        // Equality compares the brushes, not the keys, so a separately built palette of the same
        // colours finds the one already listed.
        if (k == palette)
            return k;
    }
    if (known.size() >= kMaxKnown)
        return palette;
    QPalette own = PaletteOfItsOwn(palette);
    known.push_back(own);
    return own;
}

class ButtonStyle final : public QProxyStyle {
public:
    // The proxy takes ownership of its base style, so it gets a new instance of the same name
    // rather than the application's own object.
    ButtonStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element == PE_PanelButtonCommand) {
            if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
                // The option passed in is const, so the palette is exchanged in a local copy that
                // lasts for the draw call.
                QStyleOptionButton shared(*button);
                shared.palette = SharedPalette(button->palette);
                QProxyStyle::drawPrimitive(element, &shared, painter, widget);
                return;
            }
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

} // namespace

QStyle* SharedPaletteButtonStyle()
{
    // Becomes null when the application object deletes its child, so the next call builds a new
    // style instead of returning a dangling pointer.
    static QPointer<ButtonStyle> style;
    if (!style) {
        style = new ButtonStyle;
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

QPixmap SharedPicture(const QString& path)
{
    QHash<QString, QPixmap>& pictures = store().pictures;
    const auto found = pictures.constFind(path);
    if (found != pictures.constEnd())
        return *found;
    const QPixmap picture(path);
    // A failed load is not stored, so the path is tried again on the next call.
    if (!picture.isNull())
        pictures.insert(path, picture);
    return picture;
}

void ShareActionIcons(QWidget& window)
{
    QHash<QString, QIcon>& icons = store().actionIcons;
    const QString prefix = QString::fromLatin1(window.metaObject()->className()) + QLatin1Char('/');
    for (QAction* action : window.findChildren<QAction*>()) {
        if (action->icon().isNull() || action->text().isEmpty())
            continue;
        // Within one window class the same text must mean the same icon: the first one met is
        // given to all later actions with that key.
        const QString key = prefix + action->text();
        const auto found = icons.constFind(key);
        if (found != icons.constEnd())
            action->setIcon(*found);
        else
            icons.insert(key, action->icon());
    }
}

} // namespace vz
