#include "platform/windows/PlacementRules.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <tuple>
#include <utility>

namespace vz::placement {

namespace {

// A window the screen cannot show whole gets at least this share of the screen's width and height
// in each direction it is cut in: less is a strip, a few rows high, or a slit that shows a plot or
// a table a piece at a time.
constexpr int kUsableShareDivisor = 3;

// A window shown whole where it would cover what it spares (see `sparedOf`) gives that size up for a
// place clear of them only where that place shows at least this share of it across and down, or
// its least size: narrower or lower, its rows and plots are read a piece at a time, and the user
// would rather have it whole over them and move it where they are wanted.
constexpr int kClearShareDivisor = 2;

}  // namespace

QSize leastUsableFrame(const QRect& area)
{
    return {area.width() / kUsableShareDivisor, area.height() / kUsableShareDivisor};
}

QRect placeableArea(const QRect& area, const QPoint& origin, qreal ratio)
{
    if (area.isEmpty() || ratio <= 0 || ratio == std::floor(ratio))
        return area;
    // One direction: the first and the end (past the last) of the program's pixels a frame may
    // take, from the area's start and length and the screen's origin. Qt keeps a screen's origin
    // in the screen's pixels and scales from it: an area that starts there starts at that screen
    // pixel, another one up to half a program pixel either way, and its length is rounded.
    const auto span = [ratio](int start, int length, int from) {
        const qreal slack = start == from ? 0 : ratio / 2;
        const qreal latestStart = (start - from) * ratio + slack;
        const int earliestEnd = int(std::ceil((start - from) * ratio - slack + (length - 0.5) * ratio));
        // A frame from program pixel x to e (past its last) is put on the screen from above
        // x * ratio - ratio / 2 - 1/2 (its client area's place rounded, the margin before it rounded)
        // to at most e * ratio + ratio + 1 (placed by its frame's place: that place and the client
        // area's size rounded up, both margins rounded down).
        const int first = int(std::ceil((latestStart - 0.5 + ratio / 2) / ratio));
        const int end = int(std::ceil((earliestEnd - ratio) / ratio)) - 1;
        return std::pair{from + first, from + end};
    };
    const auto [left, right] = span(area.left(), area.width(), origin.x());
    const auto [top, bottom] = span(area.top(), area.height(), origin.y());
    const QRect placeable(QPoint(std::max(left, area.left()), std::max(top, area.top())),
                          QPoint(std::min(right, area.left() + area.width()) - 1,
                                 std::min(bottom, area.top() + area.height()) - 1));
    return placeable.isEmpty() ? area : placeable;
}

// The rooms of `area` that the main window's frame leaves free: below it, right of it, left of
// it and above it, in that order of preference.
std::vector<QRect> freeRooms(const QRect& area, const QRect& main)
{
    std::vector<QRect> rooms{QRect(QPoint(area.left(), main.bottom() + 1), area.bottomRight()),
                             QRect(QPoint(main.right() + 1, area.top()), area.bottomRight()),
                             QRect(area.topLeft(), QPoint(main.left() - 1, area.bottom())),
                             QRect(area.topLeft(), QPoint(area.right(), main.top() - 1))};
    rooms.erase(std::remove_if(rooms.begin(), rooms.end(), [&](const QRect& r) { return (r & area).isEmpty(); }),
                rooms.end());
    for (QRect& r : rooms)
        r &= area;
    return rooms;
}

namespace {

bool holds(const QRect& room, const QSize& frame)
{
    return room.width() >= frame.width() && room.height() >= frame.height();
}

// How much of `r` the rectangles `taken` cover (counted once per rectangle).
qint64 covered(const QRect& r, const std::vector<QRect>& taken)
{
    qint64 sum = 0;
    for (const QRect& t : taken) {
        const QRect common = r & t;
        sum += qint64(common.width()) * common.height();
    }
    return sum;
}

// The largest rectangles of `room` that none of `taken` overlaps: each taken rectangle splits the
// free ones it meets into the parts left, right, above and below it; a part inside another goes.
std::vector<QRect> freeParts(const QRect& room, const std::vector<QRect>& taken)
{
    std::vector<QRect> parts{room};
    for (const QRect& t : taken) {
        std::vector<QRect> next;
        for (const QRect& r : parts) {
            if (!r.intersects(t)) {
                next.push_back(r);
                continue;
            }
            if (t.left() > r.left())
                next.emplace_back(r.topLeft(), QPoint(t.left() - 1, r.bottom()));
            if (t.right() < r.right())
                next.emplace_back(QPoint(t.right() + 1, r.top()), r.bottomRight());
            if (t.top() > r.top())
                next.emplace_back(r.topLeft(), QPoint(r.right(), t.top() - 1));
            if (t.bottom() < r.bottom())
                next.emplace_back(QPoint(r.left(), t.bottom() + 1), r.bottomRight());
        }
        parts.clear();
        for (size_t i = 0; i < next.size(); ++i) {
            bool inside = false;
            for (size_t j = 0; j < next.size() && !inside; ++j)
                inside = j != i && next[j].contains(next[i]) && (next[j] != next[i] || j < i);
            if (!inside)
                parts.push_back(next[i]);
        }
    }
    return parts;
}

}  // namespace

QPoint clampedInto(const QPoint& at, const QRect& room, const QSize& frame)
{
    return {std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - frame.width() + 1)),
            std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() - frame.height() + 1))};
}

namespace {

// The part of `room` free of `taken` that holds `frame` nearest to `at`, if any.
std::optional<QRect> nearestFreePart(const QRect& room, const std::vector<QRect>& taken, const QSize& frame,
                                     const QPoint& at)
{
    std::optional<QRect> best;
    int distance = 0;
    for (const QRect& part : freeParts(room, taken)) {
        if (!holds(part, frame))
            continue;
        const int d = (clampedInto(at, part, frame) - at).manhattanLength();
        if (!best || d < distance) {
            best = part;
            distance = d;
        }
    }
    return best;
}

// The title bar of frame `t`: its top `titleBar` rows.
QRect titleBarOf(const QRect& t, int titleBar)
{
    return {t.topLeft(), QSize(t.width(), std::min(titleBar, t.height()))};
}

// How much of the title bars of `taken` a frame `r` covers.
qint64 barsCovered(const QRect& r, const std::vector<QRect>& taken, int titleBar)
{
    std::vector<QRect> bars;
    for (const QRect& t : taken)
        bars.push_back(titleBarOf(t, titleBar));
    return covered(r, bars);
}

// The buttons at the right end of a title bar take about this many title bar heights: a click
// there closes or minimises the window instead of raising it.
constexpr int kTitleButtonsWidthInBars = 4;

// The title bars of the windows `taken` (in the order they were shown, each above those before it)
// and where each can still be clicked to raise its window: the pieces of the bar left of its
// buttons, a title bar's height wide and half of one high, that no window shown after it covers.
class BarsInReach {
public:
    BarsInReach(const std::vector<QRect>& taken, int titleBar) : titleBar_(titleBar)
    {
        for (size_t i = 0; i < taken.size(); ++i) {
            QRect bar = titleBarOf(taken[i], titleBar);
            bar.setRight(std::max(bar.left(), bar.right() - kTitleButtonsWidthInBars * titleBar));
            std::vector<QRect> pieces = freeParts(bar, {taken.begin() + std::ptrdiff_t(i) + 1, taken.end()});
            pieces.erase(std::remove_if(pieces.begin(), pieces.end(), [&](const QRect& p) { return !clickable(p); }),
                         pieces.end());
            pieces_.push_back(std::move(pieces));
        }
    }

    // How many of the bars a frame `r` shown above them all leaves with no piece a click reaches
    // (those out of reach already counted too, the same for every `r`).
    int outOfReach(const QRect& r) const
    {
        int out = 0;
        for (const std::vector<QRect>& pieces : pieces_) {
            const bool reached = std::any_of(pieces.begin(), pieces.end(), [&](const QRect& piece) {
                const std::vector<QRect> left = freeParts(piece, {r});
                return std::any_of(left.begin(), left.end(), [&](const QRect& p) { return clickable(p); });
            });
            out += reached ? 0 : 1;
        }
        return out;
    }

private:
    bool clickable(const QRect& piece) const { return piece.width() >= titleBar_ && 2 * piece.height() >= titleBar_; }

    int titleBar_;
    std::vector<std::vector<QRect>> pieces_;
};

// Whether `r` meets any of `rects`.
bool meetsAny(const QRect& r, const std::vector<QRect>& rects)
{
    return std::any_of(rects.begin(), rects.end(), [&](const QRect& t) { return r.intersects(t); });
}

// What a window keeps uncovered wherever a place does, at whatever size (before it keeps title bars
// in reach or its whole size): the title bar and the controls of the window it is opened from,
// which the user works in beside it, and the commands the main window keeps clear (the register
// test panel's Read and Write). Not for a modal window: nothing else takes input until it is closed.
std::vector<QRect> sparedOf(const Scene& scene, const Request& request)
{
    if (request.modal)
        return {};
    std::vector<QRect> spared = scene.commands;
    if (scene.opener.isEmpty())
        return spared;
    spared.push_back(titleBarOf(scene.opener, scene.titleBar));
    spared.insert(spared.end(), scene.openerControls.begin(), scene.openerControls.end());
    return spared;
}

// Whether a frame of `clear` size, clear of what a window spares, shows enough of the window of
// `request` that would have `frame` size over them to be taken instead: any usable size where it
// scrolls at `frame` already, else one that keeps each of its controls whole in view
// (`controlsWhole`) and shows its least size, or at least the share `kClearShareDivisor` of
// `frame` across and down.
bool showsEnough(const QSize& clear, const QSize& frame, const Request& request)
{
    const QSize controls = request.controlsWhole.boundedTo(frame);
    if (clear.width() < controls.width() || clear.height() < controls.height())
        return false;
    if (frame.width() < request.wanted.width() || frame.height() < request.wanted.height())
        return true;
    const QSize needed = request.least.boundedTo(frame);
    if (clear.width() >= needed.width() && clear.height() >= needed.height())
        return true;
    return kClearShareDivisor * clear.width() >= frame.width() && kClearShareDivisor * clear.height() >= frame.height();
}

// The places worth trying for a frame of `frame` size in `region`: where it stands (`at`), against
// the region's edges, and against each of `taken` (beside it, above or below it, or just below its
// title bar, `titleBar` rows high), each moved the least into the region; columns first, as the
// fittings compare them in that order.
std::vector<QPoint> candidatePlaces(const QRect& region, const QSize& frame, const std::vector<QRect>& taken,
                                    int titleBar, const QPoint& at)
{
    std::vector<int> xs{at.x(), region.left(), region.right() - frame.width() + 1};
    std::vector<int> ys{at.y(), region.top(), region.bottom() - frame.height() + 1};
    for (const QRect& t : taken) {
        xs.insert(xs.end(), {t.right() + 1, t.left() - frame.width()});
        ys.insert(ys.end(), {t.bottom() + 1, t.top() - frame.height(), t.top() + titleBar});
    }
    std::vector<QPoint> places;
    places.reserve(xs.size() * ys.size());
    for (const int x : xs) {
        for (const int y : ys)
            places.push_back(clampedInto(QPoint(x, y), region, frame));
    }
    return places;
}

// The place in one of `regions` (those holding `least`) where the window, at its `wanted` size as
// far as the region allows, meets none of `spared` where a place does, then leaves the fewest
// title bars of `taken` (`titleBar` rows high) out of reach, then covers least of those title
// bars, so that each can still be raised and moved, then least of `taken`; of places that cover
// as much, the one in the earlier region, then the one nearest to `at`.
std::optional<Spot> leastCovering(const std::vector<QRect>& regions, const std::vector<QRect>& taken, int titleBar,
                                  const std::vector<QRect>& spared, const QSize& wanted, const QSize& least,
                                  const QPoint& at)
{
    const BarsInReach reach(taken, titleBar);
    std::optional<Spot> best;
    std::tuple<bool, int, qint64, qint64> bestCover;
    int bestDistance = 0;
    for (const QRect& region : regions) {
        if (!holds(region, least))
            continue;
        const QSize frame = wanted.boundedTo(region.size());
        for (const QPoint& p : candidatePlaces(region, frame, taken, titleBar, at)) {
            const QRect r(p, frame);
            const std::tuple<bool, int, qint64, qint64> cover{meetsAny(r, spared), reach.outOfReach(r),
                                                              barsCovered(r, taken, titleBar), covered(r, taken)};
            const int distance = (p - at).manhattanLength();
            if (!best || cover < bestCover || (cover == bestCover && best->room == region && distance < bestDistance)) {
                best = Spot{region, p};
                bestCover = cover;
                bestDistance = distance;
            }
        }
    }
    return best;
}

// Whether `region` gives a window of `wanted` frame size a usable size on `area`: its whole
// height, or at least the least usable share of the screen's (not a strip); its whole width, its
// `least` width (its layout's least, its content whole), or at least the least usable share.
bool usableIn(const QRect& region, const QSize& wanted, const QSize& least, const QRect& area)
{
    const QSize usable = leastUsableFrame(area).boundedTo(wanted);
    return region.height() >= usable.height()
        && (region.width() >= usable.width() || region.width() >= least.width());
}

// The part of `regions` free of `taken` that gives a window of `wanted` frame size (`least` at
// least) a usable size and shows most of it, if any.
std::optional<QRect> mostShown(const std::vector<QRect>& regions, const std::vector<QRect>& taken, const QSize& wanted,
                               const QSize& least, const QRect& area)
{
    std::optional<QRect> best;
    qint64 shown = 0;
    for (const QRect& region : regions) {
        for (const QRect& part : freeParts(region, taken)) {
            const qint64 s = qint64(std::min(part.width(), wanted.width())) * std::min(part.height(), wanted.height());
            if (usableIn(part, wanted, least, area) && s > shown) {
                best = part;
                shown = s;
            }
        }
    }
    return best;
}

// How a frame `r` covers others, least first: whether it meets what it spares (its opener's
// title bar and controls), how many title bars it leaves out of reach, how much of the opener's
// title bar it covers, how much narrower than `width` it is, how much of the others' title bars it
// covers, how much lower than `height` it is, how much of the others.
using Cover = std::tuple<bool, int, qint64, int, qint64, int, qint64>;

Cover coverOf(const QRect& r, const QSize& whole, const std::vector<QRect>& taken, const BarsInReach& reach,
              int titleBar, const QRect& opener, const std::vector<QRect>& spared)
{
    const qint64 openerBar = opener.isEmpty() ? 0 : covered(r, {titleBarOf(opener, titleBar)});
    return {meetsAny(r, spared), reach.outOfReach(r), openerBar, whole.width() - r.width(),
            barsCovered(r, taken, titleBar), whole.height() - r.height(), covered(r, taken)};
}

// The place in one of `regions` that gives a window of `wanted` frame size (`least` at least) a
// usable size, at the height the region allows: clear of `spared` (its opener's title bar and
// controls) where it can be, then leaving the fewest title bars out of reach, clear of the
// opener's title bar where it can be, at the width the region allows where that is, else at the
// least usable width (see `leastUsableFrame`), never narrower; there, where it covers least of the
// title bars of `taken`, then least of `taken`. Of places alike, the one in the earlier region,
// then the one nearest to `at`.
std::optional<Spot> leastCoveringUsable(const std::vector<QRect>& regions, const std::vector<QRect>& taken,
                                        int titleBar, const QRect& opener, const std::vector<QRect>& spared,
                                        const QSize& wanted, const QSize& least, const QRect& area,
                                        const QPoint& at)
{
    const BarsInReach reach(taken, titleBar);
    std::optional<Spot> best;
    Cover bestCover;
    int bestDistance = 0;
    const QRect* bestRegion = nullptr;
    const QSize usable = leastUsableFrame(area).boundedTo(wanted);
    for (const QRect& region : regions) {
        if (!usableIn(region, wanted, least, area))
            continue;
        const QSize whole = wanted.boundedTo(region.size());
        // Its whole height, or (where its rows scroll) down from below another's title bar to the
        // region's foot, at a usable height: at its least height too where the region gives it
        // that, else (it scrolls at the region's height already) at any usable height.
        const int lowest = whole.height() < least.height() ? usable.height() : std::max(least.height(), usable.height());
        std::vector<int> heights{whole.height()};
        for (const QRect& t : taken) {
            const int h = region.bottom() - (t.top() + titleBar) + 1;
            if (h < whole.height() && h >= lowest)
                heights.push_back(h);
        }
        std::vector<QSize> frames;
        for (const int h : heights) {
            frames.emplace_back(whole.width(), h);
            frames.emplace_back(std::min(whole.width(), leastUsableFrame(area).width()), h);
        }
        for (const QSize& frame : frames) {
            for (const QPoint& p : candidatePlaces(region, frame, taken, titleBar, at)) {
                const auto cover = coverOf(QRect(p, frame), whole, taken, reach, titleBar, opener, spared);
                const int distance = (p - at).manhattanLength();
                const bool alike = bestRegion == &region && best->room.size() == frame;
                if (!best || cover < bestCover || (cover == bestCover && alike && distance < bestDistance)) {
                    best = Spot{QRect(p, frame), p};
                    bestCover = cover;
                    bestDistance = distance;
                    bestRegion = &region;
                }
            }
        }
    }
    return best;
}

}  // namespace

// Where a window goes on the screen's area, beside the main window's frame and clear of the
// program's other shown windows: where it stands when that is clear of the main window's client
// area (a window just below it may touch its border) and of the others. Else, in the free rooms
// (below, right of, left of, above the main window, in that order), a place over another window
// not counting as free: whole in a part clear of the others, the one nearest to where it stands;
// else scrolling in a part clear of the others, at the size the first room that gives it a usable
// size (see `leastUsableFrame`) allows where such a part holds that, else in the part that shows
// most of it at a usable size. Only then does it cover others: at its content's size where a room
// holds that, else at that usable size, where it covers least of them. A dialog skips the
// scrolling beside the others (it keeps its buttons in sight), and a modal one that no free room
// gives a usable size stands over the main window, whole on the screen. Another window then goes over the main window's controls, keeping
// its menu, toolbar, the controls it keeps in sight and panel 1 in sight, where that band holds it
// at a usable size, covering least of the others; else it scrolls in the part of the rooms or the
// band that shows most of it at a usable size; else, where no part clear of the others gives it
// a usable size, it covers them at a usable size, clear of its opener's title bar where it can
// be, keeping its width where that allows (see `leastCoveringUsable`). Wherever it covers others,
// the places are ranked: clear of the title bar and controls of the window it is opened from and
// of the commands the main window keeps clear (`sparedOf`) where any place is, at a usable size
// (a window that would meet them at its whole size scrolls clear of them where that shows at least
// half of it, `showsEnough`; panel 1 is never covered), then leaving the fewest title bars out of
// reach (`BarsInReach`), then as above.
std::optional<QRect> keptFrame(const Scene& scene, const Request& request)
{
    const std::optional<Kept>& kept = request.kept;
    if (!kept || kept->mainFrame != scene.mainFrame || !scene.area.contains(kept->frame))
        return std::nullopt;
    const QRect overMain = kept->frame & scene.mainClient;
    if (!overMain.isEmpty() && !scene.controls.contains(overMain))
        return std::nullopt;
    return kept->frame;
}

namespace {

// Where a window goes that is placed without the main window beside it (the main window itself,
// a window the user placed, a window on another screen): where it stands when that is clear of
// the others, else whole or at its least size in the part clear of them nearest to where it
// stands, else where it covers least of them.
Spot withoutMainWindow(const Scene& scene, const Request& request, bool clearHere)
{
    const QRect& area = scene.area;
    if (clearHere || scene.others.empty())
        return {area, {}};
    for (const QSize& frame : {request.wanted, request.least}) {
        if (const auto part = nearestFreePart(area, scene.others, frame, request.at))
            return {*part, {}};
    }
    if (const auto spot = leastCovering({area}, scene.others, scene.titleBar, sparedOf(scene, request),
                                        request.wanted, request.least, request.at))
        return *spot;
    return {area, {}};
}

// The part of `rooms` clear of the others nearest to where the window stands that holds a frame
// of `frame` size, in the first room that has one.
std::optional<Spot> wholeInFreeRooms(const std::vector<QRect>& rooms, const Scene& scene, const QSize& frame,
                                     const QPoint& at)
{
    for (const QRect& room : rooms) {
        if (const auto part = nearestFreePart(room, scene.others, frame, at))
            return Spot{*part, {}};
    }
    return std::nullopt;
}

// Over the others in the free rooms, covering least of them, at `frame` size (the size the free
// rooms give it). Where that size meets its opener's title bar or controls wherever it stands, it
// scrolls in a part clear of every window that gives it a usable size, else it goes at a usable
// size, lower or narrower, clear of them (see `leastCoveringUsable`). Where it leaves a title bar
// out of reach, the window goes where it leaves fewer so, at a usable size, lower or narrower. A
// window whose rows scroll is also made lower (never narrower) where that keeps title bars in
// sight that its whole height would cover.
std::optional<Spot> coveringInFreeRooms(const std::vector<QRect>& rooms, const Scene& scene, const Request& request,
                                        const QSize& frame)
{
    if (const auto part = wholeInFreeRooms(rooms, scene, frame, request.at))
        return part;
    const std::vector<QRect> spared = sparedOf(scene, request);
    const auto spot = leastCovering(rooms, scene.others, scene.titleBar, spared, frame, frame, request.at);
    if (!spot)
        return std::nullopt;
    const QRect placed(*spot->at, frame.boundedTo(spot->room.size()));
    const qint64 bars = barsCovered(placed, scene.others, scene.titleBar);
    if (bars == 0 && !meetsAny(placed, spared))
        return spot;
    // A window that stands over what it spares at that size wherever it stands gives up that size
    // for a place clear of them, and scrolls: in a part clear of every window first, where one gives
    // it a usable size, else lower or narrower over the others. A window shown whole at that size
    // does so only where the place shows enough of it (`showsEnough`), and a dialog shown whole keeps
    // its size, its buttons in sight: either covers others rather than scroll beside them.
    const bool scrolls = frame.width() < request.wanted.width() || frame.height() < request.wanted.height();
    const bool placedMeets = meetsAny(placed, spared);
    const auto givesUpFor = [&](const QSize& clear) {
        return scrolls || (!request.dialog && showsEnough(clear, placed.size(), request));
    };
    if (placedMeets && !request.dialog) {
        const auto part = mostShown(rooms, scene.others, frame, request.least, scene.area);
        if (part && givesUpFor(frame.boundedTo(part->size())))
            return Spot{*part, {}};
    }
    const auto lower = leastCoveringUsable(rooms, scene.others, scene.titleBar, scene.opener, spared, frame,
                                           request.least, scene.area, request.at);
    if (!lower)
        return spot;
    const bool lowerMeets = meetsAny(lower->room, spared);
    if (lowerMeets && !placedMeets)
        return spot;
    if (placedMeets && !lowerMeets && givesUpFor(lower->room.size()))
        return lower;
    const BarsInReach reach(scene.others, scene.titleBar);
    const int out = reach.outOfReach(placed);
    const int outLower = reach.outOfReach(lower->room);
    if (outLower < out)
        return lower;
    if (outLower == out && request.least.height() < frame.height() && lower->room.width() == placed.width()
        && barsCovered(lower->room, scene.others, scene.titleBar) < bars)
        return lower;
    return spot;
}

// The frame a spot gives a window of `wanted` size placed from `at` (see `frameFor`).
QRect frameAt(const Spot& spot, const QSize& wanted, const QPoint& at)
{
    const QSize size = wanted.boundedTo(spot.room.size());
    return {clampedInto(spot.at.value_or(at), spot.room, size), size};
}

// Whether the frame `spot` gives the window of `request` meets what it spares (see `sparedOf`).
bool meetsSpared(const Spot& spot, const Scene& scene, const Request& request)
{
    return meetsAny(frameAt(spot, request.wanted, request.at), sparedOf(scene, request));
}

// Over the main window's controls in the parts `band` of the band over them (the band itself, or
// its parts clear of the commands it keeps clear), where one holds the window at a usable size,
// covering least of the others; else scrolling in the part of the rooms or the band (clear of the
// others and of those commands) that shows most of it at a usable size; else covering the others
// at a usable size, clear of its opener's title bar where it can be, keeping its width where that
// allows. A place over the band that meets what the window spares (see `sparedOf`) gives way to a
// later one clear of it that shows enough of the window (`showsEnough`).
std::optional<Spot> overTheBand(const std::vector<QRect>& rooms, const std::vector<QRect>& band, const Scene& scene,
                                const Request& request)
{
    std::vector<QRect> usable;
    std::copy_if(band.begin(), band.end(), std::back_inserter(usable),
                 [&](const QRect& part) { return usableIn(part, request.wanted, request.least, scene.area); });
    const std::vector<QRect> spared = sparedOf(scene, request);
    const auto overBand =
        leastCovering(usable, scene.others, scene.titleBar, spared, request.wanted, request.least, request.at);
    if (overBand && !meetsSpared(*overBand, scene, request))
        return overBand;
    const auto enough = [&](const QSize& clear) {
        return !overBand || showsEnough(clear, frameAt(*overBand, request.wanted, request.at).size(), request);
    };
    std::vector<QRect> regions = rooms;
    regions.insert(regions.end(), band.begin(), band.end());
    // A part of the band clear of the others is clear of the commands the main window keeps clear too.
    std::vector<QRect> taken = scene.others;
    taken.insert(taken.end(), scene.commands.begin(), scene.commands.end());
    const auto part = mostShown(regions, taken, request.wanted, request.least, scene.area);
    if (part && enough(request.wanted.boundedTo(part->size())))
        return Spot{*part, {}};
    const auto covering = leastCoveringUsable(regions, scene.others, scene.titleBar, scene.opener, spared,
                                              request.wanted, request.least, scene.area, request.at);
    if (overBand
        && (!covering || meetsSpared(*covering, scene, request)
            || !enough(frameAt(*covering, request.wanted, request.at).size())))
        return overBand;
    return covering;
}

// Whether a frame `frame` of a window of `wanted` size cuts one of its `commands` that lies inside
// the frame `than`: shown whole, a command lies inside the frame less the scroll bars (`scrollBar`
// wide) along the edges where the frame is smaller than the window's content.
bool cutsCommands(const QRect& frame, const QRect& than, const QSize& wanted, const std::vector<QRect>& commands,
                  int scrollBar)
{
    const QRect shown(QPoint(0, 0), QSize(frame.width() - (frame.height() < wanted.height() ? scrollBar : 0),
                                          frame.height() - (frame.width() < wanted.width() ? scrollBar : 0)));
    const QRect shownThere(QPoint(0, 0), than.size());
    return std::any_of(commands.begin(), commands.end(),
                       [&](const QRect& c) { return shownThere.contains(c) && !shown.contains(c); });
}

// Over the main window's controls, keeping its menu, toolbar, the controls it keeps in sight and
// panel 1 in sight (see `overTheBand`), clear of what the window spares (the commands the main
// window keeps clear, its opener's title bar and controls) wherever a place there is, though the
// window scrolls more there: of the places in the band's parts clear of those commands, together
// or one of them alone, the first that shows each of the window's own commands (`Request::commands`)
// that its frame over the band from its top shows, and its least size where that frame has it;
// else the first clear of what it spares. A place clear of them that does not show enough of the
// window against its frame over them (`showsEnough`) is not taken.
Spot overTheControls(const std::vector<QRect>& rooms, const Scene& scene, const Request& request)
{
    const std::optional<Spot> over = overTheBand(rooms, {scene.controls}, scene, request);
    if (!over)
        return {scene.controls, {}};
    const QSize overSize = frameAt(*over, request.wanted, request.at).size();
    const QRect bandFrame(scene.controls.topLeft(), request.wanted.boundedTo(scene.controls.size()));
    const auto showsAsTheBand = [&](const Spot& spot) {
        const QRect frame = frameAt(spot, request.wanted, request.at);
        return !cutsCommands(frame, bandFrame, request.wanted, request.commands, scene.scrollBar)
            && (!holds(bandFrame, request.least) || holds(frame, request.least));
    };
    const bool overMeets = meetsSpared(*over, scene, request);
    if (!overMeets && showsAsTheBand(*over))
        return *over;
    const std::vector<QRect> parts = freeParts(scene.controls, scene.commands);
    std::vector<std::vector<QRect>> bands{parts};
    for (const QRect& part : parts)
        bands.push_back({part});
    std::optional<Spot> first;
    for (const std::vector<QRect>& band : bands) {
        const std::optional<Spot> clear = overTheBand(rooms, band, scene, request);
        if (!clear || meetsSpared(*clear, scene, request))
            continue;
        if (overMeets && !showsEnough(frameAt(*clear, request.wanted, request.at).size(), overSize, request))
            continue;
        if (showsAsTheBand(*clear))
            return *clear;
        if (!first)
            first = clear;
    }
    if (!overMeets)
        return *over;
    return first.value_or(*over);
}

}  // namespace

Spot roomFor(const Scene& scene, const Request& request)
{
    if (const std::optional<QRect> kept = keptFrame(scene, request))
        return {*kept, kept->topLeft()};
    const QRect& area = scene.area;
    const QRect& main = scene.mainFrame;
    const std::vector<QRect>& others = scene.others;
    const QPoint& at = request.at;
    const QSize& wanted = request.wanted;
    const QSize& least = request.least;
    const QRect here(at, wanted);
    const bool clearHere = area.contains(here) && !here.intersects(scene.mainClient) && covered(here, others) == 0;
    if (main.isEmpty() || !main.intersects(area))
        return withoutMainWindow(scene, request, clearHere);
    if (clearHere)
        return {area, {}};
    const std::vector<QRect> rooms = freeRooms(area, main);
    // Whole in a part of the free rooms clear of the others, the part nearest to where it stands
    // in the first room that has one.
    if (const auto part = wholeInFreeRooms(rooms, scene, wanted, at))
        return *part;
    // The size the free rooms give it: its content's size where one holds that, else as large as
    // the first that holds its least size at a usable size allows.
    const auto first = [&](const auto& fits) -> const QRect* {
        const auto r = std::find_if(rooms.begin(), rooms.end(), fits);
        return r == rooms.end() ? nullptr : &*r;
    };
    const QRect* whole = first([&](const QRect& r) { return holds(r, wanted); });
    const QRect* usable = first([&](const QRect& r) { return holds(r, least) && usableIn(r, wanted, least, area); });
    // Else, scrolling, in a part of the free rooms clear of the others: at the size the first
    // usable room gives it where such a part holds that, else in the part that shows most of it
    // at a usable size. A place over another window is not free room: the room is used before a
    // window is covered, even where a room would hold it whole were the others not there. (A
    // dialog rather covers them whole, its buttons in sight.)
    if (!request.dialog && !whole) {
        if (usable) {
            if (const auto part = wholeInFreeRooms(rooms, scene, wanted.boundedTo(usable->size()), at))
                return *part;
        }
        if (const auto part = mostShown(rooms, others, wanted, least, area))
            return {*part, {}};
    }
    // Else over the others, covering least of them, at the size the free rooms give it; over the
    // main window's controls instead where only that keeps clear of what it spares, at a size that
    // shows enough of it where the free rooms show it whole (a dialog: at that size).
    const bool overControls = !request.modal && !scene.controls.isEmpty();
    if (const QRect* sizing = whole ? whole : usable) {
        const QSize frame = wanted.boundedTo(sizing->size());
        if (const auto spot = coveringInFreeRooms(rooms, scene, request, frame)) {
            if (!overControls || !meetsSpared(*spot, scene, request))
                return *spot;
            const Spot band = overTheControls(rooms, scene, request);
            const QSize bandSize = frameAt(band, wanted, at).size();
            const QSize spotSize = frameAt(*spot, wanted, at).size();
            const bool keepsSize = bandSize == spotSize;
            const bool enough = !request.dialog && showsEnough(bandSize, spotSize, request);
            return meetsSpared(band, scene, request) || (whole && !keepsSize && !enough) ? *spot : band;
        }
    }
    if (!overControls)
        return {area, {}};
    return overTheControls(rooms, scene, request);
}


QRect frameFor(const Scene& scene, const Request& request)
{
    const Spot spot = roomFor(scene, request);
    const QSize size = request.wanted.boundedTo(spot.room.size());
    return {clampedInto(spot.at.value_or(request.at), spot.room, size), size};
}

}  // namespace vz::placement
