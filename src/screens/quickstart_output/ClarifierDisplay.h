#pragma once

// The clarifier display's logic (window number 25): a settling tank drawn as three stacked
// layers (sludge at the bottom, floc above it, clear liquid at the top) from the sludge distance
// the user types. Every tick the floc distance follows the sludge distance less a floc thickness
// that sweeps from 1.50 m to 1.80 m and back while the entry stays the same. Nothing is read
// from the instrument. The window (frmAdvSonar) draws the shapes this class places.

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace vz {

class ClarifierDisplay {
public:
    static constexpr int kShapes = 5;
    static constexpr double kTankBottom = 6.0;  // metres from the sensor
    static constexpr double kClearTop = 1.0;
    static constexpr uint32_t kSludgeColour = 0x404000;
    static constexpr uint32_t kFlocColour = 0x808000;
    static constexpr uint32_t kClearColour = 0xFFFFC0;

    // One layer shape as drawn: visible, top and height in twips of the picture.
    struct Shape {
        bool visible = true;
        double top = 0;
        double height = 0;
    };

    // The window's load: the first layers, the floc thickness steps and one tick with the
    // design texts ("6" and "4.5"). picHeightTw is the height of the picture in twips.
    void load(int32_t picHeightTw);
    // Timer1 (every 2000 ms).
    void tick();

    QString sludgeText = QStringLiteral("6");
    QString flocText = QStringLiteral("4.5");

    float sSludgeDist = 0;
    float sFlocDist = 0;
    float sLastSludgeDist = 0;
    int16_t offsetStep = 0;
    bool offsetUp = true;
    int iLayerCount = 0;

    const std::array<Shape, kShapes>& shapes() const { return shapes_; }
    // The outline colour of the sludge shape once the floc layer was trimmed (0 before).
    uint32_t sludgeOutline() const { return sludgeOutline_; }
    // Column 0 thickness, 1 share, 2 height (twips) of each layer.
    const std::vector<std::array<double, 4>>& heights() const { return heights_; }

private:
    using LayerTable = std::array<std::array<float, 5>, 21>;
    void AddLayer(LayerTable& table, float top, float bottom);
    static int CountLayers(const LayerTable& table);
    void ComputeLayerHeights(const LayerTable& table, int count);
    void DrawLayers(int count);
    void addThree(LayerTable& table);

    std::array<float, 31> sFlocOffset{};
    int32_t lPicHeight = 0;
    int layerIndex_ = 0;
    std::vector<std::array<double, 4>> heights_;
    std::array<Shape, kShapes> shapes_{};
    uint32_t sludgeOutline_ = 0;
};

}  // namespace vz
