#pragma once

// The shape buttons' and shape pictures' drawings as lists of lines and labels, so that the
// picture tool paints them and tests read what each picture marks. Coordinates in pixels,
// y downwards.

#include <QLineF>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <vector>

namespace vz::tables {

struct PictureLabel {
    QPointF at;   // centre of the text
    QString text;
};

struct VesselPicture {
    QSizeF size;
    std::vector<std::vector<QPointF>> outlines;  // closed or open polylines of the vessel
    std::vector<QLineF> measures;                // dimension lines
    std::vector<QLineF> levels;                  // the low and high levels, dashed
    std::vector<PictureLabel> labels;
};

// The five shapes that have pictures, in shape order.
const std::vector<int16_t>& PictureShapes();
// "0_cylinder.jpg" ... and "shape_0.jpg" ...
QString ButtonPictureFile(int16_t shape);
QString ShapePictureFile(int16_t shape);

// A shape button's picture (480 x 600 twips): the outline only.
VesselPicture ButtonPicture(int16_t shape);
// A shape picture: the vessel under its transducer, with its dimensions and the two levels
// marked by the names the volume assistant uses (d, d2, w, L, h1, h2, h3, LowLevel, HiLevel).
VesselPicture ShapePicture(int16_t shape);

}  // namespace vz::tables
