/*
 * Checks the embedded dialog contents by their geometry, texts, fonts and colours, then checks how
 * the host places them and how the result looks on screen. Parameterised cases build each content
 * kind fresh and compare its size and each named child's bounds to fixed rectangles. The edge
 * tests cover a header too wide for its row and the whole-pixel text measurement that the header
 * layout depends on. Host centring cases place contents of several sizes in the fake editor
 * window. Paint tests render the editor with one dialog open, write the snapshot out, and sample
 * single pixels at coordinates derived from the layout numbers.
 */
#include <gtest/gtest.h>

#include "common/FakeDialogEditor.h"
#include "common/PaintOutput.h"
#include "components/ConfirmContent.h"
#include "components/EmbeddedDialogHost.h"
#include "components/EmbeddedFonts.h"
#include "components/PresetNameContent.h"

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace
{
using namespace OrvDialog;
using brunolix::test::FakeDialogEditor;

// The header width that the layout tests expect: the header text measured in the bold 16 pt font;
// it must match the text and font the contents give the header label, or every header and title
// rectangle below is off.
int headerWidth()
{
    return measureTextWidth ("Orvanta  |", makeMontserratBoldFont (16.0f));
}

//==============================================================================
struct ChildBounds
{
    // Key looked up by findChild; a name it does not know yields nullptr and fails the case.
    const char* child;
    juce::Rectangle<int> bounds;
};

// One content kind: a factory, the bounds the content gives itself on construction, and the
// rectangles its named children must have. Each test calls make for a fresh instance, so nothing
// carries over between tests.
struct LayoutCase
{
    const char* name;
    std::function<std::unique_ptr<OrvModalContent>()> make;
    juce::Rectangle<int> size;
    std::vector<ChildBounds> children;
};

/** ctest lists a case by its name. */
void PrintTo (const LayoutCase& c, std::ostream* os) { *os << c.name; }

// Resolves a case's child name to the member of the concrete content, trying ConfirmContent first
// and then TextInputContent; the PresetName case depends on the second branch to find its field.
// Any other type or name gives nullptr.
juce::Component* findChild (OrvModalContent& content, const juce::String& name)
{
    if (auto* c = dynamic_cast<ConfirmContent*> (&content))
    {
        if (name == "message") return &c->messageLabel;
        if (name == "confirm") return &c->confirmButton;
        if (name == "cancel")  return &c->cancelButton;
    }

    if (auto* t = dynamic_cast<TextInputContent*> (&content))
    {
        if (name == "message") return &t->messageLabel;
        if (name == "field")   return &t->textField;
        if (name == "confirm") return &t->confirmButton;
        if (name == "cancel")  return &t->cancelButton;
    }

    return nullptr;
}

class DialogLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P (DialogLayout, PlacesEveryChild)
{
    // No resize happens before the check, so each content must size itself and place its children
    // in its constructor.
    const auto content = GetParam().make();
    EXPECT_EQ (content->getBounds(), GetParam().size);

    for (const auto& expected : GetParam().children)
    {
        auto* child = findChild (*content, expected.child);
        // Stops this case on an unresolved name before the null child is dereferenced.
        ASSERT_NE (child, nullptr) << expected.child;
        EXPECT_EQ (child->getBounds(), expected.bounds) << expected.child;
    }
}

TEST_P (DialogLayout, TitleFollowsTheHeaderOnOneRow)
{
    const auto content = GetParam().make();
    // Children 0 and 1 are taken to be the header and the title, so the order in which a content
    // adds its children matters here.
    const auto* header = dynamic_cast<juce::Label*> (content->getChildComponent (0));
    const auto* title = dynamic_cast<juce::Label*> (content->getChildComponent (1));
    ASSERT_NE (header, nullptr);
    ASSERT_NE (title, nullptr);

    // Confirm-type contents, Notice included, use a 28 px header row; the text input kinds use 36
    // px.
    const auto rowHeight = dynamic_cast<ConfirmContent*> (content.get()) != nullptr ? 28 : 36;
    EXPECT_EQ (header->getBounds(), juce::Rectangle<int> (12, 6, headerWidth(), rowHeight));
    // The title starts where the header ends and fills the rest of a 456 px row. With a 480 px
    // content and 12 px margins on each side, that leaves 456 - headerWidth for the title.
    EXPECT_EQ (title->getBounds(), juce::Rectangle<int> (12 + headerWidth(), 6, 456 - headerWidth(), rowHeight));
}

// In the two-button cases the 128 px buttons sit at 102 and 250: a 20 px gap, with 480 - 378 = 102
// px left on each side. Notice has only a confirm button, centred at (480 - 128) / 2 = 176.
INSTANTIATE_TEST_SUITE_P (Contents, DialogLayout, ::testing::Values (
    LayoutCase { "Confirm",
                 [] { return std::make_unique<ConfirmContent> ("Overwrite Preset", "Replace it?", "OVERWRITE", "CANCEL"); },
                 { 0, 0, 480, 180 },
                 { { "message", { 14, 46, 452, 68 } }, { "confirm", { 102, 136, 128, 32 } }, { "cancel", { 250, 136, 128, 32 } } } },
    LayoutCase { "Notice",
                 [] { return std::make_unique<ConfirmContent> ("Preset Saved", "Done.", "", ""); },
                 { 0, 0, 480, 180 },
                 { { "message", { 14, 46, 452, 68 } }, { "confirm", { 176, 136, 128, 32 } } } },
    LayoutCase { "TextInput",
                 [] { return std::make_unique<TextInputContent> ("Name", "Enter a name", "x"); },
                 { 0, 0, 480, 384 },
                 { { "message", { 12, 54, 456, 28 } }, { "field", { 24, 88, 432, 32 } },
                   { "confirm", { 102, 340, 128, 32 } }, { "cancel", { 250, 340, 128, 32 } } } },
    LayoutCase { "PresetName",
                 [] { return std::make_unique<PresetNameContent> ("Save Preset", "Enter a name", "My Crunch"); },
                 { 0, 0, 480, 192 },
                 { { "message", { 12, 74, 456, 16 } }, { "field", { 24, 96, 432, 32 } },
                   { "confirm", { 102, 148, 128, 32 } }, { "cancel", { 250, 148, 128, 32 } } } }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (DialogLayoutEdges, HeaderWiderThanTheRowTakesAllOfItAndLeavesTheTitleNothing)
{
    ConfirmContent content ("Title", "Message", "", "CANCEL");
    // Half the header width plus the two 12 px margins leaves a row narrower than the header. For
    // example, a 100 px header gives narrow 74 and a 50 px row, so the header is cut to 50, and
    // the title sits at 12 + 50 = 62 with width 0.
    const auto narrow = headerWidth() / 2 + 24;
    content.setSize (narrow, 180);

    EXPECT_EQ (content.headerLabel.getWidth(), narrow - 24);
    EXPECT_EQ (content.titleLabel.getWidth(), 0);
    EXPECT_EQ (content.titleLabel.getX(), 12 + narrow - 24);
}

TEST (DialogLayoutEdges, MeasuredWidthIsWholePixelsAndGrowsWithTheText)
{
    const juce::Font font = makeMontserratMediumFont (16.0f);
    // An empty string measures zero rather than some minimum width.
    EXPECT_EQ (measureTextWidth ({}, font), 0);

    const auto one = measureTextWidth ("W", font);
    const auto two = measureTextWidth ("WW", font);
    EXPECT_GT (one, 0);
    // Widths are rounded up to whole pixels. Each rounding adds less than one pixel, so "WW" can
    // be at most one pixel short of two rounded "W"s, and a single "W" lies in [float width, float
    // width + 1).
    EXPECT_GE (two, 2 * one - 1);
    EXPECT_GE ((float) one, font.getStringWidthFloat ("W"));
    EXPECT_LT ((float) one, font.getStringWidthFloat ("W") + 1.0f);
}

//==============================================================================
TEST (DialogTexts, ConfirmShowsItsTextsInTheDialogFontsAndColours)
{
    ConfirmContent content ("Delete Preset", "Delete \"Crunch\"?", "DELETE", "KEEP");
    const auto light = juce::Colour (0xFFF2F0E9);

    EXPECT_EQ (content.headerLabel.getText(), "Orvanta  |");
    EXPECT_EQ (content.titleLabel.getText(), "Delete Preset");
    EXPECT_EQ (content.messageLabel.getText(), "Delete \"Crunch\"?");
    EXPECT_EQ (content.confirmButton.getButtonText(), "DELETE");
    EXPECT_EQ (content.cancelButton.getButtonText(), "KEEP");
    EXPECT_TRUE (content.cancelButton.isVisible());

    EXPECT_EQ (content.headerLabel.findColour (juce::Label::textColourId), light);
    EXPECT_EQ (content.titleLabel.findColour (juce::Label::textColourId), light);
    EXPECT_EQ (content.messageLabel.findColour (juce::Label::textColourId), juce::Colours::white);
    EXPECT_EQ (content.headerLabel.getJustificationType(), juce::Justification::centredLeft);
    EXPECT_EQ (content.messageLabel.getJustificationType(), juce::Justification::centred);

    // Boldness may show either as the font's flag or in its typeface style name, so either one
    // passes.
    EXPECT_TRUE (content.headerLabel.getFont().isBold() || content.headerLabel.getFont().getTypefaceStyle().containsIgnoreCase ("bold"));
    EXPECT_FALSE (content.titleLabel.getFont().getTypefaceStyle().containsIgnoreCase ("bold"));
    for (auto* label : { &content.headerLabel, &content.titleLabel, &content.messageLabel })
    {
        EXPECT_TRUE (label->getFont().getTypefaceName().containsIgnoreCase ("Montserrat")) << label->getText();
        EXPECT_FLOAT_EQ (label->getFont().getHeight(), 16.0f) << label->getText();
    }

    for (auto* button : { &content.confirmButton, &content.cancelButton })
    {
        EXPECT_TRUE (button->filled && button->accent && button->forceLightText);
        EXPECT_FLOAT_EQ (button->font.getHeight(), 16.0f);
    }
}

TEST (DialogTexts, EmptyButtonTextsGiveOkAndNoCancel)
{
    ConfirmContent content ("T", "M", "", "");
    // An empty confirm text falls back to "OK" and an empty cancel text hides the cancel button;
    // this is how the Notice case ends up with one centred button.
    EXPECT_EQ (content.confirmButton.getButtonText(), "OK");
    EXPECT_FALSE (content.cancelButton.isVisible());
}

TEST (DialogTexts, NameFieldIsOneCentredLineWithTheInitialTextAndTheDialogColours)
{
    PresetNameContent content ("Save Preset", "Enter a name", "Crunch 2");
    auto& field = content.textField;

    EXPECT_EQ (field.getText(), "Crunch 2");
    EXPECT_FALSE (field.isMultiLine());
    EXPECT_FALSE (field.getReturnKeyStartsNewLine());
    EXPECT_TRUE (field.isPopupMenuEnabled());
    EXPECT_EQ (field.getJustificationType(), juce::Justification::centred);
    EXPECT_FLOAT_EQ (field.getFont().getHeight(), 16.0f);
    EXPECT_TRUE (field.getFont().getTypefaceName().containsIgnoreCase ("Montserrat"));
    // In the name dialog the message uses 15 pt, one point smaller than the field and the other
    // dialog texts.
    EXPECT_FLOAT_EQ (content.messageLabel.getFont().getHeight(), 15.0f);
    EXPECT_EQ (content.confirmButton.getButtonText(), "CONFIRM");
    EXPECT_EQ (content.cancelButton.getButtonText(), "CANCEL");

    EXPECT_EQ (field.findColour (juce::TextEditor::backgroundColourId), juce::Colour (0xFF2D2D2D));
    EXPECT_EQ (field.findColour (juce::TextEditor::textColourId), juce::Colours::white);
    // Both outline colours have zero alpha, so the field draws no frame whether it has focus or
    // not; the PresetName paint test checks this in pixels.
    EXPECT_EQ (field.findColour (juce::TextEditor::outlineColourId), juce::Colour (0x00000000));
    EXPECT_EQ (field.findColour (juce::TextEditor::focusedOutlineColourId), juce::Colour (0x00000000));
    EXPECT_EQ (field.findColour (juce::TextEditor::highlightColourId), juce::Colour (0x42D368AC));
    EXPECT_EQ (field.findColour (juce::CaretComponent::caretColourId), juce::Colour (0xFFD368AC));
    EXPECT_TRUE (content.confirmsOnReturnKey());
}

// The field applies no filter or length limit: path separators, reserved characters, a
// 300-character run and multibyte UTF-8 text all come back exactly as typed.
TEST (DialogTexts, NameFieldRefusesNothingTheCallerCleansLater)
{
    PresetNameContent content ("Save Preset", "Enter a name", {});
    const auto typed = juce::String ("a/b\\c:*?\"<>| ") + juce::String::repeatedString ("x", 300)
                       + juce::String (juce::CharPointer_UTF8 ("\xc3\xa9\xe2\x82\xac"));

    content.textField.insertTextAtCaret (typed);
    EXPECT_EQ (content.textField.getText(), typed);
}

//==============================================================================
struct CentringCase
{
    const char* name;
    // The size the content has before the host takes it; expected is where the host must put it.
    int contentWidth, contentHeight;
    juce::Rectangle<int> expected;
};

/** ctest lists a case by its name. */
void PrintTo (const CentringCase& c, std::ostream* os) { *os << c.name; }

class HostCentring : public ::testing::TestWithParam<CentringCase> {};

TEST_P (HostCentring, CentresTheContentInTheWindow)
{
    auto content = std::make_unique<OrvModalContent>();
    content->setSize (GetParam().contentWidth, GetParam().contentHeight);
    auto* raw = content.get();

    // The host takes ownership of the content and reparents it. Centring happens when the host's
    // bounds are set, which is why the check comes after setBounds.
    EmbeddedDialogHost host (std::move (content), nullptr);
    host.setBounds (0, 0, FakeDialogEditor::width, FakeDialogEditor::height);
    EXPECT_EQ (raw->getBounds(), GetParam().expected);
    EXPECT_EQ (raw->getParentComponent(), &host);
}

// The expected positions imply a 512 by 528 window, for example (512 - 480) / 2 = 16 and (528 -
// 180) / 2 = 174. A 0 by 0 content is replaced by a 480 by 384 fallback at (16, 72). Oversized
// content spills off the top left: (528 - 601) / 2 = -36.5 truncates to -36, not -37.
INSTANTIATE_TEST_SUITE_P (Sizes, HostCentring, ::testing::Values (
    CentringCase { "Confirm", 480, 180, { 16, 174, 480, 180 } },
    CentringCase { "PresetName", 480, 192, { 16, 168, 480, 192 } },
    CentringCase { "NoSizeTakesTheFallback", 0, 0, { 16, 72, 480, 384 } },
    CentringCase { "LargerThanTheWindowTruncatesTowardZero", 600, 601, { -44, -36, 600, 601 } }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
/** The window with one dialog open, rendered as the user sees it. */
juce::Image renderWindow (FakeDialogEditor& editor)
{
    // The snapshot includes children at scale 1, so image pixels map one to one onto the window
    // coordinates sampled below.
    return editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
}

juce::Colour pixel (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y);
}

TEST (DialogPaint, ConfirmSitsOnGlassOverTheDimmedWindow)
{
    FakeDialogEditor editor;
    showConfirmDialog (&editor, "Overwrite Preset", "A preset named \"Crunch\" exists. Replace it?",
                       "OVERWRITE", "CANCEL", [] (int) {});
    ASSERT_EQ (editor.dialogCount, 1);

    const auto image = renderWindow (editor);
    // A failed write of the snapshot also fails the test.
    EXPECT_TRUE (brunolix::test::writePng (image, "dialog-confirm"));

    // Outside the panel the window shows through black at half alpha.
    const auto window = juce::Colour (FakeDialogEditor::backgroundColour);
    const auto veiled = pixel (image, 3, 3);
    // Black at half alpha over the window halves each channel; the tolerance of 2 absorbs rounding
    // in the blend.
    EXPECT_NEAR (veiled.getRed(), window.getRed() / 2, 2);
    EXPECT_NEAR (veiled.getGreen(), window.getGreen() / 2, 2);
    EXPECT_NEAR (veiled.getBlue(), window.getBlue() / 2, 2);

    // Inside it, the near-black glass; the buttons' dark bodies carry white text.
    EXPECT_LT (pixel (image, 256, 200).getBrightness(), 0.2f);
    // Content origin (16, 174), plus the confirm button origin (102, 136), plus 4 px in from its
    // left edge at half its 32 px height, lands on the button body.
    EXPECT_EQ (pixel (image, 16 + 102 + 4, 174 + 136 + 16), juce::Colour (0xFF2D2D2D));
    EXPECT_EQ (pixel (image, 16 + 250 + 4, 174 + 136 + 16), juce::Colour (0xFF2D2D2D));

    auto brightestInButton = 0.0f;
    // Scans the full 128 px width of the confirm button along that middle row. Only the light text
    // can make one pixel there brighter than 0.8.
    for (int x = 16 + 102; x < 16 + 102 + 128; ++x)
        brightestInButton = juce::jmax (brightestInButton, pixel (image, x, 174 + 136 + 16).getBrightness());
    EXPECT_GT (brightestInButton, 0.8f) << "no button text";
}

TEST (DialogPaint, PresetNameShowsTheFieldWithoutAnOutlineUnfocused)
{
    FakeDialogEditor editor;
    showPresetNameDialog (&editor, "Save Preset", "Enter a name for the preset", "Crunch", [] (int, const juce::String&) {});
    ASSERT_EQ (editor.dialogCount, 1);

    const auto image = renderWindow (editor);
    EXPECT_TRUE (brunolix::test::writePng (image, "dialog-preset-name"));

    // Field at (24, 96) inside the content at (16, 168): its dark body, and no white frame at its edge.
    const auto fieldLeft = 16 + 24;
    const auto fieldTop = 168 + 96;
    EXPECT_EQ (pixel (image, fieldLeft + 30, fieldTop + 4), juce::Colour (0xFF2D2D2D));
    // The field's top edge row, where an outline would be drawn, stays dark.
    EXPECT_LT (pixel (image, fieldLeft + 30, fieldTop).getBrightness(), 0.5f);
}
} // namespace
