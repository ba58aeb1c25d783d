// The work-coordinate service: queries ask the controller each time; changes
// need IDLE and test the list first.

#include "zmt/work_coord.hpp"

#include <stdexcept>

#include "api/named_objects.hpp"
#include "api/robot_impl.hpp"
#include "client/zmt_client.hpp"
#include "zmt/robot.hpp"

namespace talvor::zmt {

using zmt_impl::MethodChecks;

// Keeps the service client and the address of the Robot it was built from; that Robot has to
// outlive this object, because Add, Update and Remove read its mode through the pointer.
class WorkCoord::Impl {
 public:
  explicit Impl(const Robot& r)
      : client(zmt_impl::ServiceClientOf(r, MethodChecks("WorkCoord", ""))), robot(&r) {}
  virtual ~Impl() = default;

  // Fetches the whole name list from the controller on every call, with no cache; a failure of
  // that fetch is reported through the "exist" check rather than the "list" one.
  bool Exist(const std::string& name) const {
    const MethodChecks check("WorkCoord", "exist");
    std::vector<std::string> names;
    try {
      names = zmt_impl::FetchNames(*client, zmt_impl::GET_WORK_COORD_LIST, MethodChecks("WorkCoord", "list"));
    } catch (const std::exception&) {
      check.Fail<std::runtime_error>("No reply from the robot");
    }
    return zmt_impl::HasName(names, name);
  }

  // Packs the request for one of the change procedures: the pose goes into the float arguments
  // only when given (Remove passes null), and the name is always the single string argument.
  void Send(std::uint16_t procedure_id, const std::string& name, const std::array<double, kPoseSize>* pose,
            const MethodChecks& check) {
    zmt_impl::GeneralCallArgs args;
    if (pose != nullptr) args.float_args = zmt_impl::_StdArr2Vec(*pose, kPoseSize);
    args.string_args = {name};
    check.Delivered(client->operations_rpc->GeneralCall(procedure_id, args));
  }

  std::shared_ptr<zmt_impl::ZMTClient> client;
  const Robot* robot;
};

WorkCoord::WorkCoord(const Robot& robot) : pimpl(std::make_unique<Impl>(robot)) {}
WorkCoord::~WorkCoord() = default;

std::vector<std::string> WorkCoord::list() const {
  return zmt_impl::FetchNames(*pimpl->client, zmt_impl::GET_WORK_COORD_LIST, MethodChecks("WorkCoord", "list"));
}

bool WorkCoord::exist(const std::string& name) const { return pimpl->Exist(name); }

std::array<double, kPoseSize> WorkCoord::pose(const std::string& name) const {
  const MethodChecks check("WorkCoord", "pose");
  // Zero-initialised and filled by the controller's reply; Replied checks the call result before
  // the pose is returned.
  std::array<double, kPoseSize> pose{};
  check.Replied(pimpl->client->operations_rpc->RequestWorkCoordPose(name, pose));
  return pose;
}

// The checks run cheapest first: IDLE mode, then name and pose locally, and only then the round
// trip that rejects a duplicate name before the add is sent.
void WorkCoord::Add(const std::string& name, const std::array<double, kPoseSize>& pose) {
  const MethodChecks check("WorkCoord", "Add");
  check.Idle(pimpl->robot->mode());
  zmt_impl::NameGiven(name, check);
  zmt_impl::ValidPose(pose, "pose", check);
  if (pimpl->Exist(name)) {
    check.Fail<std::invalid_argument>("The specified work coordinate [" + name + "] already exists");
  }
  pimpl->Send(zmt_impl::ADD_WORK_COORD, name, &pose, check);
}

void WorkCoord::Update(const std::string& name, const std::array<double, kPoseSize>& pose) {
  const MethodChecks check("WorkCoord", "Update");
  check.Idle(pimpl->robot->mode());
  zmt_impl::NameGiven(name, check);
  zmt_impl::ValidPose(pose, "pose", check);
  // Update and Remove need the name to exist already, which is the reverse of Add's test.
  if (!pimpl->Exist(name)) {
    check.Fail<std::invalid_argument>("The specified work coordinate [" + name + "] does not exist");
  }
  pimpl->Send(zmt_impl::UPDATE_WORK_COORD, name, &pose, check);
}

void WorkCoord::Remove(const std::string& name) {
  const MethodChecks check("WorkCoord", "Remove");
  check.Idle(pimpl->robot->mode());
  zmt_impl::NameGiven(name, check);
  if (!pimpl->Exist(name)) {
    check.Fail<std::invalid_argument>("The specified work coordinate [" + name + "] does not exist");
  }
  pimpl->Send(zmt_impl::REMOVE_WORK_COORD, name, nullptr, check);
}

}  // namespace talvor::zmt
