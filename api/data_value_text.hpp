#pragma once
// Typed values as text: the form in which global variables, primitive
// parameters and primitive states travel to and from the controller.
//
// The writer follows the value's type; the reader infers a type from the
// shape of the text, so the two are not inverses: 3.0 is written "3" and
// reads back as the int 3, a JPos reads back as a list of 13 numbers. What
// is kept is every number (exactly: the writer uses the shortest text that
// reads back to the same double) and every one-word text. Neither direction
// depends on any locale.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "zmt/data.hpp"

namespace talvor::zmt_impl {

/// Text tokens of one full Coord: position (3 numbers), orientation (3),
/// ref_frame (2 texts), ref_q_m (7 numbers), ref_q_e (6 numbers).
inline constexpr std::size_t kElementsPerCoord = 21;

/// The text of `value`: numbers in their shortest exact form (1.0 -> "1",
/// 0.1 -> "0.1", 1e6 -> "1e+06"), list elements separated by single blanks,
/// JPos and Coord list elements by " : ", an empty list as "". A Coord omits
/// its reference joints when both groups are all zero, and ref_q_e alone when
/// that group is all zero. Throws std::invalid_argument for a number that is
/// not finite, for a Coord whose ref_q_e has values while ref_q_m is all zero,
/// and for a Coord whose frame names are not two words that read as texts.
std::string DataValueToString(const zmt::DataValue& value);

/// The value of one reply item's value text. Tokens are split at white space
/// (leading blanks skipped); a token is an integer (an optional '-' and
/// digits, within the int range), else a number (IsNumber), else a text.
/// Texts alone: one text, else a list of texts (no token: an empty list).
/// Integers alone: one int, else a list of int. Numbers, with or without
/// integers: one double, else a list of double in token order. Numbers and
/// texts mixed: first split at ":" tokens (the list separator of the writer);
/// elements of 13 numbers each give a list of JPos, anything else Coords
/// (ValuesToCoord per element): one Coord, else a list of Coord.
/// Throws std::logic_error when numbers and texts are mixed in no Coord
/// shape, std::out_of_range when a Coord has a text where a number belongs
/// or the reverse.
zmt::DataValue ParseDataValue(std::string_view text);

/// Whether the whole of `token` reads as one finite double: an optional sign,
/// decimal digits with an optional point, an optional exponent. No blanks,
/// no "inf", "nan" or hexadecimal forms.
bool IsNumber(std::string_view token);

/// The Coords held by tokens classified by position: `ints`, `numbers` and
/// `texts` map a token's position to its value. Full Coords of
/// kElementsPerCoord tokens follow each other from position 0; a total of 8
/// or 15 tokens is one Coord written without its reference joints or without
/// ref_q_e (the missing groups are zero). No tokens give an empty list.
/// Throws std::logic_error for a position held twice or a count of another
/// size, std::out_of_range for a position missing from the map it is read
/// from.
std::vector<zmt::Coord> ValuesToCoord(const std::map<std::size_t, int>& ints,
                                      const std::map<std::size_t, double>& numbers,
                                      const std::map<std::size_t, std::string>& texts);

}  // namespace talvor::zmt_impl
