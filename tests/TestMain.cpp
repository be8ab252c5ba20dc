#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Editor tests need the framework's GUI side (message manager, fonts, default
// look-and-feel); one initialiser serves the whole test binary.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI gui;
    return RUN_ALL_TESTS();
}
