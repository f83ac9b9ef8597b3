/*
 * Binds a real slider to the processor's delay parameter and records what reaches the host while
 * synthetic mouse, wheel and text input moves the slider. A drag is written once, on release, and
 * only if it ends on a value other than the one the attachment wrote last. Typed values and wheel
 * steps are written at once. Inputs run synchronously through the slider's own handlers, so the
 * recorded list can be checked straight after each call.
 */
#include "helpers/EditorFixture.h"

namespace
{
/** A bare slider laid out like the editor's, bound to the processor's delay. */
class SliderAttachmentTest : public ProcessorFixture
{
protected:
    SliderAttachmentTest()
    {
        // Registered before the attachment exists, so a write made by its constructor would be
        // recorded too.
        plugin->addListener (&hostWrites);
        slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 30);
        slider.setBounds (0, 0, 260, 75);
        attachment = std::make_unique<CustomSliderAttachment> (*processor.delayParameter, slider);
    }

    ~SliderAttachmentTest() override
    {
        attachment.reset();
        // Needed because hostWrites is destroyed with this class, while the plugin belongs to the
        // base fixture and lives on.
        plugin->removeListener (&hostWrites);
    }

    /** The x at which an absolute drag lands on the given value. */
    float xFor (double value) const { return slider.getPositionOfValue (value); }

    // The 1000 steps share fewer than 260 pixels, so x stays fractional; whole pixels would be
    // about four steps apart. A y of 20 falls on the track, above the text box that starts at 45.
    void press (double value) { slider.mouseDown (mouseEventAt (slider, {xFor (value), 20.0f})); }
    void dragTo (double value) { slider.mouseDrag (mouseEventAt (slider, {xFor (value), 20.0f})); }
    // Empty modifiers, because no button is down any more when a release arrives.
    void release (double value) { slider.mouseUp (mouseEventAt (slider, {xFor (value), 20.0f}, juce::ModifierKeys())); }

    // The path must not be empty. {1000, 500, 1} presses at 1000, drags to 1000, 500 and 1, and
    // releases at 1.
    void gesture (std::initializer_list<double> path)
    {
        press (*path.begin());
        for (auto value : path)
            dragTo (value);
        release (*(path.end() - 1));
    }

    void type (const juce::String& text)
    {
        for (auto* c : slider.getChildren())
            if (auto* box = dynamic_cast<juce::Label*> (c))
                return box->setText (text, juce::sendNotificationSync); // as the box does when editing ends

        FAIL() << "the slider has no text box";
    }

    // The host sees values from 0 to 1: 0.42 converts back to 420. An index past the recorded
    // writes throws.
    float written (size_t index) const { return processor.delayParameter->convertFrom0to1 (hostWrites.values.at (index)); }

    ParameterWrites hostWrites;
    juce::Slider slider;
    // Declared after the slider it refers to, so it would also be destroyed first.
    std::unique_ptr<CustomSliderAttachment> attachment;
};
} // namespace

TEST_F (SliderAttachmentTest, TakesTheParametersRangeAndValueWithoutWriting)
{
    EXPECT_EQ (slider.getMinimum(), 0.0);
    EXPECT_EQ (slider.getMaximum(), 1000.0);
    EXPECT_EQ (slider.getInterval(), 1.0);
    EXPECT_EQ (slider.getValue(), 1000.0);
    EXPECT_TRUE (hostWrites.values.empty());
}

TEST_F (SliderAttachmentTest, DragWritesOnceOnReleaseWithoutAGesture)
{
    press (1000.0);
    dragTo (700.0);
    dragTo (420.0);

    EXPECT_EQ (slider.getValue(), 420.0) << "the slider follows the mouse";
    EXPECT_TRUE (hostWrites.values.empty()) << "nothing reaches the parameter during the drag";
    EXPECT_EQ (processor.delayParameter->get(), 1000);

    release (420.0);

    ASSERT_EQ (hostWrites.values.size(), 1u);
    EXPECT_FLOAT_EQ (written (0), 420.0f);
    EXPECT_EQ (processor.delayParameter->get(), 420);
    EXPECT_EQ (processor.presetIndex, VantrelTest::customPresetIndex);
    EXPECT_EQ (hostWrites.gestures, 0) << "no change gesture is opened around the write";
}

TEST_F (SliderAttachmentTest, DragFrom1000To1WritesOne)
{
    gesture ({1000.0, 500.0, 1.0});

    ASSERT_EQ (hostWrites.values.size(), 1u);
    EXPECT_EQ (processor.delayParameter->get(), 1);
}

TEST_F (SliderAttachmentTest, GestureEndingOnTheLastWrittenValueWritesNothing)
{
    // The remembered value starts as the parameter's own, 1000, so coming back to it counts as no
    // change.
    gesture ({1000.0, 300.0, 1000.0});
    EXPECT_TRUE (hostWrites.values.empty()) << "ends where the parameter was at construction";

    gesture ({1000.0, 250.0});
    ASSERT_EQ (hostWrites.values.size(), 1u);

    gesture ({250.0, 800.0, 250.0});
    EXPECT_EQ (hostWrites.values.size(), 1u) << "ends on the value written last";
}

TEST_F (SliderAttachmentTest, LastValueIsWhatThisAttachmentWroteNotWhatTheHostSet)
{
    gesture ({1000.0, 250.0});
    setDelay (600); // the host moves the parameter; the editor moves the slider silently
    // Silent, so the attachment isn't told and still remembers 250.
    slider.setValue (600.0, juce::dontSendNotification);
    // Drops the earlier writes, leaving only what the next gesture adds.
    hostWrites.values.clear();

    gesture ({600.0, 250.0});

    EXPECT_TRUE (hostWrites.values.empty()) << "250 is still the value this attachment wrote last";
    EXPECT_EQ (processor.delayParameter->get(), 600);
}

TEST_F (SliderAttachmentTest, TypedValueIsWrittenAtOnce)
{
    type ("250");

    ASSERT_EQ (hostWrites.values.size(), 1u);
    EXPECT_EQ (processor.delayParameter->get(), 250);
}

TEST_F (SliderAttachmentTest, EachWheelStepIsWritten)
{
    const juce::MouseWheelDetails down {0.0f, -0.1f, false, false, false};
    const auto start = juce::Time::getCurrentTime();

    slider.mouseWheelMove (mouseEventAt (slider, {100.0f, 20.0f}, {}, start), down);
    // The later time matters: the slider drops a wheel event with the same time stamp as the one
    // before, taking it for a duplicate.
    slider.mouseWheelMove (mouseEventAt (slider, {100.0f, 20.0f}, {}, start + juce::RelativeTime::milliseconds (20)), down);

    ASSERT_EQ (hostWrites.values.size(), 2u);
    EXPECT_LT (written (0), 1000.0f);
    EXPECT_LT (written (1), written (0));
    EXPECT_EQ (static_cast<double> (processor.delayParameter->get()), slider.getValue());
}

TEST_F (SliderAttachmentTest, OtherSlidersAreIgnored)
{
    juce::Slider other;
    other.setRange (0.0, 1000.0, 1.0);
    other.setValue (5.0, juce::dontSendNotification);
    other.addListener (attachment.get());

    // Called directly with a value of 5, which differs from 1000 and would be written if the
    // attachment did not compare sliders.
    attachment->sliderDragEnded (&other);
    other.setBounds (0, 0, 260, 75);
    other.mouseDown (mouseEventAt (other, {30.0f, 20.0f}));
    other.mouseUp (mouseEventAt (other, {30.0f, 20.0f}, {}));

    other.removeListener (attachment.get());
    EXPECT_TRUE (hostWrites.values.empty());
    EXPECT_EQ (processor.delayParameter->get(), 1000);
}

TEST (SliderAttachmentRange, StepIsAlwaysOneWhateverTheParametersInterval)
{
    juce::AudioParameterFloat param {juce::ParameterID {"p", 1}, "P", juce::NormalisableRange<float> (-20.0f, 20.0f, 0.5f), 2.5f};
    juce::Slider slider;
    CustomSliderAttachment attachment {param, slider};

    EXPECT_EQ (slider.getMinimum(), -20.0);
    EXPECT_EQ (slider.getMaximum(), 20.0);
    EXPECT_EQ (slider.getInterval(), 1.0);
    // Steps count from the minimum: 2.5 lies 22.5 above -20, which rounds to 23 steps and gives 3.
    EXPECT_EQ (slider.getValue(), 3.0) << "the parameter's 2.5 snapped to the slider's whole steps";

    slider.setValue (-7.0, juce::dontSendNotification);
    // The silent setValue wrote nothing, so the write comes from this call alone.
    attachment.sliderDragEnded (&slider);
    EXPECT_FLOAT_EQ (param.get(), -7.0f);
}
