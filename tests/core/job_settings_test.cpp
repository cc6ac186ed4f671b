/*
 * Checks how typed texts become numbers and colours, and how JobSettings stores and returns them.
 * The two parsers are tested first on tables of good and bad texts. The settings tests then expect
 * the same results through the getters: "12.7" reads as 12, and "abc" is stored without complaint
 * but throws when read as a number. The last test shares one object between a writing and a
 * reading thread.
 */
#include "core/job_settings.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

namespace tolvane {
namespace {

TEST(ParseNumber, ReadsWhatAFieldCanHold) {
    // Fractions are cut toward zero, so "-5.9" gives -5 and not -6, and whitespace around the
    // number is ignored.
    const struct {
        const char* text;
        int expected;
    } cases[] = {
        {"50", 50}, {"  42 ", 42}, {"12.7", 12}, {"-5", -5},    {"-5.9", -5},         {"0", 0},
        {"+7", 7},  {".9", 0},     {"3.", 3},    {"1e3", 1000}, {"\t20000\n", 20000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_number(c.text), c.expected) << '"' << c.text << '"';
    }
    // Too small for a double, yet truncated like any other fraction.
    const std::string zeros(400, '0');
    // The third exponent is too long for a 64-bit integer. The last text is tiny despite its e50:
    // 9e-401 times 1e50 is 9e-351, below the smallest double.
    for (const std::string& tiny :
         {std::string("1e-400"), std::string("-0.5e-999"),
          std::string("22e-2222222222222222222222"), "0." + zeros + "1", "-." + zeros + "9e50"}) {
        EXPECT_EQ(parse_number(tiny), 0) << tiny;
    }
}

TEST(ParseNumber, RefusesTextThatIsNotANumberAndNamesIt) {
    const std::string not_a_number = "expected a number but got";
    const std::string out_of_range = "number out of range:";
    // The integer cases lie one past each end of a 32-bit int. "0.001e400" is still 1e397, too
    // large for a double.
    const struct {
        const char* text;
        const std::string& reason;
    } cases[] = {
        {"abc", not_a_number},        {"", not_a_number},
        {"   ", not_a_number},        {"12abc", not_a_number},
        {"1 2", not_a_number},        {"0x10", not_a_number},
        {"inf", not_a_number},        {"nan", not_a_number},
        {"-", not_a_number},          {".", not_a_number},
        {"1e", not_a_number},         {"1e30", out_of_range},
        {"2147483648", out_of_range}, {"-2147483649", out_of_range},
        {"1e400", out_of_range},      {"-1e400", out_of_range},
        {"0.001e400", out_of_range},  {"1e99999999999999999999", out_of_range},
    };
    for (const auto& c : cases) {
        try {
            parse_number(c.text);
            ADD_FAILURE() << "accepted \"" << c.text << '"';
        } catch (const std::invalid_argument& e) {
            // The message quotes the text exactly as given, so the blank case keeps its three
            // spaces.
            EXPECT_EQ(std::string(e.what()), c.reason + " \"" + c.text + "\"");
        }
    }
}

TEST(HexToRgb, ReadsColourTexts) {
    EXPECT_EQ(_hex_to_rgb("#FFFFFF"), (Rgb{255, 255, 255}));
    EXPECT_EQ(_hex_to_rgb("#000000"), (Rgb{0, 0, 0}));
    EXPECT_EQ(_hex_to_rgb("#123456"), (Rgb{18, 52, 86}));
    EXPECT_EQ(_hex_to_rgb("##123456"), (Rgb{18, 52, 86}));
    EXPECT_EQ(_hex_to_rgb("#abcdef"), (Rgb{171, 205, 239}));
    // Only the first three pairs count; the trailing 78 is ignored.
    EXPECT_EQ(_hex_to_rgb("#12345678"), (Rgb{18, 52, 86}));
}

TEST(HexToRgb, RefusesMissingOrBadPairs) {
    // In "#12 456" the second pair is " 4": a space must not pass as a digit.
    for (const char* text : {"", "#", "#FFF", "#GG0000", "white", "#12 456"}) {
        EXPECT_THROW(_hex_to_rgb(text), std::invalid_argument) << text;
    }
}

TEST(JobSettings, StartsAtTheInitialValues) {
    const JobSettings s;
    EXPECT_EQ(s.mode(), "percent");
    EXPECT_EQ(s.percent(), 50);
    EXPECT_EQ(s.max_width(), 1920);
    EXPECT_EQ(s.max_height(), 1080);
    EXPECT_EQ(s.exact_width(), 1080);
    EXPECT_EQ(s.exact_height(), 1080);
    EXPECT_EQ(s.out_format(), "jpg");
    EXPECT_EQ(s.quality(), 85);
    EXPECT_EQ(s.bg_color(), "#FFFFFF");
    EXPECT_EQ(s.suffix(), "");
    EXPECT_FALSE(s.overwrite());
}

TEST(JobSettings, KeepsTypedTextAndParsesItAtEveryRead) {
    JobSettings s;
    s.set_max_width("12.7");
    EXPECT_EQ(s.max_width_text(), "12.7");
    EXPECT_EQ(s.max_width(), 12);
    s.set_percent("abc");
    EXPECT_EQ(s.percent_text(), "abc");
    EXPECT_THROW(s.percent(), std::invalid_argument);
    // Reading applies no lower bound, so a negative percent comes back as typed.
    s.set_percent("-3");
    EXPECT_EQ(s.percent(), -3);
}

TEST(JobSettings, ConcurrentReadsSeeWholeValues) {
    JobSettings s;
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i)
            s.set_suffix(i % 2 ? "_aaaaaaaaaaaaaaaa" : "_bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
    });
    for (int i = 0; i < 20000; ++i) {
        const std::string v = s.suffix();
        // Empty is the initial suffix, seen before the first write. The two written values differ
        // in letter and length, so a mixture of them matches neither.
        ASSERT_TRUE(v.empty() || v == "_aaaaaaaaaaaaaaaa" ||
                    v == "_bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb")
            << v;
    }
    writer.join();
}

}  // namespace
}  // namespace tolvane
