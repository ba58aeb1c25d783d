#pragma once
// The simulated controller: a DDS peer that plays one robot's controller on
// our own message types and middleware endpoints, for tests, benchmarks and
// examples. The executable zmt_sim runs one; a test creates one in process
// and scripts it.
//
// Defaults make a healthy robot: 7-DoF arm (group ARM_1), operational
// (safety board NORMAL, system state STOPPED_EXTERNAL_AUTO, e-stop released),
// real-time states and stream data at 250 Hz, server version "v2.0", robot
// information with finite non-zero limits, the mode following every accepted
// SWITCH_CTRL_MODE, files stored by name and returned with their CRC-32, and
// a gripper device whose jaws follow its commands.
// Every endpoint uses the client's QoS profile for its topic.
//
// Scripting API
// - Handlers: every catalogue procedure has a default handler (a table keyed
//   by procedure number; see RegisterBasicProcedures and its siblings).
//   SetHandler / SetDataHandler replace one.
// - Scripts: Script(procedure, action, times) queues an action for the next
//   `times` requests of that procedure (0: every request until ClearScripts).
//   An action can withhold the reply, delay it, send it twice, flip its
//   success flag, give it another procedure id or request id, edit its
//   contents, or send other replies first.
// - Published state: EditStream / EditRealtime change the samples published
//   each tick (malformed counts included); SetEstopReleased, SetMode,
//   SetModeLag (an accepted switch shows that much later), SetTimelinessGrowth,
//   SetRate, PauseStreams / ResumeStreams; PublishEvent.
// - Records: Requests, DataRequests, Heartbeats, MotionSamples (each with its
//   arrival time); ClearRecords.
//
// Samples between a client and an in-process SimController cross UDP only
// when Fast DDS's intra-process delivery is off: the constructor turns it off
// (DisableIntraProcessDelivery) before it creates any participant; a program
// that creates its own participants first must call that itself.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "generated/std_msgs/msg/Bool.hpp"
#include "generated/talvor_qbx_msgs/msg/AllBasicStreamData.hpp"
#include "generated/talvor_qbx_msgs/msg/EventLog.hpp"
#include "generated/talvor_qbx_msgs/msg/RPCReply.hpp"
#include "generated/talvor_qbx_msgs/msg/RPCRequest.hpp"
#include "generated/zmt_msgs/msg/MotionCommands.hpp"
#include "generated/zmt_msgs/msg/RPCReply.hpp"
#include "generated/zmt_msgs/msg/RPCRequest.hpp"
#include "generated/zmt_msgs/msg/RealtimeStates.hpp"
#include "sim/controller_model.hpp"
#include "zmt/internal/controller_states.hpp"

namespace talvor::sim {

/// Turns Fast DDS's intra-process delivery off for the whole process. Call
/// before the first participant of the process exists; repeated calls are harmless.
void DisableIntraProcessDelivery();

/// How a simulated controller starts.
struct SimOptions {
  std::string serial_number = "Sim-0001";          ///< topics use it with '-' made '_'
  std::size_t dof = 7;                             ///< manipulator joints
  double rate_hz = 250.0;                          ///< real-time states and stream data per second
  std::vector<std::uint16_t> joint_groups{3};      ///< groups of the stream data (ARM_1)
  std::vector<std::string> interface_whitelist{"127.0.0.1"};  ///< participants' interfaces
};

/// One scripted answer to one product request.
struct ProductAction {
  bool reply = true;                                   ///< false: the request goes unanswered
  int copies = 1;                                      ///< identical replies sent
  std::chrono::milliseconds delay{0};                  ///< wait before the first reply
  std::chrono::milliseconds copy_gap{0};               ///< wait between copies
  std::optional<bool> success;                         ///< replaces the handler's success flag
  std::optional<std::uint32_t> procedure_id;           ///< replaces the reply's procedure id
  std::function<void(zmt_msgs::msg::RPCReply&)> edit;  ///< changes the handler's reply
  std::vector<zmt_msgs::msg::RPCReply> send_first;     ///< sent before the answer, in order
};

/// One scripted answer to one data-service request.
struct DataAction {
  bool reply = true;                                          ///< false: unanswered
  int copies = 1;                                             ///< identical replies sent
  std::chrono::milliseconds delay{0};                         ///< wait before the first reply
  std::optional<bool> success;                                ///< replaces the success flag
  std::optional<std::uint16_t> request_id;                    ///< replaces the reply's request id
  std::function<void(talvor_qbx_msgs::msg::RPCReply&)> edit;  ///< changes the handler's reply
  std::vector<talvor_qbx_msgs::msg::RPCReply> send_first;     ///< sent before the answer
};

/// A product request as received.
struct RecordedRequest {
  zmt_msgs::msg::RPCRequest request;            ///< every argument
  std::chrono::steady_clock::time_point time;   ///< arrival
};

/// A data-service request as received.
struct RecordedDataRequest {
  std::uint16_t request_id = 0;                 ///< the asked number
  std::chrono::steady_clock::time_point time;   ///< arrival
};

/// A motion-command sample as received.
struct RecordedMotion {
  zmt_msgs::msg::MotionCommands commands;       ///< the sample
  std::chrono::steady_clock::time_point time;   ///< arrival
};

class SimController;

/// Fills `reply` (procedure id and success already set to the request's and
/// true) for `request`; runs on the controller's worker thread.
using ProductHandler =
    std::function<void(SimController&, const zmt_msgs::msg::RPCRequest&, zmt_msgs::msg::RPCReply&)>;
/// Fills `reply` (request id and success already set) for a data-service request.
using DataHandler = std::function<void(SimController&, std::uint16_t, talvor_qbx_msgs::msg::RPCReply&)>;

/// One simulated controller. All methods may be called from any thread.
class SimController {
 public:
  /// Creates the participants and endpoints, installs the default handlers
  /// and starts publishing. Throws what the middleware throws.
  explicit SimController(SimOptions options = {});
  /// Stops the threads, then releases endpoints and participants.
  ~SimController();
  SimController(const SimController&) = delete;
  SimController& operator=(const SimController&) = delete;

  /// The options it was made with (rate as last set).
  const SimOptions& options() const { return options_; }
  /// The topic suffix: the serial number with '-' made '_'.
  std::string TopicSuffix() const;

  // Handlers and scripts.
  /// Replaces the handler of product procedure `procedure_id`.
  void SetHandler(std::uint16_t procedure_id, ProductHandler handler);
  /// The handler of product procedure `procedure_id` (empty when none), so
  /// that a later group of default handlers can build on an earlier one.
  ProductHandler Handler(std::uint16_t procedure_id) const;
  /// Replaces the handler of data-service request `request_id`.
  void SetDataHandler(std::uint16_t request_id, DataHandler handler);
  /// Queues `action` for the next `times` requests of `procedure_id` (0: all
  /// of them until ClearScripts).
  void Script(std::uint16_t procedure_id, ProductAction action, int times = 1);
  /// Queues `action` for the next `times` data-service requests of `request_id`.
  void ScriptData(std::uint16_t request_id, DataAction action, int times = 1);
  /// Drops every queued action; the default handlers answer again.
  void ClearScripts();
  /// Runs `change` on the kept state under its lock.
  void WithModel(const std::function<void(ControllerModel&)>& change);

  // Published state.
  /// Changes the stream-data sample published each tick.
  void EditStream(const std::function<void(talvor_qbx_msgs::msg::AllBasicStreamData&)>& change);
  /// Changes the real-time state sample published each tick (the mode and the
  /// failure counter are kept by the controller and overwrite it, and so does
  /// the state of an enabled gripper device, sim/sim_gripper.hpp).
  void EditRealtime(const std::function<void(zmt_msgs::msg::RealtimeStates&)>& change);
  /// Safety input 7 cleared (released) or set (engaged).
  void SetEstopReleased(bool released);
  /// Sets the control mode the controller reports, at once (switches that
  /// were accepted but not yet shown are dropped).
  void SetMode(tal::ExtCtrlMode mode);
  /// An accepted mode switch: the reported mode becomes `mode` after the
  /// mode lag, each switch in the order accepted.
  void AcceptModeSwitch(tal::ExtCtrlMode mode);
  /// How long an accepted switch takes to show in the published state, as a
  /// real controller's lags behind its reply (0, the default: from the next
  /// sample on).
  void SetModeLag(std::chrono::milliseconds lag);
  /// The control mode the controller reports.
  tal::ExtCtrlMode Mode() const;
  /// Timeliness failures added to the counter every tick.
  void SetTimelinessGrowth(std::uint64_t per_tick);
  /// Sets the counter of timeliness failures.
  void SetTimelinessFailures(std::uint64_t count);
  /// Samples per second of both state streams.
  void SetRate(double hz);
  /// Stops publishing both state streams.
  void PauseStreams();
  /// Publishes both state streams again.
  void ResumeStreams();
  /// Publishes one event (reliable); whether the writer took it.
  bool PublishEvent(const talvor_qbx_msgs::msg::EventLog& event);
  /// Whether the event writer knows a client's reader. Waits up to `timeout`.
  bool WaitForEventReader(std::chrono::milliseconds timeout) const;
  /// Real-time state samples published so far.
  std::uint64_t PublishedStates() const { return published_states_.load(); }

  // Records.
  /// Every product request so far, in arrival order.
  std::vector<RecordedRequest> Requests() const;
  /// The product requests of one procedure.
  std::vector<RecordedRequest> Requests(std::uint16_t procedure_id) const;
  /// Every data-service request so far.
  std::vector<RecordedDataRequest> DataRequests() const;
  /// Arrival times of every heartbeat so far.
  std::vector<std::chrono::steady_clock::time_point> Heartbeats() const;
  /// Heartbeats per second over the last `window`.
  double HeartbeatRate(std::chrono::milliseconds window = std::chrono::milliseconds(1000)) const;
  /// Every motion-command sample so far.
  std::vector<RecordedMotion> MotionSamples() const;
  /// Forgets every record.
  void ClearRecords();

  /// Whether the controller's endpoints know the client's: request readers
  /// and state writers matched. Waits up to `timeout`.
  bool WaitForClient(std::chrono::milliseconds timeout) const;

 private:
  struct Impl;
  friend struct Impl;
  SimOptions options_;
  std::atomic<std::uint64_t> published_states_{0};
  std::unique_ptr<Impl> impl_;
};

/// Installs the default handlers of the general procedures: enable, faults,
/// version, robot information, mode switch, I/O, brakes, plans, global
/// variables, motion settings, safety and maintenance, and the data service.
void RegisterBasicProcedures(SimController& sim);
/// Installs the default handlers of tools, work coordinates and devices.
void RegisterObjectProcedures(SimController& sim);
/// Installs the default handlers of file lists, uploads and downloads.
void RegisterFileProcedures(SimController& sim);
/// Installs the handlers that keep plan, primitive and global-variable state:
/// plan state in the plan information, one primitive-state block per group
/// that ran a primitive, global variables assigned by name.
void RegisterPlanProcedures(SimController& sim);
/// Installs the handlers of the torque-sensor calibration: a MoveJ reaches
/// its target at once, the calibration primitive is counted, and saving the
/// result is accepted after a calibration ran. Builds on the plan handlers.
void RegisterMaintenanceProcedures(SimController& sim);

}  // namespace talvor::sim
