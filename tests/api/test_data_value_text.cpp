// Typed values as text: the writer's exact texts, the reader's inferred
// types, the failure texts, and that every written form reads back.

#include <cmath>
#include <limits>
#include <locale>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/data_value_text.hpp"

namespace {

using talvor::zmt::Coord;
using talvor::zmt::DataValue;
using talvor::zmt::JPos;
using talvor::zmt_impl::DataValueToString;
using talvor::zmt_impl::IsNumber;
using talvor::zmt_impl::kElementsPerCoord;
using talvor::zmt_impl::ParseDataValue;
using talvor::zmt_impl::ValuesToCoord;

// Compares both joint groups with exact double equality, so a value read back must match to the
// last bit.
bool Same(const JPos& a, const JPos& b) { return a.q_m == b.q_m && a.q_e == b.q_e; }

// All five members are compared, the frame names included, so a parse that swaps the two names or
// drops a reference group fails here.
bool Same(const Coord& a, const Coord& b) {
  return a.position == b.position && a.orientation == b.orientation && a.ref_frame == b.ref_frame &&
         a.ref_q_m == b.ref_q_m && a.ref_q_e == b.ref_q_e;
}

// Fallback for int, double, text and the fixed arrays inside Coord and JPos, so doubles are
// compared exactly here too.
template <class T>
bool Same(const T& a, const T& b) {
  return a == b;
}

// Goes element by element so that lists of JPos and Coord reach the matching overloads above
// instead of needing == on those types.
template <class T>
bool Same(const std::vector<T>& a, const std::vector<T>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!Same(a[i], b[i])) return false;
  }
  return true;
}

// Same alternative, same contents (doubles compared exactly).
bool Same(const DataValue& a, const DataValue& b) {
  // The alternative is checked first, so int 3 and double 3.0 differ; the round-trip test relies
  // on this to tell which values keep their type.
  if (a.index() != b.index()) return false;
  return std::visit(
      [&b](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        // std::get cannot throw here, because the index check above guarantees that b holds a T.
        return Same(x, std::get<T>(b));
      },
      a);
}

// Every Coord built here uses the frame pair WORLD and WORLD_ORIGIN; unset reference groups are
// all zeros (7 for ref_q_m, 6 for ref_q_e), which the expected texts below leave out.
Coord MakeCoord(std::array<double, 3> position, std::array<double, 3> orientation,
                std::array<double, 7> ref_q_m = {}, std::array<double, 6> ref_q_e = {}) {
  return Coord{position, orientation, {"WORLD", "WORLD_ORIGIN"}, ref_q_m, ref_q_e};
}

// 7 q_m values plus 6 q_e values make 13 numbers; kOtherJPos's all-zero q_e is still written as
// six zeros, so a written JPos always has 13 tokens.
const JPos kJPos{{10, -20.5, 30, 0.1, 1e-7, 170, 2.5}, {1, 0, 0, 0, 0, 0.25}};
const JPos kOtherJPos{{1, 2, 3, 4, 5, 6, 7}, {}};
// No reference joints, so the written form has 8 tokens: 3 position, 3 orientation, 2 frame names.
const Coord kPlainCoord = MakeCoord({0.1, 0.2, 0.3}, {0, 0, 0});
// ref_q_m is set and ref_q_e is all zeros, so the written form has 15 tokens and no ref_q_e.
const Coord kCoordWithRefQm = MakeCoord({0.1, 0.2, 0.3}, {180, 0, -90}, {0, 30, 0, 90, 0, 60, 0});
// Both reference groups are set, giving the full 21 tokens (3+3+2+7+6).
const Coord kFullCoord = MakeCoord({0.5, -0.25, 1}, {1.5, 2, 3}, {1, 2, 3, 4, 5, 6, 7}, {0, 0, 0, 0, 0, 1.5});

// 1e-7 is expected as "1e-07", with a sign and at least two exponent digits.
constexpr char kJPosText[] = "10 -20.5 30 0.1 1e-07 170 2.5 1 0 0 0 0 0.25";
constexpr char kPlainCoordText[] = "0.1 0.2 0.3 0 0 0 WORLD WORLD_ORIGIN";
constexpr char kCoordWithRefQmText[] = "0.1 0.2 0.3 180 0 -90 WORLD WORLD_ORIGIN 0 30 0 90 0 60 0";
constexpr char kFullCoordText[] = "0.5 -0.25 1 1.5 2 3 WORLD WORLD_ORIGIN 1 2 3 4 5 6 7 0 0 0 0 0 1.5";

// The expected texts pick whichever form is shorter: 1e6 becomes "1e+06" (5 characters against 7),
// while 123456789012.0 stays fixed (12 characters against 17 for the exponent form); lists are
// joined by blanks, and JPos or Coord lists by " : ".
TEST(DataValueToString, WritesEachAlternative) {
  const struct {
    const char* what;
    DataValue value;
    std::string text;
  } cases[] = {
      {"int", 42, "42"},
      {"negative int", -7, "-7"},
      {"smallest int", std::numeric_limits<int>::min(), "-2147483648"},
      {"double 0.1", 0.1, "0.1"},
      {"double 0.5", 0.5, "0.5"},
      {"whole double", 3.0, "3"},
      {"negative zero", -0.0, "-0"},
      {"million", 1e6, "1e+06"},
      {"small", 0.00001, "1e-05"},
      {"seven digits kept", 0.1234567, "0.1234567"},
      {"third", 1.0 / 3.0, "0.3333333333333333"},
      {"large whole double", 123456789012.0, "123456789012"},
      {"largest double", std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {"text", std::string("abc"), "abc"},
      {"text with a blank", std::string("two words"), "two words"},
      {"empty text", std::string(), ""},
      {"JPos", kJPos, kJPosText},
      {"Coord, no reference joints", kPlainCoord, kPlainCoordText},
      {"Coord, ref_q_m only", kCoordWithRefQm, kCoordWithRefQmText},
      {"Coord, both reference groups", kFullCoord, kFullCoordText},
      {"list of int", std::vector<int>{1, 2, 3}, "1 2 3"},
      {"list of double", std::vector<double>{1.5, 2}, "1.5 2"},
      {"list of texts", std::vector<std::string>{"a", "b c"}, "a b c"},
      {"list of JPos", std::vector<JPos>{kJPos, kOtherJPos},
       std::string(kJPosText) + " : 1 2 3 4 5 6 7 0 0 0 0 0 0"},
      {"list of Coord", std::vector<Coord>{kPlainCoord, kFullCoord},
       std::string(kPlainCoordText) + " : " + kFullCoordText},
      {"empty list of int", std::vector<int>{}, ""},
      {"empty list of double", std::vector<double>{}, ""},
      {"empty list of texts", std::vector<std::string>{}, ""},
      {"empty list of JPos", std::vector<JPos>{}, ""},
      {"empty list of Coord", std::vector<Coord>{}, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DataValueToString(c.value), c.text) << c.what;
  }
}

// The writer refuses non-finite numbers even when nested in a list or a JPos, ref_q_e values
// without ref_q_m, and frame names that could not read back as single non-numeric words.
TEST(DataValueToString, RefusesValuesThatCannotTravel) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  constexpr char kOutOfRange[] = "[talvor::zmt::DataValue] Input contains value outside the valid range";
  constexpr char kRefQmEmpty[] =
      "[talvor::zmt::Coord] Struct member [ref_q_m] cannot be empty if [ref_q_e] has values";
  constexpr char kBadFrame[] =
      "[talvor::zmt::Coord] Struct member [ref_frame] must hold two names, each one word that is not a number";
  auto with_frame = [](std::string first, std::string second) {
    Coord c = kPlainCoord;
    c.ref_frame = {std::move(first), std::move(second)};
    return c;
  };
  // The NaN sits in the last q_e element, so the check must reach the end of the second joint
  // group.
  JPos nan_jpos = kJPos;
  nan_jpos.q_e[5] = nan;
  const struct {
    const char* what;
    DataValue value;
    const char* message;
  } cases[] = {
      {"NaN", nan, kOutOfRange},
      {"infinity", -inf, kOutOfRange},
      {"infinity in a list", std::vector<double>{1, inf}, kOutOfRange},
      {"NaN in a JPos", nan_jpos, kOutOfRange},
      {"ref_q_e without ref_q_m", MakeCoord({0.1, 0.2, 0.3}, {}, {}, {0, 0, 1, 0, 0, 0}), kRefQmEmpty},
      {"ref_q_e without ref_q_m, in a list", std::vector<Coord>{kFullCoord, MakeCoord({}, {}, {}, {2})},
       kRefQmEmpty},
      {"empty frame name", with_frame("", "TCP"), kBadFrame},
      {"frame name with a blank", with_frame("WORLD", "my frame"), kBadFrame},
      {"frame name that is a number", with_frame("1.5", "TCP"), kBadFrame},
      {"frame name that is an integer", with_frame("WORLD", "-3"), kBadFrame},
  };
  // Only std::invalid_argument is caught; any other exception type escapes and fails the test as
  // an uncaught exception.
  for (const auto& c : cases) {
    try {
      DataValueToString(c.value);
      ADD_FAILURE() << c.what << ": no exception";
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), c.message) << c.what;
    }
  }
}

// Makes integer literals such as 1 land in the vector<double> alternative rather than vector<int>.
std::vector<double> Numbers(std::initializer_list<double> values) { return values; }

// One plain integer token in int range reads as int; beyond that range, or with a point, exponent
// or plus sign, it reads as double; nan, inf, hex and comma forms read as text; several tokens
// read as a list, and 13 numbers stay a list unless colons split them into JPos groups.
TEST(ParseDataValue, InfersTheTypeFromTheShape) {
  // The colon fills the first frame-name slot of an 8-token Coord, so a colon at a name position
  // is read as a name, not a separator.
  Coord colon_frame = MakeCoord({1, 2, 3}, {4, 5, 6});
  colon_frame.ref_frame = {":", "TCP"};
  const struct {
    const char* what;
    std::string text;
    DataValue value;
  } cases[] = {
      {"int", "5", 5},
      {"negative int", "-5", -5},
      {"after the blank of \" = \"", " 7", 7},
      {"smallest int", "-2147483648", std::numeric_limits<int>::min()},
      {"beyond the int range", "3000000000", 3e9},
      {"below the int range", "-2147483649", -2147483649.0},
      {"whole number with a point", "5.0", 5.0},
      {"exponent", "1e3", 1000.0},
      {"leading plus", "+5", 5.0},
      {"point first", ".5", 0.5},
      {"text", "abc", std::string("abc")},
      {"lone minus", "-", std::string("-")},
      {"not a number", "nan", std::string("nan")},
      {"infinity is text", "inf", std::string("inf")},
      {"hexadecimal is text", "0x10", std::string("0x10")},
      {"decimal comma is text", "1,5", std::string("1,5")},
      {"overflowing exponent is text", "1e999", std::string("1e999")},
      {"list of int", "1 2 3", std::vector<int>{1, 2, 3}},
      {"ints and a number", "1 2.5", Numbers({1, 2.5})},
      {"list of double", "0.5\t-1e-05\n2.25", Numbers({0.5, -1e-05, 2.25})},
      {"list of texts", "a b", std::vector<std::string>{"a", "b"}},
      {"empty text", "", std::vector<std::string>{}},
      {"only blanks", "   ", std::vector<std::string>{}},
      {"13 numbers: a list, never a JPos", kJPosText, Numbers({10, -20.5, 30, 0.1, 1e-07, 170, 2.5, 1, 0, 0, 0, 0, 0.25})},
      {"13 ints", "1 2 3 4 5 6 7 0 0 0 0 0 0", std::vector<int>{1, 2, 3, 4, 5, 6, 7, 0, 0, 0, 0, 0, 0}},
      {"JPos separated by colons", std::string(kJPosText) + " : 1 2 3 4 5 6 7 0 0 0 0 0 0",
       std::vector<JPos>{kJPos, kOtherJPos}},
      {"21 tokens: one Coord", kFullCoordText, kFullCoord},
      {"42 tokens: two Coords", std::string(kFullCoordText) + " " + kFullCoordText,
       std::vector<Coord>{kFullCoord, kFullCoord}},
      {"8 tokens: Coord without reference joints", kPlainCoordText, kPlainCoord},
      {"15 tokens: Coord without ref_q_e", kCoordWithRefQmText, kCoordWithRefQm},
      {"Coords separated by colons", std::string(kPlainCoordText) + " : " + kCoordWithRefQmText,
       std::vector<Coord>{kPlainCoord, kCoordWithRefQm}},
      {"frame named by a colon", "1 2 3 4 5 6 : TCP", colon_frame},
  };
  // The second ParseDataValue call is streamed only when the check fails, and serves just to print
  // which alternative came back.
  for (const auto& c : cases) {
    EXPECT_TRUE(Same(ParseDataValue(c.text), c.value))
        << c.what << ": \"" << c.text << "\" gave alternative " << ParseDataValue(c.text).index();
  }
}

// Malformed colon layouts or token counts that fit no Coord give std::logic_error with the
// multiple-of text; a count that fits but has a number or text in the wrong slot gives
// std::out_of_range.
TEST(ParseDataValue, RefusesMixedTokensOfNoCoordShape) {
  constexpr char kNotMultiple[] =
      "[talvor::zmt::Robot::ValuesToCoord] Number of elements is not a mutiple of kElementsPerCoord";
  // A Coord's 21 tokens with a number where a frame name belongs.
  std::string number_as_frame = kFullCoordText;
  // "WORLD " matches only the first frame name, since the second is followed by "_ORIGIN";
  // swapping in "9 " keeps 21 tokens.
  number_as_frame.replace(number_as_frame.find("WORLD "), 6, "9 ");
  // ... and with a text where a number belongs.
  std::string text_as_number = kFullCoordText;
  // The first three characters are "0.5", so position 0 now holds the text "abc".
  text_as_number.replace(0, 3, "abc");
  const struct {
    const char* what;
    std::string text;
    bool logic_error;  // else std::out_of_range
  } cases[] = {
      {"an int and a text", "1 a", true},
      {"20 tokens", "1 2 3 4 5 6 A B 1 2 3 4 5 6 7 1 2 3 4 5", true},
      {"Coord and a trailing colon", std::string(kFullCoordText) + " :", true},
      {"two colons in a row", std::string(kPlainCoordText) + " : : " + kPlainCoordText, true},
      {"13 numbers and a colon", std::string(kJPosText) + " :", true},
      {"JPos list with a short element", std::string(kJPosText) + " : 1 2 3", true},
      {"number at a frame place", number_as_frame, false},
      {"text at a number place", text_as_number, false},
      {"8 tokens with texts misplaced", "1 2 3 4 5 A 6 B", false},
  };
  // std::out_of_range derives from std::logic_error, so its handler must come first or the
  // logic_error handler would take both.
  for (const auto& c : cases) {
    try {
      ParseDataValue(c.text);
      ADD_FAILURE() << c.what << ": no exception";
    } catch (const std::out_of_range&) {
      EXPECT_FALSE(c.logic_error) << c.what << ": std::out_of_range";
    } catch (const std::logic_error& e) {
      EXPECT_TRUE(c.logic_error) << c.what << ": " << e.what();
      // The message must match character for character, exactly as the library writes it.
      EXPECT_STREQ(e.what(), kNotMultiple) << c.what;
    }
  }
}

// The whole token must be one finite decimal double: a single optional sign, a point at either
// end, and an exponent with digits; subnormals pass, while blanks, hex floats, inf, nan and
// overflowing 1e999 fail.
TEST(IsNumber, WholeTokenIsOneFiniteDouble) {
  const struct {
    const char* token;
    bool number;
  } cases[] = {
      {"0", true},       {"-12", true},  {"+5", true},     {"5.", true},      {".5", true},
      {"1e3", true},     {"1E-3", true}, {"-1.5e+10", true}, {"4.9e-324", true}, {"99999999999", true},
      {"", false},       {"-", false},   {"+", false},     {".", false},      {"e5", false},
      {"1e", false},     {"1.5x", false}, {" 1", false},   {"1 ", false},     {"+-1", false},
      {"--1", false},    {"1,5", false}, {"0x1p3", false}, {"inf", false},    {"-infinity", false},
      {"nan", false},    {"1e999", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsNumber(c.token), c.number) << '"' << c.token << '"';
  }
}

// ValuesToCoord maps token positions to ints, doubles or texts and builds one Coord for each run
// of kElementsPerCoord positions.
TEST(ValuesToCoord, ReadsCoordsByPosition) {
  // 3 position, 3 orientation, 2 frame names, 7 ref_q_m and 6 ref_q_e make 21.
  EXPECT_EQ(kElementsPerCoord, 21u);
  EXPECT_TRUE(ValuesToCoord({}, {}, {}).empty());

  // An int and a number at the same place.
  try {
    // Position 0 is given both as an int and as a double, which is refused as a duplicate key.
    ValuesToCoord({{0, 1}}, {{0, 1.0}}, {});
    ADD_FAILURE() << "duplicate positions accepted";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "[talvor::zmt::Robot::ValuesToCoord] Duplicate index keys exist");
  }

  // Ints count as numbers wherever a number belongs.
  std::map<std::size_t, int> ints;
  std::map<std::size_t, double> numbers;
  std::map<std::size_t, std::string> texts{{6, "A"}, {7, "B"}};
  // Even positions become ints and odd positions become i+0.5 doubles, so position 8 gives
  // ref_q_m[0] = 8 and position 15 gives ref_q_e[0] = 15.5.
  for (std::size_t i = 0; i < kElementsPerCoord; ++i) {
    if (i == 6 || i == 7) continue;
    if (i % 2 == 0) {
      ints[i] = static_cast<int>(i);
    } else {
      numbers[i] = static_cast<double>(i) + 0.5;
    }
  }
  const std::vector<Coord> coords = ValuesToCoord(ints, numbers, texts);
  ASSERT_EQ(coords.size(), 1u);
  // Positions 0-2 fill position, 3-5 orientation, 6-7 the frame, 8-14 ref_q_m and 15-20 ref_q_e.
  const Coord expected{{0, 1.5, 2}, {3.5, 4, 5.5}, {"A", "B"}, {8, 9.5, 10, 11.5, 12, 13.5, 14}, {15.5, 16, 17.5, 18, 19.5, 20}};
  EXPECT_TRUE(Same(coords.front(), expected));
}

// Every value the writer accepts reads back: the parsed value written again
// gives the same text (numbers are written in their shortest exact form, so
// equal texts mean equal numbers), and values whose shape names their type
// come back equal.
TEST(DataValueText, EveryWrittenFormReadsBack) {
  // Cases marked false change type on the way back but keep their text: 3.0 is written "3" and
  // reads as int, a JPos is 13 bare numbers, one listed Coord reads as a Coord, and an empty
  // double list is "" and reads as an empty text list.
  const struct {
    const char* what;
    DataValue value;
    bool same_type;  // reads back as the same alternative
  } cases[] = {
      {"int", -123456, true},
      {"double", 0.1 + 0.2, true},
      {"tiny double", 4.9406564584124654e-324, true},
      {"huge double", -1.7976931348623157e+308, true},
      {"whole double reads as int", 3.0, false},
      {"whole double beyond int", 1e15, true},
      {"text", std::string("gripper_1"), true},
      {"JPos reads as numbers", kJPos, false},
      {"Coord, 8 tokens", kPlainCoord, true},
      {"Coord, 15 tokens", kCoordWithRefQm, true},
      {"Coord, 21 tokens", kFullCoord, true},
      {"list of int", std::vector<int>{0, -1, std::numeric_limits<int>::max()}, true},
      {"list of double", Numbers({0.1, 1.0 / 3.0, 2e-300}), true},
      {"list of whole doubles reads as ints", Numbers({1, 2, 3}), false},
      {"list of texts", std::vector<std::string>{"x", "y", "z"}, true},
      {"list of JPos", std::vector<JPos>{kJPos, kOtherJPos, kJPos}, true},
      {"list of Coord", std::vector<Coord>{kFullCoord, kPlainCoord, kCoordWithRefQm}, true},
      {"list of one Coord reads as a Coord", std::vector<Coord>{kFullCoord}, false},
      {"empty list of texts", std::vector<std::string>{}, true},
      {"empty list of double", std::vector<double>{}, false},
  };
  for (const auto& c : cases) {
    const std::string text = DataValueToString(c.value);
    DataValue back;
    ASSERT_NO_THROW(back = ParseDataValue(text)) << c.what << ": \"" << text << '"';
    // The second writing must equal the first even when the alternative changed, e.g. 3.0 to "3"
    // to int 3 to "3".
    EXPECT_EQ(DataValueToString(back), text) << c.what;
    EXPECT_EQ(Same(back, c.value), c.same_type) << c.what << ": \"" << text << "\" read back as alternative "
                                                << back.index();
  }
}

// A locale that writes numbers the continental way: 1.234,5.
class DecimalComma : public std::numpunct<char> {
 protected:
  // With this facet, locale-aware formatting would write 1234.5 as "1.234,5".
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

TEST(DataValueText, IgnoresTheGlobalLocale) {
  // std::locale::global returns the old global locale; it is restored before the checks, so no
  // outcome of the checks can leave later tests under the comma locale. The new facet is owned by
  // the locale.
  const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new DecimalComma));
  const std::string written = DataValueToString(std::vector<double>{1234.5, -0.25});
  const DataValue read = ParseDataValue("1234.5 -0.25");
  const bool point_number = IsNumber("0.25");
  const bool comma_number = IsNumber("0,25");
  std::locale::global(previous);
  // A writer that followed the global locale would give "1.234,5" or "1234,5" here.
  EXPECT_EQ(written, "1234.5 -0.25");
  EXPECT_TRUE(Same(read, Numbers({1234.5, -0.25})));
  EXPECT_TRUE(point_number);
  EXPECT_FALSE(comma_number);
}

}  // namespace
