#pragma once

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <memory>

// JUCE started for the whole test program and shut down at its end, as a host does: message
// manager, timers and the desktop exist for every test. Including this header registers it.
class JuceGuiTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        survivePassingXErrors();
        juceInit = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }

    void TearDown() override { juceInit.reset(); }

private:
    // A desktop host has an X error handler of its own, and JUCE installs one in stand-alone
    // applications, but not in a process without a JUCEApplication such as this one: Xlib's
    // default handler then ends the process at the first error, for example when JUCE asks about
    // a window the window manager has destroyed a moment before (which happens under load). The
    // handler that stands in reports nothing, as JUCE's own does.
    static void survivePassingXErrors()
    {
        using ErrorHandler = int (*) (void*, void*);
        using SetErrorHandler = ErrorHandler (*) (ErrorHandler);

        if (auto* x11 = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
            if (auto* set = reinterpret_cast<SetErrorHandler> (::dlsym (x11, "XSetErrorHandler")))
                set ([] (void*, void*) { return 0; });
    }

    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceInit;
};

inline const auto* const juceGuiTestEnvironment = ::testing::AddGlobalTestEnvironment (new JuceGuiTestEnvironment);
