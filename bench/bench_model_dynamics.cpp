// The model's Jacobian, mass matrix, Coriolis matrix and torques, and
// gravity torques on the seven-joint arm, against Orocos KDL's solvers for
// the same chain. Each "ours" case sets the state (Update) and then queries,
// as KDL's solvers start from the joint values too; the "query only" cases
// show the query after one Update. KDL has no Coriolis matrix: C is set
// beside KDL's Coriolis torques, as is c. Prints ours/KDL time ratios at the
// end and counts the heap allocations per iteration (a query allocates its
// result only; Update nothing).
//
//   build/bench/bench_model_dynamics --benchmark_min_time=0.2 --benchmark_repetitions=3

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <kdl/chaindynparam.hpp>
#include <kdl/chainjnttojacsolver.hpp>

#include "model/model_core.hpp"
#include "bench/ratio_reporter.hpp"
#include "tests/model/arm_support.hpp"
#include "tests/model/kdl_chain.hpp"
#include "tests/support/malloc_counter.hpp"

namespace {

constexpr const char* kOurs = "ours";  // the name suffix RatioReporter reads
constexpr const char* kKdl = "kdl";

struct Arm {
  Arm() {
    talvor::zmt_impl::ModelSource source;
    source.urdf = model_test::Arm7Urdf();
    source.dof = 7;
    source.tool_name = "Flange";
    source.gravity_vector = Eigen::Vector3d(0, 0, -9.81);
    model.Load(source);
    model_test::States states(1);
    q_eigen = states.Positions(7);
    dq_eigen = states.Velocities(7);
    q = model_test::ToStd(q_eigen);
    dq = model_test::ToStd(dq_eigen);
    kq.data = q_eigen;
    kdq.data = dq_eigen;
    model.Update(q, dq);
  }
  talvor::zmt_impl::ModelCore model;
  model_test::KdlArm kdl = model_test::KdlChainFromUrdf(model_test::Arm7Urdf(), "flange");
  Eigen::VectorXd q_eigen, dq_eigen;
  std::vector<double> q, dq;
  KDL::JntArray kq{7}, kdq{7};
};

Arm& TheArm() {
  static Arm arm;
  return arm;
}

void Run(benchmark::State& state, const std::function<void()>& step) {
  std::size_t allocations = 0;
  {
    testing_support::MallocCounter counter;
    for (auto _ : state) {
      step();
      benchmark::ClobberMemory();
    }
    allocations = counter.calls();
  }
  const auto iterations = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["allocations"] = static_cast<double>(allocations) / iterations;
}

void Register(const std::string& name, const char* side, std::function<void()> step) {
  benchmark::RegisterBenchmark((name + "/" + side).c_str(), [step](benchmark::State& s) { Run(s, step); });
}

void RegisterAll() {
  Arm& a = TheArm();
  static KDL::ChainJntToJacSolver jac_solver(a.kdl.chain);
  static KDL::ChainDynParam dyn(a.kdl.chain, KDL::Vector(0, 0, -9.81));
  static KDL::Jacobian jac(7);
  static KDL::JntSpaceInertiaMatrix mass(7);
  static KDL::JntArray torques(7);

  Register("J", kOurs, [&a] {
    a.model.Update(a.q, a.dq);
    benchmark::DoNotOptimize(a.model.J("flange"));
  });
  Register("J", kKdl, [&a] { benchmark::DoNotOptimize(jac_solver.JntToJac(a.kq, jac)); });
  Register("M", kOurs, [&a] {
    a.model.Update(a.q, a.dq);
    benchmark::DoNotOptimize(a.model.M());
  });
  Register("M", kKdl, [&a] { benchmark::DoNotOptimize(dyn.JntToMass(a.kq, mass)); });
  Register("C (matrix) vs KDL Coriolis torques", kOurs, [&a] {
    a.model.Update(a.q, a.dq);
    benchmark::DoNotOptimize(a.model.C());
  });
  Register("C (matrix) vs KDL Coriolis torques", kKdl,
           [&a] { benchmark::DoNotOptimize(dyn.JntToCoriolis(a.kq, a.kdq, torques)); });
  Register("c (torques)", kOurs, [&a] {
    a.model.Update(a.q, a.dq);
    benchmark::DoNotOptimize(a.model.c());
  });
  Register("c (torques)", kKdl, [&a] { benchmark::DoNotOptimize(dyn.JntToCoriolis(a.kq, a.kdq, torques)); });
  Register("g", kOurs, [&a] {
    a.model.Update(a.q, a.dq);
    benchmark::DoNotOptimize(a.model.g());
  });
  Register("g", kKdl, [&a] { benchmark::DoNotOptimize(dyn.JntToGravity(a.kq, torques)); });

  Register("query only/Update", kOurs, [&a] { a.model.Update(a.q, a.dq); });
  Register("query only/J", kOurs, [&a] { benchmark::DoNotOptimize(a.model.J("flange")); });
  Register("query only/M", kOurs, [&a] { benchmark::DoNotOptimize(a.model.M()); });
  Register("query only/C", kOurs, [&a] { benchmark::DoNotOptimize(a.model.C()); });
  Register("query only/c", kOurs, [&a] { benchmark::DoNotOptimize(a.model.c()); });
  Register("query only/g", kOurs, [&a] { benchmark::DoNotOptimize(a.model.g()); });
}

}  // namespace

int main(int argc, char** argv) {
  RegisterAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  talvor::bench::RatioReporter reporter(kKdl, "ours / KDL time, Update included (below 1.0: ours is faster)");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
