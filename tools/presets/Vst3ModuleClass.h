#pragma once

#include <juce_core/juce_core.h>

// What a VST3 module's factory tells of its audio processor class: the class ID in the 32-digit
// form that .vstpreset files carry, and the names the preset's metadata repeats. Read from the
// built module itself, so a preset always names the class that the module creates.
struct Vst3ModuleClass
{
    juce::String classId;
    juce::String name;
    juce::String vendor;
    juce::String category;

    // The first audio processor class of the module (the library inside a .vst3 bundle). The
    // module is only asked for its factory's description; no plug-in instance is created.
    static juce::Result read (const juce::File& module, Vst3ModuleClass& result);
};
