/*
 * Writes typed values as blank-separated tokens and reads such text back into typed values. The
 * writer appends each alternative through AppendScalar or AppendList. The reader tokenizes the
 * text, classifies each token as int, number or text, and picks the result type from the counts of
 * each kind. Text that mixes numbers and texts goes through Segments and ParseStructured to become
 * JPos or Coord values. Coords are laid out by fixed token offsets that AppendCoord, Segments and
 * ReadCoord share, so these offsets must change together.
 */
#include "api/data_value_text.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <system_error>
#include <type_traits>
#include <utility>

namespace talvor::zmt_impl {
namespace {

using zmt::Coord;
using zmt::DataValue;
using zmt::JPos;

// Separates the elements of a list of JPos or Coord.
constexpr std::string_view kListSeparator = " : ";
// Once Tokenize drops the blanks, the writer's " : " separator becomes this lone token.
constexpr std::string_view kSeparatorToken = ":";

// Token offsets inside one Coord.
constexpr std::size_t kPositionAt = 0;
// Each offset is the previous one plus the size of the group before it. Example: kRefQeAt = 8 + 7
// = 15, after the seven ref_q_m numbers.
constexpr std::size_t kOrientationAt = 3;
constexpr std::size_t kFrameAt = 6;
constexpr std::size_t kRefQmAt = 8;
constexpr std::size_t kRefQeAt = 15;
// Token counts of a Coord written without its reference joints, and without
// ref_q_e only.
constexpr std::size_t kCoordWithoutRefs = kRefQmAt;
// ValuesToCoord relies on exactly these two counts, 8 and 15, to recognise a single shortened
// Coord.
constexpr std::size_t kCoordWithoutRefQe = kRefQeAt;
// Numbers of one JPos: q_m, then q_e.
constexpr std::size_t kNumbersPerJPos = zmt::kSerialJointDoF + zmt::kMaxExtAxes;

// ---------------------------------------------------------------- writing

// Room for the longest shortest-form double ("-2.2250738585072014e-308").
constexpr std::size_t kNumberChars = 32;

// Without a format argument, std::to_chars writes the shortest text that reads back to the same
// double, with no locale. Non-finite values are refused because the reader accepts no "inf" or
// "nan" token.
void AppendNumber(std::string& out, double value) {
  if (!std::isfinite(value)) {
    throw std::invalid_argument("[talvor::zmt::DataValue] Input contains value outside the valid range");
  }
  // Thirty-two characters hold any shortest-form double or any int, so result.ptr marks the end of
  // a complete number.
  std::array<char, kNumberChars> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  out.append(buffer.data(), result.ptr);
}

void AppendInt(std::string& out, int value) {
  std::array<char, kNumberChars> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  out.append(buffer.data(), result.ptr);
}

// Appends each value preceded by a blank, except the text's first token.
template <std::size_t N>
void AppendNumbers(std::string& out, const std::array<double, N>& values, bool& first) {
  for (const double v : values) {
    // `first` is shared across calls, so a JPos's q_e continues the blank-separated run of its
    // q_m.
    if (!first) out += ' ';
    first = false;
    AppendNumber(out, v);
  }
}

template <std::size_t N>
bool AllZero(const std::array<double, N>& values) {
  for (const double v : values) {
    // Written as !(v == 0.0) so that a NaN counts as a value and -0.0 counts as zero. A group
    // holding a NaN is therefore written, and AppendNumber refuses it.
    if (!(v == 0.0)) return false;
  }
  return true;
}

// This is the C-locale white-space set, spelled out so that tokenizing does not depend on the
// locale.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// A frame name must come back as one text token at its place.
bool IsFrameName(const std::string& name) {
  // A name shaped like a number, such as "5", would read back as a number. An empty or spaced name
  // would shift every later token, so either would misplace the Coord's groups.
  if (name.empty() || IsNumber(name)) return false;
  for (const char c : name) {
    if (IsSpace(c)) return false;
  }
  return true;
}

void AppendJPos(std::string& out, const JPos& value) {
  bool first = true;
  AppendNumbers(out, value.q_m, first);
  AppendNumbers(out, value.q_e, first);
}

void AppendCoord(std::string& out, const Coord& value) {
  const bool ref_q_m_empty = AllZero(value.ref_q_m);
  const bool ref_q_e_empty = AllZero(value.ref_q_e);
  // ref_q_e written alone would give 8 + 6 = 14 tokens, a count that ValuesToCoord rejects.
  if (!ref_q_e_empty && ref_q_m_empty) {
    throw std::invalid_argument(
        "[talvor::zmt::Coord] Struct member [ref_q_m] cannot be empty if [ref_q_e] has values");
  }
  if (!IsFrameName(value.ref_frame[0]) || !IsFrameName(value.ref_frame[1])) {
    throw std::invalid_argument(
        "[talvor::zmt::Coord] Struct member [ref_frame] must hold two names, each one word that is not a number");
  }
  bool first = true;
  AppendNumbers(out, value.position, first);
  AppendNumbers(out, value.orientation, first);
  out += ' ';
  out += value.ref_frame[0];
  out += ' ';
  out += value.ref_frame[1];
  // Groups are written only when they are nonzero, so the token count of 8, 15 or 21 tells the
  // reader which groups are present.
  if (!ref_q_m_empty) AppendNumbers(out, value.ref_q_m, first);
  if (!ref_q_e_empty) AppendNumbers(out, value.ref_q_e, first);
}

void AppendScalar(std::string& out, int value) { AppendInt(out, value); }
void AppendScalar(std::string& out, double value) { AppendNumber(out, value); }
void AppendScalar(std::string& out, const std::string& value) { out += value; }
void AppendScalar(std::string& out, const JPos& value) { AppendJPos(out, value); }
void AppendScalar(std::string& out, const Coord& value) { AppendCoord(out, value); }

template <class T>
void AppendList(std::string& out, const std::vector<T>& values) {
  constexpr bool kStructured = std::is_same_v<T, JPos> || std::is_same_v<T, Coord>;
  // JPos and Coord elements are themselves blank-separated, so their list needs a separator token
  // that no number forms. Ints, doubles and texts use single blanks, and an empty list gives "".
  const std::string_view separator = kStructured ? kListSeparator : std::string_view(" ");
  bool first = true;
  for (const T& v : values) {
    if (!first) out += separator;
    first = false;
    AppendScalar(out, v);
  }
}

// ---------------------------------------------------------------- reading

// Reads the whole of `token` as a finite double: optional sign, then a digit
// or a point, then what std::from_chars reads in general format.
bool ReadNumber(std::string_view token, double& value) {
  bool negative = false;
  // std::from_chars accepts no '+', and the first-character test below needs the sign removed, so
  // the sign is noted here and applied at the end. Example: "-.5" becomes ".5", is read, then
  // negated.
  if (!token.empty() && (token.front() == '+' || token.front() == '-')) {
    negative = token.front() == '-';
    token.remove_prefix(1);
  }
  // Requiring a digit or a point first keeps out "inf", "nan" and similar words that from_chars
  // would otherwise read as numbers.
  if (token.empty() || !((token.front() >= '0' && token.front() <= '9') || token.front() == '.')) {
    return false;
  }
  double parsed = 0.0;
  const char* const end = token.data() + token.size();
  const auto result = std::from_chars(token.data(), end, parsed, std::chars_format::general);
  // The whole token must be consumed, so "1.5x" is a text. A value beyond the double range gives
  // an error code, so it is a text too.
  if (result.ec != std::errc() || result.ptr != end || !std::isfinite(parsed)) {
    return false;
  }
  value = negative ? -parsed : parsed;
  return true;
}

// An optional '-' and at least one digit, nothing else.
bool HasIntegerShape(std::string_view token) {
  if (!token.empty() && token.front() == '-') token.remove_prefix(1);
  if (token.empty()) return false;
  for (const char c : token) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

enum class Kind { kInt, kNumber, kText };

struct Token {
  Kind kind = Kind::kText;
  int int_value = 0;
  double number = 0.0;
  std::string_view text;
};

Token Classify(std::string_view text) {
  Token token;
  token.text = text;
  // Example: "2147483648" has integer shape but overflows int, so it is read again as the double
  // 2147483648.0. "+5" has no integer shape and becomes the double 5.0.
  if (HasIntegerShape(text)) {
    const char* const end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, token.int_value);
    if (result.ec == std::errc() && result.ptr == end) {
      token.kind = Kind::kInt;
      return token;
    }
    // Beyond the int range: still a number.
  }
  if (ReadNumber(text, token.number)) {
    token.kind = Kind::kNumber;
  }
  return token;
}

std::vector<Token> Tokenize(std::string_view text) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  // A run of white space of any length separates tokens, and leading or trailing blanks produce no
  // empty token.
  while (i < text.size()) {
    while (i < text.size() && IsSpace(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !IsSpace(text[i])) ++i;
    if (i > start) tokens.push_back(Classify(text.substr(start, i - start)));
  }
  return tokens;
}

double AsDouble(const Token& token) {
  return token.kind == Kind::kInt ? static_cast<double>(token.int_value) : token.number;
}

bool IsSeparator(const Token& token) { return token.kind == Kind::kText && token.text == kSeparatorToken; }

// Splits at ":" tokens, the list separator of JPos and Coord lists. The two
// frame-name places of a Coord never split, so a frame named ":" stays put.
std::vector<std::pair<std::size_t, std::size_t>> Segments(const std::vector<Token>& tokens) {
  std::vector<std::pair<std::size_t, std::size_t>> segments;  // [begin, end)
  std::size_t begin = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    // The offset is the token's place within the current Coord-sized stride, counted from the
    // segment's start. Example: in "1 2 3 4 5 6 : b", the ":" sits at offset 6, is a frame name
    // and does not split.
    const std::size_t offset = (i - begin) % kElementsPerCoord;
    if (IsSeparator(tokens[i]) && offset != kFrameAt && offset != kFrameAt + 1) {
      segments.emplace_back(begin, i);
      begin = i + 1;
    }
  }
  // The last segment is always added, so a trailing ":" yields an empty segment, which
  // SegmentToCoords refuses.
  segments.emplace_back(begin, tokens.size());
  return segments;
}

std::vector<Coord> SegmentToCoords(const std::vector<Token>& tokens, std::size_t begin, std::size_t end) {
  std::map<std::size_t, int> ints;
  std::map<std::size_t, double> numbers;
  std::map<std::size_t, std::string> texts;
  for (std::size_t i = begin; i < end; ++i) {
    const Token& t = tokens[i];
    const std::size_t position = i - begin;
    switch (t.kind) {
      case Kind::kInt: ints.emplace(position, t.int_value); break;
      case Kind::kNumber: numbers.emplace(position, t.number); break;
      case Kind::kText: texts.emplace(position, std::string(t.text)); break;
    }
  }
  if (ints.empty() && numbers.empty() && texts.empty()) {
    // An empty element between separators is no Coord.
    throw std::logic_error(
        "[talvor::zmt::Robot::ValuesToCoord] Number of elements is not a mutiple of kElementsPerCoord");
  }
  return ValuesToCoord(ints, numbers, texts);
}

// Numbers and texts mixed: Coords, or JPos separated by ":".
DataValue ParseStructured(const std::vector<Token>& tokens) {
  const auto segments = Segments(tokens);
  // A single segment never becomes a JPos, because a lone JPos is 13 numbers with no text and
  // never reaches this function.
  if (segments.size() > 1) {
    bool all_jpos = true;
    for (const auto& [begin, end] : segments) {
      // Every segment must hold exactly 13 non-text tokens. A single mismatch sends the whole
      // value down the Coord path.
      if (end - begin != kNumbersPerJPos) {
        all_jpos = false;
        break;
      }
      for (std::size_t i = begin; i < end && all_jpos; ++i) {
        all_jpos = tokens[i].kind != Kind::kText;
      }
      if (!all_jpos) break;
    }
    if (all_jpos) {
      std::vector<JPos> list(segments.size());
      for (std::size_t s = 0; s < segments.size(); ++s) {
        const std::size_t begin = segments[s].first;
        for (std::size_t j = 0; j < zmt::kSerialJointDoF; ++j) list[s].q_m[j] = AsDouble(tokens[begin + j]);
        for (std::size_t j = 0; j < zmt::kMaxExtAxes; ++j) {
          list[s].q_e[j] = AsDouble(tokens[begin + zmt::kSerialJointDoF + j]);
        }
      }
      return list;
    }
  }
  std::vector<Coord> coords;
  for (const auto& [begin, end] : segments) {
    std::vector<Coord> found = SegmentToCoords(tokens, begin, end);
    coords.insert(coords.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
  }
  // When the whole text yields one Coord, from one segment or several, that Coord is returned on
  // its own rather than as a list.
  if (coords.size() == 1) {
    return std::move(coords.front());
  }
  return coords;
}

template <std::size_t N>
void ReadGroup(const std::map<std::size_t, double>& numbers, std::size_t at, std::array<double, N>& out) {
  for (std::size_t j = 0; j < N; ++j) out[j] = numbers.at(at + j);
}

Coord ReadCoord(const std::map<std::size_t, double>& numbers, const std::map<std::size_t, std::string>& texts,
                std::size_t start, std::size_t count) {
  Coord coord;
  ReadGroup(numbers, start + kPositionAt, coord.position);
  ReadGroup(numbers, start + kOrientationAt, coord.orientation);
  coord.ref_frame[0] = texts.at(start + kFrameAt);
  coord.ref_frame[1] = texts.at(start + kFrameAt + 1);
  // `count` is 8, 15 or 21, and any group beyond it keeps its default-constructed value.
  if (count > kCoordWithoutRefs) ReadGroup(numbers, start + kRefQmAt, coord.ref_q_m);
  if (count > kCoordWithoutRefQe) ReadGroup(numbers, start + kRefQeAt, coord.ref_q_e);
  return coord;
}

}  // namespace

std::string DataValueToString(const DataValue& value) {
  std::string out;
  std::visit(
      [&out](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        // The five scalar alternatives are written directly; every other alternative is a
        // std::vector and goes through AppendList.
        if constexpr (std::is_same_v<T, int> || std::is_same_v<T, double> || std::is_same_v<T, std::string> ||
                      std::is_same_v<T, JPos> || std::is_same_v<T, Coord>) {
          AppendScalar(out, v);
        } else {
          AppendList(out, v);
        }
      },
      value);
  return out;
}

bool IsNumber(std::string_view token) {
  double ignored = 0.0;
  return ReadNumber(token, ignored);
}

std::vector<Coord> ValuesToCoord(const std::map<std::size_t, int>& ints,
                                 const std::map<std::size_t, double>& numbers,
                                 const std::map<std::size_t, std::string>& texts) {
  // Ints are merged into the numbers as doubles, so an int is accepted wherever a Coord number
  // belongs.
  std::map<std::size_t, double> merged = numbers;
  for (const auto& [position, v] : ints) {
    merged[position] = static_cast<double>(v);
  }
  const std::size_t count = ints.size() + numbers.size() + texts.size();
  // A position present in both ints and numbers collapses to one entry in `merged`, so the totals
  // differ. Example: ints {0} and numbers {0} give a count of 2 against a merged size of 1.
  if (count != merged.size() + texts.size()) {
    throw std::logic_error("[talvor::zmt::Robot::ValuesToCoord] Duplicate index keys exist");
  }
  if (count == kCoordWithoutRefs || count == kCoordWithoutRefQe) {
    return {ReadCoord(merged, texts, 0, count)};
  }
  if (count % kElementsPerCoord != 0) {
    throw std::logic_error(
        "[talvor::zmt::Robot::ValuesToCoord] Number of elements is not a mutiple of kElementsPerCoord");
  }
  std::vector<Coord> coords;
  coords.reserve(count / kElementsPerCoord);
  // Each Coord is read at its own offset. Example: 42 tokens give two Coords, starting at
  // positions 0 and 21.
  for (std::size_t start = 0; start < count; start += kElementsPerCoord) {
    coords.push_back(ReadCoord(merged, texts, start, kElementsPerCoord));
  }
  return coords;
}

DataValue ParseDataValue(std::string_view text) {
  const std::vector<Token> tokens = Tokenize(text);
  std::size_t ints = 0;
  std::size_t numbers = 0;
  std::size_t texts = 0;
  for (const Token& t : tokens) {
    switch (t.kind) {
      case Kind::kInt: ++ints; break;
      case Kind::kNumber: ++numbers; break;
      case Kind::kText: ++texts; break;
    }
  }
  // Mixed kinds are decided first. Example: "1.5 x" goes to ParseStructured and, having no Coord
  // shape, throws.
  if (ints + numbers > 0 && texts > 0) {
    return ParseStructured(tokens);
  }
  // No numbers exist at this point. No token at all gives an empty list of texts, which is also
  // how any empty list written by DataValueToString reads back.
  if (texts > 0 || tokens.empty()) {
    if (texts == 1) return std::string(tokens.front().text);
    std::vector<std::string> list;
    list.reserve(tokens.size());
    for (const Token& t : tokens) list.emplace_back(t.text);
    return list;
  }
  if (numbers == 0) {
    // Only ints remain at this point, so int_value is set for every token.
    if (ints == 1) return tokens.front().int_value;
    std::vector<int> list;
    list.reserve(tokens.size());
    for (const Token& t : tokens) list.push_back(t.int_value);
    return list;
  }
  // Example: "1 2.5" has one int and one double and becomes the list {1.0, 2.5}, while "2.5" alone
  // is the double 2.5.
  if (ints == 0 && numbers == 1) return tokens.front().number;
  std::vector<double> list;
  list.reserve(tokens.size());
  for (const Token& t : tokens) list.push_back(AsDouble(t));
  return list;
}

}  // namespace talvor::zmt_impl
