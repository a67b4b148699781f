#pragma once

// The sonar transmitter's (model 1) set-up tables: the gain, threshold and echo width that suit
// a density range and the transducer frequency, per measuring channel, and the type code of the
// second output that follows from the two applications.

#include <cstdint>

namespace vz {

// modSonarFunctions' variables: the values of the last lookup of each channel, kept between
// calls (a frequency the table does not know leaves the gain as it was).
struct SonarState {
    int32_t glGain = 0;
    int32_t glThreshold = 0;
    int32_t glEWidth = 0;
    int32_t glGain2 = 0;
    int32_t glThreshold2 = 0;
    int32_t glEWidth2 = 0;

    static SonarState& instance();
    static void reset();
};
inline SonarState& sonar() { return SonarState::instance(); }

// Channel 1 and channel 2 lookups by density index (0 to 6); an index outside the table changes
// nothing. True.
bool FindGainThresholdEWidth(int32_t lTxFrequency, int iDensityIndex);
bool FindGainThresholdEWidth2(int32_t lTxFrequency, int iDensityIndex);

inline int32_t GetGain() { return sonar().glGain; }
inline int32_t GetThreshold() { return sonar().glThreshold; }
inline int32_t GetEWidth() { return sonar().glEWidth; }
inline int32_t GetGain2() { return sonar().glGain2; }
inline int32_t GetThreshold2() { return sonar().glThreshold2; }
inline int32_t GetEWidth2() { return sonar().glEWidth2; }

// The type code of the second output for application 1 (0 "N/A", 1 "FLOC", 2 "RAS", 3 "BED")
// and application 2 (0 "Clarity", 1 "FLOC", 2 "RAS", 3 "BED", 4 "OFF"): -1 when the second
// output is off (nothing to write).
int GetTxOutputType2(int iApp1Index, int iApp2Index);

}  // namespace vz
