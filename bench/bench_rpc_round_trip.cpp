// Round trip of a product RPCRequest / RPCReply through the library's
// remote-call client, against a bare Fast DDS ping-pong of the same types and
// QoS written here directly. Both talk over UDP on loopback to one echoing
// peer process (zmt_sim --script), with a small request and with 100 kB of
// raw bytes (echoed back). Each case runs 8 times, ours and bare randomly
// interleaved (round trips drift with the machine's load); the ratio of the
// medians is printed at the end (goal: at most 1.3).
//
//   scripts/loopback-run build/bench/bench_rpc_round_trip

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <fastdds/dds/domain/DomainParticipant.hpp>
#include <fastdds/dds/domain/DomainParticipantFactory.hpp>
#include <fastdds/dds/publisher/DataWriter.hpp>
#include <fastdds/dds/publisher/Publisher.hpp>
#include <fastdds/dds/subscriber/DataReader.hpp>
#include <fastdds/dds/subscriber/DataReaderListener.hpp>
#include <fastdds/dds/subscriber/SampleInfo.hpp>
#include <fastdds/dds/subscriber/Subscriber.hpp>
#include <fastdds/dds/topic/Topic.hpp>
#include <fastdds/rtps/transport/UDPv4TransportDescriptor.h>

#include "generated/zmt_msgs/msg/RPCReply.hpp"
#include "generated/zmt_msgs/msg/RPCRequest.hpp"
#include "middleware/default_node.hpp"
#include "middleware/fastdds_rpc_client.hpp"
#include "tests/support/dds_peer_process.hpp"
#include "tests/support/dds_wait.hpp"
#include "tests/support/loopback_guard.hpp"

namespace {

namespace fdds = eprosima::fastdds::dds;
using Request = zmt_msgs::msg::RPCRequest;
using Reply = zmt_msgs::msg::RPCReply;

// Name suffixes of each case's pair of benchmarks; RatioReporter finds "/ours" in a run name and
// swaps in "/bare" to find its reference.
constexpr const char* kOurs = "ours";
constexpr const char* kBare = "bare";
// Both clients wait up to 2 s per round trip; a time-out makes the benchmark stop with "no reply".
constexpr double kTimeoutSec = 2.0;

// Each client has its own topic, served separately by the peer (see Setup).
const std::string kOursTopic = "talvor_zmt/RPC/bench_ours";
const std::string kBareTopic = "talvor_zmt/RPC/bench_bare";

// The peer echoes the raw bytes, so the benchmarks check the reply's raw_bytes_container size
// against raw_bytes: 0 for the small case, 100000 for the 100 kB case.
Request MakeRequest(std::size_t raw_bytes) {
  Request request;
  request.procedure_id = 7;
  request.int_args = {1, 2};
  request.string_args = {"bench"};
  request.raw_bytes_arg.assign(raw_bytes, 0x5A);
  return request;
}

// The reliable profile of depth 10, written out.
template <class Qos>
void ReliableDepth10(Qos& qos) {
  qos.durability().kind = fdds::VOLATILE_DURABILITY_QOS;
  qos.reliability().kind = fdds::RELIABLE_RELIABILITY_QOS;
  qos.history().kind = fdds::KEEP_LAST_HISTORY_QOS;
  qos.history().depth = 10;
  qos.resource_limits().max_samples = 100;
  qos.resource_limits().max_samples_per_instance = 10;
  qos.resource_limits().allocated_samples = 10;
  qos.resource_limits().extra_samples = 1;
  qos.endpoint().history_memory_policy = eprosima::fastrtps::rtps::PREALLOCATED_WITH_REALLOC_MEMORY_MODE;
  // Data sharing is turned off here, for both the writer and the reader.
  qos.data_sharing().off();
}

// A request writer and a reply reader with bare Fast DDS: write, wait for the
// listener's signal, take the reply.
class BarePingPong : public fdds::DataReaderListener {
 public:
  BarePingPong() {
    fdds::DomainParticipantQos qos;
    qos.name("bench_bare");
    qos.transport().use_builtin_transports = false;
    auto udp = std::make_shared<eprosima::fastdds::rtps::UDPv4TransportDescriptor>();
    udp->interfaceWhiteList = {"127.0.0.1"};
    qos.transport().user_transports.push_back(udp);
    participant_ = fdds::DomainParticipantFactory::get_instance()->create_participant(10, qos);
    fdds::TypeSupport request_type(new zmt_msgs::msg::RPCRequestPubSubType());
    fdds::TypeSupport reply_type(new zmt_msgs::msg::RPCReplyPubSubType());
    request_type.register_type(participant_);
    reply_type.register_type(participant_);
    // The full names are "rt/talvor_zmt/RPC/bench_bare_request" and
    // "rt/talvor_zmt/RPC/bench_bare_reply".
    request_topic_ = participant_->create_topic("rt/" + kBareTopic + "_request", request_type.get_type_name(),
                                                fdds::TOPIC_QOS_DEFAULT);
    reply_topic_ =
        participant_->create_topic("rt/" + kBareTopic + "_reply", reply_type.get_type_name(), fdds::TOPIC_QOS_DEFAULT);
    publisher_ = participant_->create_publisher(fdds::PUBLISHER_QOS_DEFAULT);
    fdds::DataWriterQos writer_qos = publisher_->get_default_datawriter_qos();
    ReliableDepth10(writer_qos);
    // write() may return before the sample is sent; the sending then happens on the middleware's
    // own thread, and the measured wall time includes it.
    writer_qos.publish_mode().kind = fdds::ASYNCHRONOUS_PUBLISH_MODE;
    writer_ = publisher_->create_datawriter(request_topic_, writer_qos);
    subscriber_ = participant_->create_subscriber(fdds::SUBSCRIBER_QOS_DEFAULT);
    fdds::DataReaderQos reader_qos = subscriber_->get_default_datareader_qos();
    ReliableDepth10(reader_qos);
    // The reader gets this object as its listener, so on_data_available runs on a middleware
    // thread and hands each reply to Call through mutex_, done_, arrived_ and received_.
    reader_ = subscriber_->create_datareader(reply_topic_, reader_qos, this);
    if (writer_ == nullptr || reader_ == nullptr) {
      throw std::runtime_error("bare endpoints not created");
    }
  }
  // Endpoints go before their publisher and subscriber, and those and the topics go before the
  // participant that owns them.
  ~BarePingPong() override {
    subscriber_->delete_datareader(reader_);
    publisher_->delete_datawriter(writer_);
    participant_->delete_subscriber(subscriber_);
    participant_->delete_publisher(publisher_);
    participant_->delete_topic(request_topic_);
    participant_->delete_topic(reply_topic_);
    fdds::DomainParticipantFactory::get_instance()->delete_participant(participant_);
  }

  // Setup uses the writer to wait until the peer has matched it.
  fdds::DataWriter& writer() { return *writer_; }

  // Any valid sample on the reply topic completes the call: there is no filter tying a reply to
  // its request. Returns false when the write is refused or no reply comes within kTimeoutSec.
  bool Call(Request& request, Reply& reply) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Cleared under the lock and before the write, so only a reply taken after this point can end
    // the wait.
    arrived_ = false;
    // The lock is released during the write so the listener is not blocked if the reply arrives at
    // once.
    lock.unlock();
    if (!writer_->write(&request)) {
      return false;
    }
    lock.lock();
    // The predicate covers both a reply that arrived before wait_for started and spurious
    // wake-ups.
    if (!done_.wait_for(lock, std::chrono::duration<double>(kTimeoutSec), [this] { return arrived_; })) {
      return false;
    }
    // The lock is still held here, so the listener cannot overwrite received_ during the move.
    reply = std::move(received_);
    return true;
  }

  // Takes one sample into received_; only a sample carrying data sets arrived_ and wakes Call.
  void on_data_available(fdds::DataReader* reader) override {
    fdds::SampleInfo info;
    std::lock_guard<std::mutex> lock(mutex_);
    if (reader->take_next_sample(&received_, &info) == eprosima::fastrtps::types::ReturnCode_t::RETCODE_OK &&
        info.valid_data) {
      arrived_ = true;
      done_.notify_one();
    }
  }

 private:
  fdds::DomainParticipant* participant_ = nullptr;
  fdds::Topic* request_topic_ = nullptr;
  fdds::Topic* reply_topic_ = nullptr;
  fdds::Publisher* publisher_ = nullptr;
  fdds::Subscriber* subscriber_ = nullptr;
  fdds::DataWriter* writer_ = nullptr;
  fdds::DataReader* reader_ = nullptr;
  // Guards arrived_ and received_, which Call and the listener thread share.
  std::mutex mutex_;
  std::condition_variable done_;
  bool arrived_ = false;
  Reply received_;
};

using OurClient = talvor::middleware::FastDDSRpcClient<zmt_msgs::msg::RPCRequestPubSubType,
                                                       zmt_msgs::msg::RPCReplyPubSubType>;

// The echoing peer and both clients, set up once for every benchmark.
struct Setup {
  // Construction throws if the peer matches neither request writer; main does not catch this, so
  // no benchmark runs.
  Setup() {
    peer = std::make_unique<talvor::test_support::DdsPeerProcess>(TALVORZMT_DDS_PEER);
    peer->Command("serve " + kOursTopic + " reply");
    peer->Command("serve " + kBareTopic + " reply");
    node = std::make_unique<talvor::middleware::DefaultNode>("bench_ours", 0, 10, std::vector<std::string>{"127.0.0.1"});
    ours = std::make_unique<OurClient>(node->participant, kOursTopic);
    bare = std::make_unique<BarePingPong>();
    peer->Command("matched " + kOursTopic + "_reply 1 10000");
    peer->Command("matched " + kBareTopic + "_reply 1 10000");
    if (!talvor::test_support::WriterMatched(bare->writer()) ||
        !talvor::test_support::WriterMatched(*ours->request_pub->writer)) {
      throw std::runtime_error("the peer did not match");
    }
  }
  // Members are destroyed in reverse order: bare, then ours, then node, then the peer process.
  std::unique_ptr<talvor::test_support::DdsPeerProcess> peer;
  std::unique_ptr<talvor::middleware::DefaultNode> node;
  std::unique_ptr<OurClient> ours;
  std::unique_ptr<BarePingPong> bare;
};

// Created after the flags are parsed and released after Shutdown; Shared is valid only in that
// window, which is when the benchmarks run.
std::unique_ptr<Setup> g_setup;  // made and released by main

Setup& Shared() { return *g_setup; }

// The request is built once, outside the timed loop; a missing reply or one of the wrong size
// stops the run with an error, and RatioReporter leaves such runs out.
void RoundTripOurs(benchmark::State& state, std::size_t raw_bytes) {
  OurClient& client = *Shared().ours;
  const Request request = MakeRequest(raw_bytes);
  Reply reply;
  for (auto _ : state) {
    if (!client.Call(request, reply, kTimeoutSec) || reply.raw_bytes_container.size() != raw_bytes) {
      state.SkipWithError("no reply");
      break;
    }
  }
}

// The request is not const because BarePingPong::Call takes it by non-const reference.
void RoundTripBare(benchmark::State& state, std::size_t raw_bytes) {
  BarePingPong& client = *Shared().bare;
  Request request = MakeRequest(raw_bytes);
  Reply reply;
  for (auto _ : state) {
    if (!client.Call(request, reply) || reply.raw_bytes_container.size() != raw_bytes) {
      state.SkipWithError("no reply");
      break;
    }
  }
}

// Registers "<name>/ours" and "<name>/bare", each with real time in microseconds, at least 0.5 s
// per repetition, 8 repetitions and only the aggregates reported. The lambdas capture raw_bytes by
// value because they outlive this call.
void RegisterCase(const std::string& name, std::size_t raw_bytes) {
  const auto configure = [](benchmark::internal::Benchmark* benchmark) {
    benchmark->UseRealTime()->Unit(benchmark::kMicrosecond)->MinTime(0.5)->Repetitions(8)->ReportAggregatesOnly(true);
  };
  configure(benchmark::RegisterBenchmark((name + "/" + kOurs).c_str(),
                                         [raw_bytes](benchmark::State& state) { RoundTripOurs(state, raw_bytes); }));
  configure(benchmark::RegisterBenchmark((name + "/" + kBare).c_str(),
                                         [raw_bytes](benchmark::State& state) { RoundTripBare(state, raw_bytes); }));
}

// Console output plus, at the end, the ratio of each case's times: the
// medians when repetitions are aggregated, else the fastest runs. The wall
// time carries the scheduling of the middleware's threads and swings from run
// to run; the CPU time of the calling thread shows what the layer itself adds.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // A median aggregate is stored under its run name. An iteration run keeps, per name, the times
  // of the run with the lowest wall time. Runs with errors are skipped.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) {
        continue;
      }
      const std::string name = run.run_name.str();
      const Times times{run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        median_[name] = times;
      } else if (run.run_type == Run::RT_Iteration) {
        auto [entry, inserted] = fastest_.try_emplace(name, times);
        if (!inserted && times.wall < entry->second.wall) entry->second = times;
      }
    }
    // Forwards the runs so the console output is the same as the plain reporter's.
    ConsoleReporter::ReportRuns(runs);
  }

  // Uses the medians whenever any median was recorded, else the fastest runs. A name such as
  // "X/ours/real_time" pairs with "X/bare/real_time" and prints as case "X". For example, 120 us
  // against 100 us prints wall 1.200. A pair is printed only when both of the reference's times
  // are positive, which avoids a division by zero.
  void Finalize() override {
    ConsoleReporter::Finalize();
    const bool medians = !median_.empty();
    const auto& times = medians ? median_ : fastest_;
    std::printf("\nours / bare round-trip time, %s (goal: at most 1.3 wall)\n", medians ? "medians" : "fastest runs");
    const std::string ours = std::string("/") + kOurs;
    for (const auto& [name, time] : times) {
      const auto at = name.find(ours);
      if (at == std::string::npos) {
        continue;
      }
      std::string bare = name;
      bare.replace(at, ours.size(), std::string("/") + kBare);
      const auto reference = times.find(bare);
      if (reference != times.end() && reference->second.wall > 0 && reference->second.cpu > 0) {
        std::printf("  %-40s wall %.3f   cpu %.3f\n", name.substr(0, at).c_str(), time.wall / reference->second.wall,
                    time.cpu / reference->second.cpu);
      }
    }
  }

 private:
  // Adjusted times in the benchmark's unit, microseconds for these cases.
  struct Times {
    double wall;
    double cpu;
  };
  // The ordered maps are keyed by full run name, so the table is sorted by name.
  std::map<std::string, Times> fastest_;
  std::map<std::string, Times> median_;
};

}  // namespace

// Returns 2 when the loopback guard refuses and 1 for flags the library does not recognise;
// otherwise 0 after the run.
int main(int argc, char** argv) {
  if (!talvor::test_support::LoopbackOnlyOrExplain()) {
    return 2;
  }
  RegisterCase("RPC round trip, small request", 0);
  RegisterCase("RPC round trip, 100 kB raw bytes", 100000);
  // Interleaving by default; a flag given on the command line comes later and wins.
  std::vector<char*> arguments(argv, argv + argc);
  // The string lives until main ends because arguments holds a pointer to its data through
  // Initialize.
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  // Inserted right after the program name, so a user's own interleaving flag comes later on the
  // line and takes effect.
  arguments.insert(arguments.begin() + 1, interleave.data());
  int count = static_cast<int>(arguments.size());
  benchmark::Initialize(&count, arguments.data());
  if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) {
    return 1;
  }
  // Built only after the flags are accepted, so a bad flag never starts the peer process.
  g_setup = std::make_unique<Setup>();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // Tears down the clients, the node and the peer explicitly, before main returns.
  g_setup.reset();
  return 0;
}
