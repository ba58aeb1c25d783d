// The device service against the simulated controller: the list fixed at
// construction, every refusal with its text and nothing sent, status and
// parameters as the controller keeps them, and the requests on the wire.

#include <map>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "client/procedure_id.hpp"
#include "tests/api/service_fixture.hpp"
#include "zmt/device.hpp"

namespace {

using talvor::sim::ControllerModel;
using talvor::sim::SimDevice;
using talvor::test_support::ExpectThrow;
using talvor::test_support::ProceduresOf;
using talvor::test_support::Station;
using talvor::zmt::Device;
using talvor::zmt::DeviceCommandValue;
using talvor::zmt::DeviceParamValue;
namespace id = talvor::zmt_impl;

// One Station is shared by the whole suite, so each test must undo any change it makes to the
// controller's device model.
class DeviceService : public ::testing::Test {
 protected:
  // Runs once before the first test; the model is cut down to Camera (default state) and a
  // disconnected Lamp, whatever devices the sim started with.
  static void SetUpTestSuite() {
    station_ = new Station("Arvel4-7111");
    station_->sim->WithModel([](ControllerModel& m) {
      m.devices.clear();
      m.devices["Camera"] = SimDevice{};
      SimDevice lamp;
      lamp.connected = false;
      m.devices["Lamp"] = lamp;
    });
  }
  static void TearDownTestSuite() { delete station_; }
  // Dropping scripts before each test undoes earlier refusals, and clearing records makes
  // Requests() show only this test's traffic.
  void SetUp() override { station_->Reset(); }

  static Station* station_;
};

Station* DeviceService::station_ = nullptr;

TEST_F(DeviceService, ListIsFetchedOnceAtConstruction) {
  Device device(*station_->robot);
  EXPECT_EQ(device.list(), (std::vector<std::string>{"Camera", "Lamp"}));
  // Construction sends exactly one request, the list fetch.
  EXPECT_EQ(ProceduresOf(station_->sim->Requests()), std::vector<int>{id::GET_DEVICE_LIST});

  // Late is added only after construction, so exist answers from the list fetched earlier while a
  // new Device sees Late; names are matched case-sensitively and the empty name is absent.
  station_->sim->WithModel([](ControllerModel& m) { m.devices["Late"] = SimDevice{}; });
  station_->sim->ClearRecords();
  EXPECT_TRUE(device.exist("Camera"));
  EXPECT_FALSE(device.exist("Late"));
  EXPECT_FALSE(device.exist("camera"));
  EXPECT_FALSE(device.exist(""));
  EXPECT_TRUE(Device(*station_->robot).exist("Late"));
  // Removes Late again so later tests in the shared station see only Camera and Lamp.
  station_->sim->WithModel([](ControllerModel& m) { m.devices.erase("Late"); });
}

// The scripted refusal is dropped by the next test's Reset.
TEST_F(DeviceService, ConstructionFailsWithoutTheList) {
  station_->Refuse(id::GET_DEVICE_LIST);
  ExpectThrow([] { Device device(*station_->robot); }, typeid(std::runtime_error),
              "[talvor::zmt::Device] Failed to initialize device list");
}

// Late exists on the controller but not in this Device's list, so each operation must throw before
// anything goes on the wire.
TEST_F(DeviceService, EveryNamedOperationRefusesAnUnlistedNameBeforeSending) {
  Device device(*station_->robot);
  station_->sim->WithModel([](ControllerModel& m) { m.devices["Late"] = SimDevice{}; });
  station_->sim->ClearRecords();
  const std::pair<std::string, std::function<void()>> cases[] = {
      {"enabled", [&] { device.enabled("Late"); }},
      {"connected", [&] { device.connected("Late"); }},
      {"params", [&] { device.params("Late"); }},
      {"Enable", [&] { device.Enable("Late"); }},
      {"Disable", [&] { device.Disable("Late"); }},
      {"Command", [&] { device.Command("Late", {}); }},
  };
  for (const auto& [method, call] : cases) {
    ExpectThrow(call, typeid(std::invalid_argument),
                "[talvor::zmt::Device::" + method + "] The specified device [Late] does not exist");
  }
  // Records were cleared just before the calls, so any request sent by one of the six would show
  // here.
  EXPECT_TRUE(station_->sim->Requests().empty());
  station_->sim->WithModel([](ControllerModel& m) { m.devices.erase("Late"); });
}

// A default SimDevice starts disabled and connected.
TEST_F(DeviceService, StatusAsTheControllerKeepsIt) {
  Device device(*station_->robot);
  EXPECT_FALSE(device.enabled("Camera"));
  EXPECT_TRUE(device.connected("Camera"));
  EXPECT_FALSE(device.connected("Lamp"));
  device.Enable("Camera");
  EXPECT_TRUE(device.enabled("Camera"));
  device.Disable("Camera");
  EXPECT_FALSE(device.enabled("Camera"));

  const auto enables = station_->sim->Requests(id::SET_DEVICE_ENABLED);
  ASSERT_EQ(enables.size(), 2u);
  // Enable sends int argument 1 and Disable sends 0, each with the device name as its only string
  // argument.
  EXPECT_EQ(enables[0].request.int_args, std::vector<std::int32_t>{1});
  EXPECT_EQ(enables[1].request.int_args, std::vector<std::int32_t>{0});
  for (const auto& r : enables) EXPECT_EQ(r.request.string_args, std::vector<std::string>{"Camera"});
  const auto status = station_->sim->Requests(id::GET_DEVICE_STATUS);
  ASSERT_FALSE(status.empty());
  EXPECT_EQ(status[0].request.string_args, std::vector<std::string>{"Camera"});
}

// The status reads report "No reply from the robot" while the others report "Failed to deliver the
// request"; the method name goes into the prefix.
TEST_F(DeviceService, FailedRequestsNameTheirMethod) {
  Device device(*station_->robot);
  for (const std::uint16_t p : {id::GET_DEVICE_STATUS, id::SET_DEVICE_ENABLED, id::COMMAND_DEVICE,
                                id::GET_DEVICE_PARAM_NAMES}) {
    station_->Refuse(p);
  }
  const std::tuple<std::string, std::function<void()>, std::string> cases[] = {
      {"enabled", [&] { device.enabled("Camera"); }, "No reply from the robot"},
      {"connected", [&] { device.connected("Camera"); }, "No reply from the robot"},
      {"params", [&] { device.params("Camera"); }, "Failed to deliver the request"},
      {"Enable", [&] { device.Enable("Camera"); }, "Failed to deliver the request"},
      {"Disable", [&] { device.Disable("Camera"); }, "Failed to deliver the request"},
      {"Command", [&] { device.Command("Camera", {{"x", 1}}); }, "Failed to deliver the request"},
  };
  for (const auto& [method, call, what] : cases) {
    ExpectThrow(call, typeid(std::runtime_error), "[talvor::zmt::Device::" + method + "] " + what);
  }
}

TEST_F(DeviceService, CommandSendsParallelVectorsWithTypedKeys) {
  Device device(*station_->robot);
  device.Enable("Camera");
  station_->sim->ClearRecords();
  // Keys are given out of order; the request lists them sorted, each tagged with its type, with
  // parallel int and float vectors holding 0 where the other type applies (e.g. "a" true gives int
  // 1, float 0).
  device.Command("Camera", {{"b", 2.5}, {"a", true}, {"c", 7}, {"d", 0.1}, {"e", false}});
  device.Command("Camera", {});
  const auto sent = station_->sim->Requests(id::COMMAND_DEVICE);
  ASSERT_EQ(sent.size(), 2u);
  const auto& r = sent[0].request;
  ASSERT_EQ(r.long_string_args.size(), 1u);
  // The device name travels in long_string_args, leaving string_args for the keys.
  EXPECT_EQ(std::string(r.long_string_args[0].c_str()), "Camera");
  EXPECT_EQ(r.string_args, (std::vector<std::string>{"a<bool>", "b<double>", "c<int>", "d<double>", "e<bool>"}));
  EXPECT_EQ(r.int_args, (std::vector<std::int32_t>{1, 0, 7, 0, 0}));
  // Doubles are narrowed to float on the wire, so 0.1 is compared as 0.1F.
  EXPECT_EQ(r.float_args, (std::vector<float>{0.0F, 2.5F, 0.0F, 0.1F, 0.0F}));
  const auto& empty = sent[1].request;
  ASSERT_EQ(empty.long_string_args.size(), 1u);
  EXPECT_TRUE(empty.int_args.empty() && empty.float_args.empty() && empty.string_args.empty());
  // Leaves Camera disabled again for the tests that follow in the shared station.
  device.Disable("Camera");
}

struct ParamsCase {
  std::string what;
  std::function<void(SimDevice&)> keep;  // the parameters the controller keeps
  // Given as the count to Script, which here refuses only that many GET_DEVICE_PARAM replies.
  int refuse_first;                      // parameter replies refused first (0 or 1)
  std::map<std::string, DeviceParamValue> expected;
  bool fails;
};

// One int value gives int, one float gives double, several floats give vector<double>, and texts
// give string or vector<string>; a refused parameter is left out, while several ints make params
// fail.
TEST_F(DeviceService, ParametersTakeTheTypeOfTheReply) {
  const ParamsCase cases[] = {
      {"none", [](SimDevice&) {}, 0, {}, false},
      {"one int", [](SimDevice& d) { d.int_params["count"] = {3}; }, 0, {{"count", 3}}, false},
      {"one float", [](SimDevice& d) { d.float_params["speed"] = {0.5F}; }, 0, {{"speed", 0.5}}, false},
      {"floats", [](SimDevice& d) { d.float_params["range"] = {1.0F, 2.0F, 3.0F}; }, 0,
       {{"range", std::vector<double>{1.0, 2.0, 3.0}}}, false},
      {"one text", [](SimDevice& d) { d.string_params["model"] = {"X1"}; }, 0, {{"model", std::string("X1")}},
       false},
      {"texts", [](SimDevice& d) { d.string_params["modes"] = {"a", "b"}; }, 0,
       {{"modes", std::vector<std::string>{"a", "b"}}}, false},
      {"refused skipped",
       [](SimDevice& d) {
         d.int_params["count"] = {3};
         d.float_params["speed"] = {0.5F};
       },
       1, {{"speed", 0.5}}, false},
      {"several ints", [](SimDevice& d) { d.int_params["pair"] = {1, 2}; }, 0, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Drops the refusal scripted by the previous case so it cannot carry over.
    station_->sim->ClearScripts();
    station_->sim->WithModel([&](ControllerModel& m) {
      SimDevice d;
      c.keep(d);
      // Camera is replaced by a fresh device each case, so parameters never accumulate across
      // cases.
      m.devices["Camera"] = d;
    });
    if (c.refuse_first > 0) {
      talvor::sim::ProductAction refuse;
      refuse.success = false;
      station_->sim->Script(id::GET_DEVICE_PARAM, refuse, c.refuse_first);
    }
    // Built after the model change, so each case uses a Device made against that case's model.
    Device device(*station_->robot);
    if (c.fails) {
      ExpectThrow([&] { device.params("Camera"); }, typeid(std::runtime_error),
                  "[talvor::zmt::Device::params] Failed to deliver the request");
    } else {
      EXPECT_EQ(device.params("Camera"), c.expected);
    }
  }
  // Puts Camera back to a default device for later tests in the suite.
  station_->sim->WithModel([](ControllerModel& m) { m.devices["Camera"] = SimDevice{}; });
}

}  // namespace
