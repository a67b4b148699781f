/*
 * Looks up gain, threshold and echo width in a fixed table and derives the second output's type
 * code from two application indexes. Each channel's lookup leaves its results in the one shared
 * SonarState, which the getters read, so the lookup has to run first.
 */
#include "screens/quickstart_output/SonarSetup.h"

#include <array>
#include <cstddef>

namespace vz {

namespace {

constexpr std::array<int32_t, 6> kFrequencies{50, 100, 150, 300, 450, 700};

struct SetupLine {
    std::array<int32_t, 6> gain;  // by frequency, as kFrequencies
    int32_t eWidth;
    int32_t threshold;
};

constexpr std::array<SetupLine, 7> kSetup{{
    {{112, 187, 262, 375, 487, 562}, 50, 20},
    {{112, 187, 187, 300, 412, 487}, 200, 40},
    {{75, 112, 112, 225, 337, 412}, 300, 60},
    {{75, 112, 75, 150, 262, 337}, 500, 130},
    {{37, 75, 37, 75, 187, 262}, 800, 170},
    {{37, 37, 37, 75, 112, 112}, 1000, 170},
    {{37, 37, 37, 37, 37, 37}, 1250, 170},
}};

// The three outputs share one type, so swapped arguments would compile; their order also differs
// from SetupLine's.
void lookUp(int32_t frequency, int index, int32_t& gain, int32_t& threshold, int32_t& eWidth)
{
    if (index < 0 || index >= int(kSetup.size()))
        return;
    const SetupLine& line = kSetup[std::size_t(index)];
    // An unknown frequency keeps the old gain, yet width and threshold still change. Frequency 150
    // with index 1 gives gain 187, width 200, threshold 40.
    for (std::size_t f = 0; f < kFrequencies.size(); ++f)
        if (kFrequencies[f] == frequency)
            gain = line.gain[f];
    eWidth = line.eWidth;
    threshold = line.threshold;
}

}  // namespace

SonarState& SonarState::instance()
{
    static SonarState state;
    return state;
}

void SonarState::reset()
{
    // Assigns over the same object, so references already held stay valid.
    instance() = SonarState{};
}

bool FindGainThresholdEWidth(int32_t lTxFrequency, int iDensityIndex)
{
    SonarState& s = sonar();
    lookUp(lTxFrequency, iDensityIndex, s.glGain, s.glThreshold, s.glEWidth);
    return true;
}

bool FindGainThresholdEWidth2(int32_t lTxFrequency, int iDensityIndex)
{
    SonarState& s = sonar();
    lookUp(lTxFrequency, iDensityIndex, s.glGain2, s.glThreshold2, s.glEWidth2);
    return true;
}

int GetTxOutputType2(int iApp1Index, int iApp2Index)
{
    // Tested first, so -1 applies whatever application 1 is.
    if (iApp2Index == 4)
        return -1;
    if (iApp1Index == 1) {
        if (iApp2Index == 0)
            return 1;
        if (iApp2Index == 2 || iApp2Index == 3)
            return 2;
        if (iApp2Index == 1)
            return 0;
    }
    if (iApp1Index == 3 && iApp2Index == 1)
        return 1;
    return 0;
}

}  // namespace vz
