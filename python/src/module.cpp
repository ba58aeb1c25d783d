// Entry point of the extension module `talvorzmt`.
//
// PYBIND11_MODULE refuses an interpreter whose version text is not "3.10"
// followed by a non-digit (ImportError "Python version mismatch: ..."),
// creates the module (single-phase, no per-module state), and turns any
// error of the steps below into a failed import.
//
// The order of the steps is the order of the module's namespace and fixes
// the signature texts (a class registered later shows as its native name).
// Service classes and Model made from a Robot call that Robot later: their
// constructors keep the Python Robot alive (KeepRobotAlive in bindings.hpp).

#include "python/src/bindings.hpp"

namespace zp = talvor::zmt_python;

PYBIND11_MODULE(talvorzmt, m) {
  m.doc() = "Talvor Zonal Motion Toolkit (ZMT)";
  zp::RegisterConstants(m);
  zp::RegisterJointGroup(m);
  zp::RegisterOperationalStatus(m);
  zp::RegisterCoordType(m);
  zp::RegisterRobotEvent(m);
  zp::RegisterValueClasses(m);
  zp::RegisterDevice(m);
  zp::RegisterFileIO(m);
  zp::RegisterGripperValueClasses(m);
  zp::RegisterGripper(m);
  zp::RegisterMaintenance(m);
  zp::RegisterMode(m);
  zp::RegisterModel(m);
  zp::RegisterRobot(m);
  zp::RegisterSafetyLimits(m);
  zp::RegisterSafety(m);
  zp::RegisterToolParams(m);
  zp::RegisterTool(m);
  zp::RegisterWorkCoord(m);
}
