// Registration step of the class Model.
//
// The class binds here, between Mode and Robot. Its constructor's default
// gravity vector is a NumPy array made at registration, so this step loads
// NumPy: without NumPy the import fails ("initialization failed", with
// NumPy's import error as its cause).
//
// Vector and matrix results come back as new float64 NumPy arrays that own
// their copy of the native result (vectors with shape (n,), matrices in the
// native column-major order). A link pose (T) comes back as its 4x4
// homogeneous matrix. A Model keeps its Python Robot alive.

#include <Eigen/Core>
#include <Eigen/Geometry>
#include <string>

#include "python/src/bindings.hpp"
#include "zmt/model.hpp"
#include "zmt/robot.hpp"

namespace talvor::zmt_python {

void RegisterModel(py::module_& m) {
  using namespace pybind11::literals;
  using zmt::Model;

  // The default of Model(robot, gravity_vector): float64, shape (3,).
  const py::object default_gravity = py::cast(Eigen::Vector3d(0.0, 0.0, -9.81));

  py::class_<Model>(m, "Model")
      .def(py::init<const zmt::Robot&, const Eigen::Vector3d&>(), "robot"_a, "gravity_vector"_a = default_gravity,
           KeepRobotAlive())
      .def("link_names", &Model::link_names)
      .def("joint_names", &Model::joint_names)
      .def("Reload", &Model::Reload)
      .def("SyncURDF", &Model::SyncURDF)
      .def("SyncKinematicsYAML", &Model::SyncKinematicsYAML)
      .def("Update", &Model::Update)
      .def("J", &Model::J)
      .def("dJ", &Model::dJ)
      .def("M", &Model::M)
      .def("C", &Model::C)
      .def("g", &Model::g)
      .def("c", &Model::c)
      .def("T", [](Model& model, const std::string& link_name) -> Eigen::Matrix4d {
        return model.T(link_name).matrix();
      })
      .def("reachable", &Model::reachable)
      .def("configuration_score", &Model::configuration_score)
      .def("multi_contact_forces", &Model::multi_contact_forces)
      .def("multi_contact_positions", &Model::multi_contact_positions)
      .def("__repr__", [](const Model&) { return std::string("<talvorzmt.Model>"); });
}

}  // namespace talvor::zmt_python
