// A libFuzzer target for robot descriptions: any bytes go through the
// parser and the model load (with and without a tool); a loaded model then
// answers every query for every link. Refusals are std::exceptions; anything
// else (a crash, a sanitizer report, another exception) is a finding.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "model/model_core.hpp"
#include "model/rbd/urdf_parser.hpp"

namespace {

void Exercise(talvor::zmt_impl::ModelCore& model, std::size_t dof) {
  model.Update(std::vector<double>(dof, 0.3), std::vector<double>(dof, -0.7));
  for (const std::string& link : model.link_names()) {
    model.J(link);
    model.dJ(link);
    model.T(link);
  }
  model.joint_names();
  model.M();
  model.C();
  model.g();
  model.c();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  talvor::zmt_impl::ModelSource source;
  source.urdf.assign(reinterpret_cast<const char*>(data), size);
  source.gravity_vector = Eigen::Vector3d(0, 0, -9.81);
  try {
    source.dof = static_cast<std::size_t>(talvor::zmt_impl::rbd::ParseUrdf(source.urdf).mb.dof);
  } catch (const std::exception&) {
    return 0;
  }
  source.tool.mass = 0.5;
  source.tool.CoM = {0.01, 0.0, 0.05};
  source.tool.tcp_location = {0.0, 0.0, 0.1, 1.0, 0.0, 0.0, 0.0};
  for (const char* tool : {"Flange", "Gripper"}) {
    talvor::zmt_impl::ModelCore model;
    source.tool_name = tool;
    try {
      model.Load(source);
      Exercise(model, source.dof);
    } catch (const std::exception&) {
    }
  }
  return 0;
}
