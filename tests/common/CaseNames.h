#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace brunolix::test
{
/** A gtest case name that still reads like the text it comes from: letters and digits stay, signs
    and decimal marks become words ("-0.5 dB" gives "Minus0Dot5_dB"), and every other run of
    characters becomes one underscore. A text with nothing left gives "Blank". */
std::string caseNameFrom (std::string_view text);

/** The same for a number, written in its shortest form ("750", "0.25"). */
std::string caseNameFrom (double number);

/** A name generator for a table whose rows carry their own name in `field`. */
template <auto field>
struct NamedBy
{
    template <typename Case>
    std::string operator() (const ::testing::TestParamInfo<Case>& info) const
    {
        return caseNameFrom (info.param.*field);
    }
};

/** The name generator of the usual table, whose rows name themselves in `name`. */
struct CaseName
{
    template <typename Case>
    std::string operator() (const ::testing::TestParamInfo<Case>& info) const
    {
        return caseNameFrom (info.param.name);
    }
};
} // namespace brunolix::test
