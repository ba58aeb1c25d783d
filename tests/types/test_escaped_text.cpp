// Texts from the controller made safe to print: what is escaped and how,
// what passes unchanged, and that no input leaves a control in the result.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "zmt/escaped_text.hpp"

namespace {

using talvor::zmt::EscapeText;

// Whether `text` is well-formed UTF-8, by the table of well-formed byte
// sequences: the lead byte's range and the allowed range of each following byte.
bool WellFormed(const std::string& text) {
  struct Form {
    unsigned char lead_lo, lead_hi;
    std::vector<std::pair<unsigned char, unsigned char>> next;
  };
  static const std::vector<Form> kForms = {
      {0x00, 0x7F, {}},
      {0xC2, 0xDF, {{0x80, 0xBF}}},
      {0xE0, 0xE0, {{0xA0, 0xBF}, {0x80, 0xBF}}},
      {0xE1, 0xEC, {{0x80, 0xBF}, {0x80, 0xBF}}},
      {0xED, 0xED, {{0x80, 0x9F}, {0x80, 0xBF}}},
      {0xEE, 0xEF, {{0x80, 0xBF}, {0x80, 0xBF}}},
      {0xF0, 0xF0, {{0x90, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}}},
      {0xF1, 0xF3, {{0x80, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}}},
      {0xF4, 0xF4, {{0x80, 0x8F}, {0x80, 0xBF}, {0x80, 0xBF}}},
  };
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const Form* form = nullptr;
    for (const Form& f : kForms) {
      if (lead >= f.lead_lo && lead <= f.lead_hi) form = &f;
    }
    if (form == nullptr || text.size() - i < 1 + form->next.size()) return false;
    for (std::size_t k = 0; k < form->next.size(); ++k) {
      const auto b = static_cast<unsigned char>(text[i + 1 + k]);
      if (b < form->next[k].first || b > form->next[k].second) return false;
    }
    i += 1 + form->next.size();
  }
  return true;
}

// Whether `text` holds the bytes of a C0 control, DEL, a C1 control (U+0080
// to U+009F: C2 80 to C2 9F), a bidirectional control (E2 80 AA to E2 80 AE,
// E2 81 A6 to E2 81 A9), a direction mark (E2 80 8E, E2 80 8F, D8 9C) or a
// line or paragraph separator (E2 80 A8, E2 80 A9).
bool HoldsAControl(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = [&](std::size_t k) { return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0; };
    if (b(0) < 0x20 || b(0) == 0x7F) return true;
    if (b(0) == 0xC2 && b(1) >= 0x80 && b(1) <= 0x9F) return true;
    if (b(0) == 0xE2 && b(1) == 0x80 && b(2) >= 0xAA && b(2) <= 0xAE) return true;
    if (b(0) == 0xE2 && b(1) == 0x81 && b(2) >= 0xA6 && b(2) <= 0xA9) return true;
    if (b(0) == 0xE2 && b(1) == 0x80 && (b(2) == 0x8E || b(2) == 0x8F || b(2) == 0xA8 || b(2) == 0xA9)) return true;
    if (b(0) == 0xD8 && b(1) == 0x9C) return true;
  }
  return false;
}

TEST(EscapeText, Table) {
  struct Case {
    std::string input;
    std::string output;
  };
  const std::vector<Case> cases = {
      {"Joint 3 over temperature", "Joint 3 over temperature"},
      {"{}%s", "{}%s"},  // no format of any logger sees it
      {"Grüße, café, ñ", "Grüße, café, ñ"},
      {"関節の温度が高い", "関節の温度が高い"},
      {"\xF0\x9F\x94\xA7 tool", "\xF0\x9F\x94\xA7 tool"},  // four-byte form
      {"\xC2\xA0\xC2\xA9", "\xC2\xA0\xC2\xA9"},            // U+00A0 and U+00A9, just past C1
      // U+202F, U+2065 and U+206A, just beside the bidirectional controls
      {"\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA", "\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA"},
      // U+200D, U+2010, U+2027, U+061B and U+061D, just beside the marks and separators
      {"\xE2\x80\x8D\xE2\x80\x90\xE2\x80\xA7\xD8\x9B\xD8\x9D", "\xE2\x80\x8D\xE2\x80\x90\xE2\x80\xA7\xD8\x9B\xD8\x9D"},
      // C0 and DEL
      {"a\tb\r\n", "a\\tb\\r\\n"},
      {"\x1B[31mred", "\\x1B[31mred"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"\x01\x1F\x7F", "\\x01\\x1F\\x7F"},
      // The backslash: a literal "\x1B" never passes for an escaped ESC.
      {"\\x1B", "\\\\x1B"},
      {"C:\\robot", "C:\\\\robot"},
      // C1 controls, as characters
      {"\xC2\x80", "\\u0080"},
      {"\xC2\x9B" "2J", "\\u009B2J"},
      {"\xC2\x9F", "\\u009F"},
      // Bidirectional controls
      {"\xE2\x80\xAA\xE2\x80\xAE", "\\u202A\\u202E"},
      {"abc\xE2\x80\xAE" "fdp.exe", "abc\\u202Efdp.exe"},
      {"\xE2\x81\xA6\xE2\x81\xA9", "\\u2066\\u2069"},
      // Direction marks (they reorder digits and punctuation around them)
      {"1\xE2\x80\x8E-2\xE2\x80\x8F-3\xD8\x9C", "1\\u200E-2\\u200F-3\\u061C"},
      // Line and paragraph separators (they break a line in many viewers)
      {"a\xE2\x80\xA8" "b\xE2\x80\xA9" "c", "a\\u2028b\\u2029c"},
      // Bytes that are not part of valid UTF-8
      {"\x9B" "2J", "\\x9B2J"},  // a raw C1 byte (the terminal's control introducer)
      {"\xFF\xFE", "\\xFF\\xFE"},
      {"\xC0\xAF", "\\xC0\\xAF"},              // overlong '/'
      {"\xE0\x80\xAF", "\\xE0\\x80\\xAF"},     // overlong, three bytes
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},     // surrogate
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // beyond U+10FFFF
      {"\xE2\x80", "\\xE2\\x80"},              // truncated at the end
      {"\xE2\x80" "A", "\\xE2\\x80A"},         // truncated before a character
      {"\xC3\xA9\xA9", "\xC3\xA9\\xA9"},       // a stray continuation byte after a character
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    EXPECT_EQ(EscapeText(c.input), c.output);
  }
}

TEST(EscapeText, EveryResultIsWellFormedAndFreeOfControls) {
  std::string input(3, '\0');
  for (unsigned a = 0; a < 256; ++a) {
    for (unsigned b = 0; b < 256; ++b) {
      for (const unsigned c : {0x80u, 0x9Bu, 0xAEu, 0xA6u, 0x8Eu, 0x8Fu, 0xA8u, 0xA9u, 0x41u}) {
        input[0] = static_cast<char>(a);
        input[1] = static_cast<char>(b);
        input[2] = static_cast<char>(c);
        const std::string out = EscapeText(input);
        if (!WellFormed(out) || HoldsAControl(out)) {
          FAIL() << "input bytes " << a << " " << b << " " << c << ": " << out;
        }
      }
    }
  }
}

}  // namespace
