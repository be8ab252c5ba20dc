/*
 * Checks what the editor paints and the static helpers that produce its text: knobValueToCutoffHz,
 * formatFrequency and delayCaption. Snapshots are rendered at scale 1 and compared pixel by pixel,
 * either with the background colour or with the same text drawn on its own in a matching font. A
 * change to the background, the fonts, the text areas or the layout therefore fails these tests.
 * One test also writes the full snapshot as a PNG to QDK_TEST_OUTPUT_DIR.
 */
#include "EditorTestSupport.h"

#include <cmath>
#include <limits>

namespace
{
using namespace editor_test;
using Editor = QuorvaneDriftkilnAudioProcessorEditor;

// The editor fills its whole area with this opaque grey; every empty-area check compares exact
// ARGB values with it.
const juce::Colour background { 0xff212121 };

// The reference text is compared pixel for pixel, so it must be drawn with the same height, style
// and metrics kind that the editor uses.
juce::Font legacyFont (float height)
{
    return juce::Font (juce::FontOptions (height, juce::Font::plain).withMetricsKind (juce::TypefaceMetricsKind::legacy));
}

juce::Image snapshotOf (juce::Component& component)
{
    // Children are included, and scale 1 makes snapshot pixels line up with component coordinates.
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

int countPixelsOtherThanBackground (const juce::Image& image, juce::Rectangle<int> area)
{
    // Rectangle right and bottom are exclusive, so a 100 by 15 area checks exactly 1500 pixels.
    auto count = 0;
    for (auto y = area.getY(); y < area.getBottom(); ++y)
        for (auto x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getARGB() != background.getARGB())
                ++count;

    return count;
}

// The snapshot's pixels in `area` are exactly those of `text` drawn alone there,
// white and centred, on the background.
void expectShowsText (const juce::Image& snapshot, juce::Rectangle<int> area, const juce::String& text, const juce::Font& font)
{
    // The reference holds only the text on the background, so anything else the editor draws in
    // the area also counts as a difference.
    juce::Image expected (juce::Image::ARGB, snapshot.getWidth(), snapshot.getHeight(), true);
    {
        juce::Graphics g (expected);
        g.fillAll (background);
        g.setColour (juce::Colours::white);
        g.setFont (font);
        g.drawText (text, area.toFloat(), juce::Justification::centred, true);
    }

    auto differing = 0;
    for (auto y = area.getY(); y < area.getBottom(); ++y)
        for (auto x = area.getX(); x < area.getRight(); ++x)
            if (snapshot.getPixelAt (x, y).getARGB() != expected.getPixelAt (x, y).getARGB())
                ++differing;

    // This guards against a false pass: text that draws nothing would leave the reference equal to
    // a bare background.
    EXPECT_GT (countPixelsOtherThanBackground (expected, area), 0) << text;
    EXPECT_EQ (differing, 0) << "\"" << text << "\" at " << area.toString();
}

TEST (EditorPaint, CutoffReadoutsClimbOrFallAnOctavePerThirtyUnitsWithinTheAudibleRange)
{
    // Each 30 knob units doubles the base or, with divide, halves it. For example, 150 gives 20 ×
    // 2^5 = 640 Hz, and −270 gives 20000 / 2^9 = 39.0625 Hz, shown as "39Hz". NaN and values like
    // ±0.05 return the base unchanged.
    struct Row { float knob, baseHz; bool divide; const char* shown; };
    const Row rows[] = {
        { 0.0f,    20.0f,    false, "20Hz" },
        { 0.05f,   20.0f,    false, "20Hz" },
        { 0.1f,    20.0f,    false, "20Hz" },
        { 30.0f,   20.0f,    false, "40Hz" },
        { 150.0f,  20.0f,    false, "640Hz" },
        { 180.0f,  20.0f,    false, "1.3k" },
        { 270.0f,  20.0f,    false, "10.2k" },
        { 300.0f,  20.0f,    false, "20.0k" },
        { 0.0f,    20000.0f, true,  "20.0k" },
        { -0.05f,  20000.0f, true,  "20.0k" },
        { -30.0f,  20000.0f, true,  "10.0k" },
        { -90.0f,  20000.0f, true,  "2.5k" },
        { -150.0f, 20000.0f, true,  "625Hz" },
        { -270.0f, 20000.0f, true,  "39Hz" },
        { -300.0f, 20000.0f, true,  "20Hz" },
        { std::numeric_limits<float>::quiet_NaN(), 20.0f, false, "20Hz" },
        { std::numeric_limits<float>::quiet_NaN(), 20000.0f, true, "20.0k" },
    };

    for (const auto& row : rows)
        EXPECT_EQ (Editor::formatFrequency (Editor::knobValueToCutoffHz (row.knob, row.baseHz, row.divide)), row.shown)
            << "knob " << row.knob << " from " << row.baseHz << " Hz";

    EXPECT_NEAR (Editor::knobValueToCutoffHz (0.1f, 20.0f, false), 20.046f, 0.001f);
    EXPECT_EQ (Editor::knobValueToCutoffHz (270.0f, 20.0f, false), 10240.0f);
    EXPECT_EQ (Editor::knobValueToCutoffHz (-270.0f, 20000.0f, true), 39.0625f);
    // 300 units give 20 × 2^10 = 20480 Hz, which is limited to 20000; −300 gives 19.53 Hz, which
    // is raised to 20.
    EXPECT_EQ (Editor::knobValueToCutoffHz (300.0f, 20.0f, false), 20000.0f) << "20480 Hz held at the top";
    EXPECT_EQ (Editor::knobValueToCutoffHz (-300.0f, 20000.0f, true), 20.0f) << "19.53 Hz raised to the bottom";
    // A base of 5 Hz comes back unchanged instead of being raised to the 20 Hz floor, so the
    // small-value shortcut runs before any limit.
    EXPECT_EQ (Editor::knobValueToCutoffHz (0.09f, 5.0f, false), 5.0f) << "below 0.1 the base is returned as it is";
    EXPECT_EQ (Editor::knobValueToCutoffHz (std::numeric_limits<float>::infinity(), 20.0f, false), 20000.0f);
}

TEST (EditorPaint, FrequencyTextsTruncateHertzAndRoundKilohertz)
{
    // Below 1000, hertz are truncated (999.9 gives "999Hz"); from 1000 on, kilohertz are rounded
    // to one decimal (1049 gives "1.0k", 1280 gives "1.3k").
    struct Row { float hz; const char* text; };
    const Row rows[] = {
        { 20.9f, "20Hz" },
        { 999.9f, "999Hz" },
        { 1000.0f, "1.0k" },
        { 1049.0f, "1.0k" },
        { 1280.0f, "1.3k" },
        { 10240.0f, "10.2k" },
        { 20000.0f, "20.0k" },
    };

    for (const auto& row : rows)
        EXPECT_EQ (Editor::formatFrequency (row.hz), row.text) << row.hz;
}

TEST (EditorPaint, DelayCaptionNamesTheNoteFromOneHalfOn)
{
    struct Row { float mode; const char* caption; };
    // 0.5 already selects NOTE while the float just below it selects TIME; NaN falls to TIME
    // because a comparison with NaN is false.
    const Row rows[] = {
        { 0.0f, "DELAY TIME" },
        { 1.0f, "DELAY NOTE" },
        { 0.5f, "DELAY NOTE" },
        { std::nextafter (0.5f, 0.0f), "DELAY TIME" },
        { std::numeric_limits<float>::quiet_NaN(), "DELAY TIME" },
    };

    for (const auto& row : rows)
        EXPECT_EQ (Editor::delayCaption (row.mode), row.caption) << row.mode;
}

TEST (EditorPaint, ReadoutsAndDelayCaptionShowTheCurrentParameters)
{
    struct Row { float superLow, superHigh, delayMode; const char* lowText; const char* highText; const char* caption; };
    const Row rows[] = {
        { 0.0f,   0.0f,    0.0f, "20Hz",  "20.0k", "DELAY TIME" },
        { 180.0f, -270.0f, 1.0f, "1.3k",  "39Hz",  "DELAY NOTE" },
        { 270.0f, -90.0f,  0.0f, "10.2k", "2.5k",  "DELAY TIME" },
    };

    for (const auto& row : rows)
    {
        OpenEditor open { { "SUPER_LOW", row.superLow }, { "SUPER_HIGH", row.superHigh }, { "DELAY_MODE", row.delayMode } };
        const auto snapshot = snapshotOf (*open.editor);

        // These rectangles are the exact places where the editor centres the two cutoff readouts
        // and the delay caption in white.
        expectShowsText (snapshot, { 50, 475, 100, 15 }, row.lowText, legacyFont (14.0f));
        expectShowsText (snapshot, { 180, 475, 100, 15 }, row.highText, legacyFont (14.0f));
        expectShowsText (snapshot, { 50, 222, 100, 20 }, row.caption, legacyFont (13.0f));
    }
}

TEST (EditorPaint, SnapshotShowsBackgroundSeparatorsAndKnobsInTheirPlaces)
{
    OpenEditor open;
    const auto snapshot = snapshotOf (*open.editor);
    ASSERT_EQ (snapshot.getBounds(), juce::Rectangle<int> (0, 0, 720, 700));

    // The file is deleted first because FileOutputStream appends to an existing file, which would
    // add this PNG after an earlier one.
    const auto file = juce::File (QDK_TEST_OUTPUT_DIR).getChildFile ("editor-snapshot.png");
    file.deleteFile();
    {
        juce::FileOutputStream stream (file);
        ASSERT_TRUE (stream.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (snapshot, stream));
    }

    // The corners are sampled 2 pixels inside the edges.
    for (const auto corner : { juce::Point<int> (2, 2), { 717, 2 }, { 2, 697 }, { 717, 697 } })
        EXPECT_EQ (snapshot.getPixelAt (corner.x, corner.y).getARGB(), background.getARGB()) << corner.toString();

    // The title area only needs more than 100 non-background pixels; its text is not compared.
    EXPECT_GT (countPixelsOtherThanBackground (snapshot, { 25, 12, 300, 30 }), 100) << "the title";

    // Faint one-pixel lines from x 20 to 699.
    for (const auto y : { 50, 245, 440 })
    {
        // The middle of each line is sampled; its brightness must sit clearly above the background
        // but below 0.6.
        const auto line = snapshot.getPixelAt (360, y);
        EXPECT_GT (line.getBrightness(), background.getBrightness() + 0.1f) << "separator at y " << y;
        EXPECT_LT (line.getBrightness(), 0.6f) << "separator at y " << y;

        for (const auto x : { 20, 699 })
            EXPECT_EQ (snapshot.getPixelAt (x, y), line) << "separator end at " << x << ", " << y;

        // The pixels one step past either end, and directly above and below, stay background, so
        // each line is one pixel thick and ends exactly at 20 and 699.
        for (const auto outside : { juce::Point<int> (19, y), { 700, y }, { 360, y - 1 }, { 360, y + 1 } })
            EXPECT_EQ (snapshot.getPixelAt (outside.x, outside.y).getARGB(), background.getARGB()) << outside.toString();
    }

    // Each knob's place holds a drawn dial; the places without a knob stay empty.
    for (const auto knob : { delayTimeKnob, delayFeedbackKnob, grinderKnob, grinderWidenessKnob, millKnob, rpmKnob,
                             millWidenessKnob, mixKnob, superLowKnob, superHighKnob, masterMixKnob })
    {
        // The top 90 pixels of each knob's bounds hold the dial and leave out the text box; the
        // loop skips syncNoteKnob, which shares delayTimeKnob's place.
        const auto dial = open.child (knob).getBounds().withHeight (90);
        EXPECT_GT (countPixelsOtherThanBackground (snapshot, dial), 1000) << "knob " << knob;
    }

    // The first four rectangles are grid places without a knob; the last two are the gaps between
    // the first column, which ends at 150, and the second, which starts at 180.
    for (const auto empty : { juce::Rectangle<int> (570, 105, 100, 115), { 50, 300, 100, 115 },
                              { 310, 495, 100, 115 }, { 440, 495, 100, 115 }, { 152, 105, 26, 115 }, { 152, 300, 26, 115 } })
        EXPECT_EQ (countPixelsOtherThanBackground (snapshot, empty), 0) << "empty place " << empty.toString();
}

TEST (EditorPaint, SeparatorsRunFromTwentyToTwentyShortOfTheRightEdge)
{
    struct Row { int width; bool drawsAtTwenty; };
    OpenEditor open;

    // The line ends at width − 21: at width 41 that is x 20, a single pixel; at width 40 it would
    // end at 19, before its start, so nothing is drawn. x 21 is background in both cases.
    for (const auto row : { Row { 41, true }, Row { 40, false } })
    {
        open.editor->setSize (row.width, 700);
        const auto snapshot = snapshotOf (*open.editor);
        EXPECT_EQ (snapshot.getPixelAt (20, 50).getARGB() != background.getARGB(), row.drawsAtTwenty) << "width " << row.width;
        EXPECT_EQ (snapshot.getPixelAt (21, 50).getARGB(), background.getARGB()) << "width " << row.width;
    }
}
} // namespace
