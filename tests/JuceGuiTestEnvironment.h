#pragma once

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <memory>

// JUCE started for the whole test program and shut down at its end, as a host does: message
// manager, timers and the desktop exist for every test. Including this header registers it.
class JuceGuiTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { juceInit = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { juceInit.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceInit;
};

inline const auto* const juceGuiTestEnvironment = ::testing::AddGlobalTestEnvironment (new JuceGuiTestEnvironment);
