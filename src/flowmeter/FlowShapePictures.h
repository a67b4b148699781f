#pragma once

// The flow table window's element pictures ("FlowShape_2.jpg" to "FlowShape_4.jpg"): the
// V-notch weir, the rectangular weir and the flume seen from downstream, each with the names
// of the "Required Parameters" fields that describe it. The picture tool paints them as it
// paints the vessel pictures.

#include "tables/VesselPictures.h"

#include <cstdint>
#include <vector>

namespace vz {

// The shapes that have a picture: 2, 3 and 4.
const std::vector<int16_t>& FlowPictureShapes();
tables::VesselPicture FlowShapePicture(int16_t shape);

}  // namespace vz
