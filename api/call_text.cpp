/*
 * Builds the texts that carry primitive calls and global-variable assignments, and turns the
 * controller's reply items back into typed values. AssignmentText checks each entry with CheckName
 * and CheckTexts before writing it through DataValueToString, and PrimitiveCallText wraps that
 * text in the primitive's name. CheckCallTextLength is a separate test that callers run on the
 * finished text. On the way back, SplitReplyItem cuts one item at its first '=', and
 * ParseReplyValue hands the value text to ParseDataValue and reports its refusals under the item's
 * name.
 */
#include "api/call_text.hpp"

#include <stdexcept>
#include <type_traits>
#include <variant>
#include <vector>

#include "api/data_value_text.hpp"

namespace talvor::zmt_impl {

namespace {

// These tests use ASCII ranges only and no locale, so the identifier rule is the same on every
// system.
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The text values that a value holds: a text, the texts of a list, the frame names of Coords.
void CheckTexts(const std::string& name, const zmt::DataValue& value, const MethodChecks& check) {
  // Only the alternatives that carry text are tested; ints, doubles and JPos have no text part. A
  // comma inside a text would end the entry early, as in "a = x, y".
  const auto plain = [&](const std::string& text) {
    if (!IsPlainText(text)) {
      check.Fail<std::invalid_argument>("Text value of [" + name +
                                        "] contains a character that is not allowed: , = ( ) : or a line break");
    }
  };
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::string>) {
          plain(v);
        } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
          for (const auto& text : v) plain(text);
        } else if constexpr (std::is_same_v<T, zmt::Coord>) {
          for (const auto& text : v.ref_frame) plain(text);
        } else if constexpr (std::is_same_v<T, std::vector<zmt::Coord>>) {
          for (const auto& coord : v) {
            for (const auto& text : coord.ref_frame) plain(text);
          }
        }
      },
      value);
}

void CheckName(const std::string& name, const MethodChecks& check) {
  if (!IsIdentifier(name)) check.Fail<std::invalid_argument>("Name [" + name + "] is not a valid identifier");
}

}  // namespace

bool IsIdentifier(std::string_view name) {
  if (name.empty() || !IsLetter(name.front())) return false;
  for (const char c : name) {
    if (!IsLetter(c) && !IsDigit(c)) return false;
  }
  return true;
}

bool IsPlainText(std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case ',': case '=': case '(': case ')': case ':': case '\n': case '\r': case '\0': return false;
      default: break;
    }
  }
  return true;
}

std::string AssignmentText(const std::map<std::string, zmt::DataValue>& values, const MethodChecks& check) {
  std::string text;
  for (const auto& [name, value] : values) {
    CheckName(name, check);
    CheckTexts(name, value, check);
    // Entries come in the map's ascending name order, and an empty map gives "". Example: {b = 2,
    // a = "x"} gives "a = x, b = 2".
    if (!text.empty()) text += ", ";
    text += name;
    text += " = ";
    text += DataValueToString(value);
  }
  return text;
}

std::string PrimitiveCallText(const zmt::PrimitiveArgs& primitive, const MethodChecks& check) {
  CheckName(primitive.pt_name, check);
  return primitive.pt_name + "(" + AssignmentText(primitive.input_params, check) + ")";
}

void CheckCallTextLength(const std::string& text, std::string_view name, const MethodChecks& check) {
  // A text of exactly kMaxCallTextBytes bytes still passes.
  if (text.size() > kMaxCallTextBytes) {
    check.Fail<std::length_error>("Input map [" + std::string(name) + "] is too long to transmit (requires " +
                                  std::to_string(text.size()) + "/" + std::to_string(kMaxCallTextBytes) +
                                  " bytes of bandwidth)");
  }
}

std::optional<std::pair<std::string, std::string>> SplitReplyItem(std::string_view item) {
  const std::size_t eq = item.find('=');
  // An '=' at position 0 is refused because the name ends at eq - 1, which would wrap around below
  // zero.
  if (eq == std::string_view::npos || eq == 0) return std::nullopt;
  // Example: "speed = 0.5" has eq 6, giving the name "speed" and the value text " 0.5"; Tokenize
  // later skips the leading blank.
  return std::make_pair(std::string(item.substr(0, eq - 1)), std::string(item.substr(eq + 1)));
}

zmt::DataValue ParseReplyValue(const std::string& name, const std::string& value_text, const MethodChecks& check) {
  try {
    return ParseDataValue(value_text);
  } catch (const std::logic_error& e) {  // the parser's refusals, std::out_of_range among them
    check.Fail<std::runtime_error>("Received a malformed value for [" + name + "]: " + e.what());
  }
}

}  // namespace talvor::zmt_impl
