/*
 * Holds a fixed table from model id to model name and looks it up both ways. The table is built
 * once, on first use, as a function-local static.
 */
#include "zmt/internal/model_names.hpp"

#include <stdexcept>

namespace talvor::zmt_impl {

const std::map<int, std::string>& ModelNames() {
  static const std::map<int, std::string> names = {
      {0, "Unknown"},     {1, "Arvel4"},      {2, "Arvel4s"},    {3, "Arvel4R"},
      {4, "Arvel4sR"},    {5, "Arvel4M"},     {6, "Arvel10"},    {7, "Arvel10s"},
      {8, "Skyloom"},     {9, "BrisenL"},     {10, "BrisenH"},   {11, "Duovex"},
      {12, "QuessaLite"}, {13, "QuessaPro"},  {14, "QuessaMax"},
  };
  return names;
}

const std::string& ModelName(int model_id) {
  const auto& names = ModelNames();
  const auto it = names.find(model_id);
  if (it == names.end()) {
    throw std::out_of_range("Robot model id [" + std::to_string(model_id) + "] is not known");
  }
  return it->second;
}

// Linear search by exact name. "Unknown" finds id 0 like any other entry, and a name not in the
// table gives kUnknownModelId.
int FindModelId(const std::string& model_name) {
  for (const auto& [id, name] : ModelNames()) {
    if (name == model_name) return id;
  }
  return kUnknownModelId;
}

}  // namespace talvor::zmt_impl
