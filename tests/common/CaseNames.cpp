/*
 * Builds gtest case names by walking the text once. Letters and digits are appended, and signs and
 * marks are appended as words. One underscore goes in wherever skipped characters separate two
 * appended pieces. Numbers are first written through a stream with its default formatting.
 */
#include "common/CaseNames.h"

#include <cctype>
#include <sstream>

namespace brunolix::test
{
namespace
{
bool isAsciiLetterOrDigit (char c)
{
    const auto byte = static_cast<unsigned char> (c);
    return byte < 0x80 && std::isalnum (byte);
}
} // namespace

std::string caseNameFrom (std::string_view text)
{
    std::string name;
    auto gap = false;

    // An underscore goes in only between pieces, so leading and trailing gaps add none: " - 5 %"
    // gives "Minus_5_Percent".
    const auto append = [&] (std::string_view word)
    {
        if (gap && ! name.empty())
            name += '_';

        gap = false;
        name += word;
    };

    for (size_t i = 0; i < text.size(); ++i)
    {
        const auto c = text[i];
        // A dot or comma counts only before a digit: "0.5" gives "0Dot5", while the dot in "end."
        // is dropped.
        const auto nextIsDigit = i + 1 < text.size() && std::isdigit (static_cast<unsigned char> (text[i + 1]));

        if (isAsciiLetterOrDigit (c))
            append (std::string_view (&text[i], 1));
        else if (c == '-' && (i == 0 || ! isAsciiLetterOrDigit (text[i - 1])))
            append ("Minus"); // a sign, not a hyphen between words
        else if (c == '+')
            append ("Plus");
        else if (c == '.' && nextIsDigit)
            append ("Dot");
        else if (c == ',' && nextIsDigit)
            append ("Comma");
        else if (c == '%')
            append ("Percent");
        else
            gap = true;
    }

    return name.empty() ? std::string ("Blank") : name;
}

std::string caseNameFrom (double number)
{
    std::ostringstream text;
    // Default stream formatting writes 0.25 as "0.25", which becomes "0Dot25".
    text << number;
    return caseNameFrom (text.str());
}
} // namespace brunolix::test
