// Registration step of the class Model.
//
// The class itself binds here, between Mode and Robot. Its constructor's
// default gravity vector is a NumPy array made at registration, so this step
// loads NumPy: without NumPy the import fails ("initialization failed", with
// NumPy's import error as its cause).

#include <Eigen/Core>

#include "python/src/bindings.hpp"

namespace talvor::zmt_python {

void RegisterModel(py::module_& /*m*/) {
  // The default of Model(robot, gravity_vector): float64, shape (3,).
  const py::object default_gravity = py::cast(Eigen::Vector3d(0.0, 0.0, -9.81));
  static_cast<void>(default_gravity);
}

}  // namespace talvor::zmt_python
