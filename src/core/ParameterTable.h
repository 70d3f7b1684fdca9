/*
 * Keeps one row per parameter (identifier, display name, real-unit range, skew, default and unit
 * label), and the Index enum names each row by its position so that an index picks both a row and
 * a parameter.
 */
#pragma once

// The eighteen parameters in index order, the order of creation and of the host's list.
struct ParameterInfo
{
    const char* id;
    const char* name;
    // The lower end of the value range, in the parameter's real units.
    float start;
    float end;
    float skew;
    // The default value in real units, inside start..end; for example, Output defaults to -0.1 dB
    // within -24..0.
    float defaultValue;
    // The unit text, left empty for Dry Gain and HQ.
    const char* label;
};

namespace ParameterTable
{
enum Index : int
{
    // The indices start at zero and run without gaps, so each enum value is also its row in the
    // parameters array.
    dryGain = 0,
    lowFreq, lowGain, lowMidFreq, lowMidGain, midFreq, midGain,
    hiMidFreq, hiMidGain, presenceFreq, presenceGain, hiFreq, hiGain,
    drive, push, output, blend, hq,
    // Counts the entries above (eighteen) and sizes both the table and the processor's array of
    // parameter pointers.
    numParameters
};

// The rows must follow the Index order. The display names are what QX_NewFloatParameter::routeFor
// matches to decide where each value goes, and the HQ identifier is what isHQ tests, so renaming
// either changes the routing.
inline constexpr ParameterInfo parameters[numParameters] = {
    { "DGAIN",  "Dry Gain",      -60.0f,    12.0f, 1.9f, 0.0f,    "" },
    { "LFREQ",  "Low Freq",       20.0f,   250.0f, 1.0f, 135.0f,  "Hz" },
    { "LGAIN",  "Low Gain",        0.0f,    24.0f, 0.5f, 0.0f,    "dB" },
    { "LMFREQ", "LowMid Freq",   250.0f,   500.0f, 1.0f, 375.0f,  "Hz" },
    { "LMGAIN", "LowMid Gain",     0.0f,    24.0f, 0.5f, 0.0f,    "dB" },
    { "MFREQ",  "Mid Freq",      500.0f,  2000.0f, 1.0f, 1250.0f, "Hz" },
    { "MGAIN",  "Mid Gain",        0.0f,    24.0f, 0.5f, 0.0f,    "dB" },
    { "HMFREQ", "HiMid Freq",   2000.0f,  4000.0f, 1.0f, 3000.0f, "Hz" },
    { "HMGAIN", "HiMid Gain",      0.0f,    24.0f, 0.5f, 0.0f,    "dB" },
    { "PFREQ",  "Presence Freq", 4000.0f,  6000.0f, 1.0f, 5000.0f, "Hz" },
    { "PGAIN",  "Presence Gain",   0.0f,    24.0f, 0.5f, 0.0f,    "dB" },
    { "HFREQ",  "Hi Freq",      6000.0f, 12000.0f, 1.0f, 9000.0f, "Hz" },
    { "HGAIN",  "Hi Gain",         0.0f,    24.0f, 0.5f, 0.0f,    "dB" },
    { "DRIVE",  "Drive",           0.0f,   100.0f, 1.0f, 0.0f,    "%" },
    { "PUSH",   "Push",            0.0f,   100.0f, 1.0f, 0.0f,    "%" },
    { "OGAIN",  "Output",        -24.0f,     0.0f, 1.0f, -0.1f,   "dB" },
    { "BLEND",  "Blend",           0.0f,   100.0f, 1.0f, 100.0f,  "%" },
    { "HQ",     "HQ",              0.0f,     1.0f, 1.0f, 0.0f,    "" },
};
} // namespace ParameterTable
