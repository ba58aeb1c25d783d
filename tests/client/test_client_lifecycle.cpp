// Start-up and shutdown of the connection object: lite mode, a controller
// that never answers, and a shutdown that leaves no thread behind.

#include <dirent.h>

#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/client/client_test_support.hpp"

namespace talvor::client_test {
namespace {

using std::chrono::milliseconds;

// Threads of this process.
std::size_t ThreadCount() {
  std::size_t n = 0;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (const dirent* entry = readdir(dir)) {
      n += entry->d_name[0] != '.' ? 1 : 0;
    }
    closedir(dir);
  }
  return n;
}

std::vector<std::string> LinesAt(spdlog::level::level_enum level) {
  std::vector<std::string> out;
  for (const auto& line : CapturedLog::Get().Lines()) {
    if (line.first == level) {
      out.push_back(line.second);
    }
  }
  return out;
}

class ClientLifecycle : public ::testing::Test {
 protected:
  void SetUp() override { CapturedLog::Get().Clear(); }
};

TEST_F(ClientLifecycle, LiteModeCreatesStatesAndBothChannelsOnly) {
  const std::string serial = UniqueSerial("Lite-");
  auto sim = MakeSim(serial);
  auto client = std::make_unique<zmt_impl::ZMTClient>(Loopback(), true);
  client->Init(serial, true);
  // No search for the connection: Init returned, though the client never connects.
  EXPECT_EQ(CapturedLog::Get().Count(spdlog::level::info, "[talvor::zmt::Robot] Searching for [" + serial + "] ..."), 0U);
  const std::string suffix = zmt_impl::ZMTClient::TopicSuffix(serial);
  std::vector<std::string> created;
  for (const std::string& line : LinesAt(spdlog::level::debug)) {
    if (line.rfind("[talvor::zmt::Robot] Creating ", 0) == 0) {
      created.push_back(line);
    }
  }
  EXPECT_EQ(created, (std::vector<std::string>{
                         "[talvor::zmt::Robot] Creating subscriber on topic: talvor_zmt/rt_states/" + suffix,
                         "[talvor::zmt::Robot] Creating RPC client on topic: talvor_zmt/RPC/" + suffix,
                         "[talvor::zmt::Robot] Creating RPC client on topic: talvor_qbx/non_stream_rpc/" + suffix,
                     }));
  EXPECT_EQ(client->heartbeat_pub, nullptr);
  EXPECT_EQ(client->motion_commands_pub->publisher, nullptr);
  EXPECT_EQ(client->data_stream->subscriber, nullptr);
  EXPECT_EQ(client->log_event->subscriber, nullptr);
  // Calls work; readers of the holders that were not initialised give zeros.
  std::string version;
  EXPECT_EQ(client->operations_rpc->RequestServerVersion(version).code, OK);
  EXPECT_TRUE(client->data_stream->GetJointGroups().empty());
  // States arrive in lite mode too, yet no monitor turns them into a connection.
  EXPECT_TRUE(WaitUntil([&] { return client->rt_states_sub->sample_counter.load() > 0; }));
  std::this_thread::sleep_for(milliseconds(300));
  EXPECT_FALSE(client->connected.load());
  EXPECT_TRUE(sim->Heartbeats().empty());
  CapturedLog::Get().Clear();
  client.reset();
  EXPECT_EQ(LinesAt(spdlog::level::debug), std::vector<std::string>{});
  EXPECT_EQ(LinesAt(spdlog::level::info), std::vector<std::string>{">>>>> Talvor ZMT exited <<<<<"});
}

TEST_F(ClientLifecycle, NoControllerFailsAfterTwoSecondsAndShutdownJoinsTheMonitors) {
  const std::string serial = UniqueSerial("Absent-");
  auto client = std::make_unique<zmt_impl::ZMTClient>(Loopback(), true);
  CapturedLog::Get().Clear();
  std::string what;
  const auto start = std::chrono::steady_clock::now();
  try {
    client->Init(serial, false);
  } catch (const std::runtime_error& error) {
    what = error.what();
  }
  const double elapsed = SecondsSince(start);
  EXPECT_EQ(what.rfind("[talvor::zmt::Robot] Failed to connect to [" + serial + "]. Please check that: a) Remote", 0), 0U)
      << what;
  EXPECT_GT(elapsed, 2.0);
  EXPECT_LT(elapsed, 3.5);
  EXPECT_EQ(CapturedLog::Get().Count(spdlog::level::info, "[talvor::zmt::Robot] Searching for [" + serial + "] ..."), 1U);
  CapturedLog::Get().Clear();
  client.reset();
  const auto debug = LinesAt(spdlog::level::debug);
  EXPECT_EQ(debug, (std::vector<std::string>{"Connection monitor thread exited", "Timeliness monitor thread exited"}));
}

TEST_F(ClientLifecycle, ShutdownLeavesNoThreadBehind) {
  const std::string serial = UniqueSerial("Down-");
  auto sim = MakeSim(serial);
  // One client made, heard by the controller and dropped first, so that
  // lazily started process-wide threads of the middleware are part of the
  // baseline.
  auto first = MakeClient(serial);
  ASSERT_TRUE(WaitUntil([&] { return !sim->Heartbeats().empty(); }))
      << "the first client's heartbeats never reached the controller";
  first.reset();
  const std::size_t baseline = ThreadCount();
  auto client = MakeClient(serial);
  EXPECT_GT(ThreadCount(), baseline + 2);  // two monitors and the middleware's own
  CapturedLog::Get().Clear();
  client.reset();
  EXPECT_TRUE(WaitUntil([baseline] { return ThreadCount() <= baseline; }, milliseconds(2000)))
      << ThreadCount() << " threads, " << baseline << " before";
  std::vector<std::string> order;
  for (const auto& line : CapturedLog::Get().Lines()) {
    if (line.second.find("exited") != std::string::npos) {
      order.push_back(line.second);
    }
  }
  EXPECT_EQ(order, (std::vector<std::string>{"Connection monitor thread exited", "Timeliness monitor thread exited",
                                             ">>>>> Talvor ZMT exited <<<<<"}));
  // The controller sees the heartbeats stop.
  const std::size_t beats = sim->Heartbeats().size();
  std::this_thread::sleep_for(milliseconds(200));
  EXPECT_EQ(sim->Heartbeats().size(), beats);
}

}  // namespace
}  // namespace talvor::client_test
