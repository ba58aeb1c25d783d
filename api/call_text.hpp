#pragma once
// The texts that carry primitive calls and global-variable assignments to
// the controller, and the split of the controller's "name = value" replies.
//
// A call text is `name(p = v, q = w)`, an assignment text `a = v, b = w`,
// entries in ascending name order, values written by DataValueToString.
// Every name must be an identifier and no text value may hold a character
// that would change that structure, so the controller reads back exactly
// the names and values that were given.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "api/method_checks.hpp"
#include "zmt/data.hpp"

namespace talvor::zmt_impl {

/// Longest call or assignment text that one request carries, in bytes.
inline constexpr std::size_t kMaxCallTextBytes = 10000;

/// Whether `name` is an identifier: a letter or '_', then letters, digits or '_'.
bool IsIdentifier(std::string_view name);

/// Whether `text` may stand as a text value: none of , = ( ) : newline, return or NUL.
bool IsPlainText(std::string_view text);

/// "name = value, ..." for every entry of `values`, ascending by name.
/// std::invalid_argument (prefixed by `check`) for a name that is not an
/// identifier or a text value that is not plain; the codec's own exceptions
/// (a number that is not finite, a Coord without ref_q_m) pass through.
std::string AssignmentText(const std::map<std::string, zmt::DataValue>& values, const MethodChecks& check);

/// `primitive.pt_name` + "(" + AssignmentText(input_params) + ")", with the
/// same refusals; the primitive's name must be an identifier as well.
std::string PrimitiveCallText(const zmt::PrimitiveArgs& primitive, const MethodChecks& check);

/// std::length_error "Input map [<name>] is too long to transmit (requires
/// <n>/10000 bytes of bandwidth)" when `text` exceeds kMaxCallTextBytes.
void CheckCallTextLength(const std::string& text, std::string_view name, const MethodChecks& check);

/// The name and the value text of one reply item "name = value": the name is
/// the text before the first '=' without the character that precedes it,
/// the value the text after it. Nothing for an item without '=' or starting with it.
std::optional<std::pair<std::string, std::string>> SplitReplyItem(std::string_view item);

/// The typed value of a reply item's value text; a text that does not parse
/// is std::runtime_error "Received a malformed value for [<name>]: <reason>",
/// prefixed by `check`.
zmt::DataValue ParseReplyValue(const std::string& name, const std::string& value_text, const MethodChecks& check);

}  // namespace talvor::zmt_impl
