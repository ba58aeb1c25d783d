#pragma once
// The robot models: model id -> model name. The model is the text of a serial
// number before its first '-'. Id 0 ("Unknown") stands for a model that was
// not found; ids 1 to 14 are the supported models.

#include <map>
#include <string>

namespace talvor::zmt_impl {

/// Id of the entry "Unknown": no supported model.
inline constexpr int kUnknownModelId = 0;

/// The model table, ordered by id: 0 "Unknown", 1 "Arvel4" ... 14 "QuessaMax".
const std::map<int, std::string>& ModelNames();

/// Name of a model id; throws std::out_of_range for an id the table lacks.
const std::string& ModelName(int model_id);

/// Id of the first model (in id order) whose name equals `model_name` exactly
/// (case matters); kUnknownModelId when none does, and for "Unknown" itself.
int FindModelId(const std::string& model_name);

}  // namespace talvor::zmt_impl
