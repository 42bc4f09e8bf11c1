/*
 * Checks the preset-name rules in PresetNames against fixed typed names. sanitisePresetName either
 * returns a cleaned name with an empty error, or an empty name with the reason for refusing it.
 * The table rows pin down which characters become blanks, how trailing dots, blanks and repeated
 * extensions are stripped, and which device names are refused. Separate tests cover the
 * 64-character cut, the byte limit of a file name, isUsableFileName on relative paths, and
 * isReservedWindowsName on names already in upper case.
 */
#include <gtest/gtest.h>

#include "common/CaseNames.h"

#include "engine/PresetNames.h"

namespace
{
// Errors are compared as whole strings, so these texts must match what sanitisePresetName writes,
// word for word.
const char* const invalid = "Preset name is invalid.";
const char* const reserved = "Preset name is reserved on Windows.";

// Every row that is refused expects an empty cleaned name, and every row that is kept expects an
// empty error.
struct NameCase
{
    const char* typed;
    const char* cleaned;
    const char* error;
};

class PresetNameCleaning : public ::testing::TestWithParam<NameCase>
{
};

TEST_P (PresetNameCleaning, CleansOrRefusesWithItsReason)
{
    const auto& c = GetParam();
    // The error starts out non-empty, so rows expecting "" also prove that a successful cleaning
    // clears it rather than leaving it as it was.
    juce::String error ("left over");

    // Inputs go through CharPointer_UTF8 so that rows such as "Crème brûlée" are read as UTF-8
    // characters, not single bytes.
    const auto cleaned = PresetNames::sanitisePresetName (juce::CharPointer_UTF8 (c.typed), error);

    EXPECT_EQ (cleaned, juce::String (juce::CharPointer_UTF8 (c.cleaned))) << c.typed;
    EXPECT_EQ (error, juce::String (c.error)) << c.typed;
}

INSTANTIATE_TEST_SUITE_P (
    TypedNames, PresetNameCleaning,
    ::testing::Values (NameCase { "  My: Sound?.orv ", "My Sound", "" },
                       NameCase { "a<>b", "a b", "" },
                       NameCase { "Bass...", "Bass", "" },
                       NameCase { "Lead.ORV", "Lead", "" },
                       NameCase { "x\ty\x7fz", "x y\x7fz", "" },
                       NameCase { "A \"quoted\" |pipe| *star*", "A quoted pipe star", "" },
                       NameCase { "Crème brûlée", "Crème brûlée", "" },
                       NameCase { "Drums/Kick", "Drums Kick", "" },
                       NameCase { "...", "", invalid },
                       NameCase { "   ", "", invalid },
                       NameCase { "?*:", "", invalid },
                       NameCase { ".orv", "", invalid },
                       NameCase { "con", "", reserved },
                       NameCase { "Com1", "", reserved },
                       NameCase { "lpt9.", "", reserved },
                       NameCase { "COM 7", "", reserved },
                       NameCase { "COM0", "COM0", "" },
                       NameCase { "COM10", "COM10", "" },
                       NameCase { "CONSOLE", "CONSOLE", "" },
                       NameCase { "AUX.txt", "AUX.txt", "" },
                       // A leading "~" would name another user's home folder, a leading "." a
                       // hidden file that the preset list never shows.
                       NameCase { "~root", "", invalid },
                       NameCase { ".hidden", "", invalid },
                       // A name that still ended in the extension would be saved as one file and
                       // listed, loaded and deleted as another.
                       NameCase { "Lead.orv.orv", "Lead", "" },
                       NameCase { "Lead.Orv.ORV.orv", "Lead", "" },
                       NameCase { "Lead.orv .", "Lead", "" },
                       NameCase { "Lead.orv?", "Lead", "" },
                       NameCase { "Lead.orv b", "Lead.orv b", "" },
                       NameCase { "CON.orv.orv", "", reserved }),
    // Several typed names clean to nothing readable, so the row number keeps each name unique.
    [] (const auto& row) { return "Row" + std::to_string (row.index) + "_" + brunolix::test::caseNameFrom (row.param.typed); });

// Trimming runs again after the cut, so whatever the cut exposes at the end (a blank, dots or the
// extension) is removed as well.
TEST (PresetNameCleaning, LongNamesKeepTheirFirstSixtyFourCharacters)
{
    juce::String error;
    const auto seventy = juce::String::repeatedString ("abcdefghij", 7);
    EXPECT_EQ (PresetNames::sanitisePresetName (seventy, error), seventy.substring (0, 64));
    EXPECT_TRUE (error.isEmpty());

    // When the 64th character is a blank or a dot, it goes as well.
    const auto blankAt64 = juce::String::repeatedString ("a", 63) + " bcdef";
    EXPECT_EQ (PresetNames::sanitisePresetName (blankAt64, error), juce::String::repeatedString ("a", 63));

    // 61 letters and then "..." put dots at positions 62 to 64, so all three are trimmed and 61
    // characters remain.
    const auto dotsFrom62 = juce::String::repeatedString ("a", 61) + "...bcdef";
    EXPECT_EQ (PresetNames::sanitisePresetName (dotsFrom62, error), juce::String::repeatedString ("a", 61));

    // Nor does a cut name end in the extension.
    const auto extensionAt64 = juce::String::repeatedString ("a", 60) + ".orv.xyz";
    // 60 letters plus ".orv" make exactly 64 characters, so the cut ends on the extension, which
    // is stripped, leaving 60.
    EXPECT_EQ (PresetNames::sanitisePresetName (extensionAt64, error), juce::String::repeatedString ("a", 60));

    // Characters, not bytes: 64 two-byte characters fit.
    const juce::String umlauts = juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa4"), 70);
    // Each "\xc3\xa4" is one character of two bytes, so 70 of them are cut to 64 characters (128
    // bytes) with no error.
    EXPECT_EQ (PresetNames::sanitisePresetName (umlauts, error).length(), 64);
    EXPECT_TRUE (error.isEmpty());
}

TEST (PresetNameCleaning, NamesTooLongForTheFileSystemAreRefused)
{
    // 64 four-byte characters are 256 bytes, more than a Linux file name may hold.
    const juce::String emoji = juce::String::repeatedString (juce::CharPointer_UTF8 ("\xf0\x9f\x8e\xb8"), 64);
    juce::String error;
    // 64 characters pass the character limit, so this refusal comes from the byte count, and it
    // reports the general invalid message.
    EXPECT_TRUE (PresetNames::sanitisePresetName (emoji, error).isEmpty());
    EXPECT_EQ (error, invalid);

    // The rows show that 200 one-byte characters pass and 240 do not. One sub-folder level passes,
    // while a ".." part, a trailing separator or an empty name fails.
    EXPECT_TRUE (PresetNames::isUsableFileName (juce::String::repeatedString ("x", 200)));
    EXPECT_FALSE (PresetNames::isUsableFileName (juce::String::repeatedString ("x", 240)));
    EXPECT_TRUE (PresetNames::isUsableFileName ("Drums/Kick"));
    EXPECT_FALSE (PresetNames::isUsableFileName ("Drums/../Kick"));
    EXPECT_FALSE (PresetNames::isUsableFileName ("Drums/"));
    EXPECT_FALSE (PresetNames::isUsableFileName (""));
}

struct ReservedCase
{
    const char* upperCaseName;
    bool reserved;
};

class ReservedWindowsNames : public ::testing::TestWithParam<ReservedCase>
{
};

// The rows show that a device name followed by a digit from 1 to 9 is reserved, even with a blank
// or "+" before the digit. A 0, two digits, a minus sign, no digit or a longer word are not
// reserved.
TEST_P (ReservedWindowsNames, MatchDeviceNamesOnly)
{
    EXPECT_EQ (PresetNames::isReservedWindowsName (GetParam().upperCaseName), GetParam().reserved)
        << GetParam().upperCaseName;
}

INSTANTIATE_TEST_SUITE_P (Names, ReservedWindowsNames,
                          ::testing::Values (ReservedCase { "CON", true },
                                             ReservedCase { "PRN", true },
                                             ReservedCase { "AUX", true },
                                             ReservedCase { "NUL", true },
                                             ReservedCase { "COM1", true },
                                             ReservedCase { "LPT9", true },
                                             ReservedCase { "COM 7", true },
                                             ReservedCase { "COM+3", true },
                                             ReservedCase { "LPT1.TXT", true },
                                             ReservedCase { "COM0", false },
                                             ReservedCase { "COM10", false },
                                             ReservedCase { "COM-1", false },
                                             ReservedCase { "COM", false },
                                             ReservedCase { "COM99999999999999999999", false },
                                             ReservedCase { "CONSOLE", false },
                                             ReservedCase { "AUX.TXT", false },
                                             ReservedCase { "NULL", false }),
                          brunolix::test::NamedBy<&ReservedCase::upperCaseName> {});
} // namespace
