// Seed corpus of the fuzz targets: the representative samples of each
// top-level message type (those of the message tests), each encoded in XCDR1
// and XCDR2, little- and big-endian. Encodings above kLargestSeed bytes are
// left out; the fuzzer grows its own inputs from the small ones.
//
//   make_seed_corpus <dir>          writes <dir>/<target>/<sample>-<version>-<order>
//   make_seed_corpus --check <dir>  exits 1 unless <dir> holds exactly those files

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/generated/samples.hpp"
#include "tests/generated/wire_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using wire::Bytes;

// Each encoding is tested on its own: 8192 bytes is kept, 8193 is left out, and the other
// encodings of the same sample may still be written.
constexpr std::size_t kLargestSeed = 8192;

/// Seed files by target directory, then by file name.
using Corpus = std::map<std::string, std::map<std::string, Bytes>>;

// Lower-cases alphanumerics and collapses each run of other characters into one '-', with none at
// either end. For example, "Max Force (N)" gives "max-force-n". A name without alphanumerics gives
// an empty stem, leaving the encoding suffix as the whole file name.
std::string FileStem(const std::string& sample_name) {
  std::string stem;
  for (char c : sample_name) {
    if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
      stem += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else if (!stem.empty() && stem.back() != '-') {
      stem += '-';
    }
  }
  while (!stem.empty() && stem.back() == '-') {
    stem.pop_back();
  }
  return stem;
}

template <class T>
void Add(Corpus& corpus, const std::string& target, const std::vector<wire::Named<T>>& samples) {
  using wire::ByteOrder;
  using wire::CdrVersion;
  // Each sample yields up to four files, one for each XCDR version and byte order, named by its
  // stem plus the suffix.
  const struct {
    CdrVersion version;
    ByteOrder order;
    const char* suffix;
  } encodings[] = {{CdrVersion::XCDR1, ByteOrder::LITTLE, "-xcdr1-le"},
                   {CdrVersion::XCDR1, ByteOrder::BIG, "-xcdr1-be"},
                   {CdrVersion::XCDR2, ByteOrder::LITTLE, "-xcdr2-le"},
                   {CdrVersion::XCDR2, ByteOrder::BIG, "-xcdr2-be"}};
  for (const auto& named : samples) {
    for (const auto& encoding : encodings) {
      Bytes bytes = wire::EncodeWithStream(named.sample, encoding.version, encoding.order);
      if (bytes.size() <= kLargestSeed) {
        corpus[target][FileStem(named.name) + encoding.suffix] = std::move(bytes);
      }
    }
  }
}

// Each target names one directory under the corpus root. The maps keep targets and files sorted,
// so Write and Check walk them in name order.
Corpus Seeds() {
  Corpus corpus;
  Add(corpus, "std_msgs_bool", wire::BoolSamples());
  Add(corpus, "zmt_motion_commands", wire::MotionCommandsSamples());
  Add(corpus, "zmt_realtime_states", wire::RealtimeStatesSamples());
  Add(corpus, "zmt_rpc_request", wire::RPCRequestSamples());
  Add(corpus, "zmt_rpc_reply", wire::RPCReplySamples());
  Add(corpus, "qbx_all_basic_stream_data", wire::StreamDataSamples());
  Add(corpus, "qbx_event_log", wire::EventLogSamples());
  Add(corpus, "qbx_rpc_request", wire::DataRequestSamples());
  Add(corpus, "qbx_rpc_reply", wire::DataReplySamples());
  return corpus;
}

// A file that cannot be opened reads as empty bytes, which Check then reports as out of date
// unless the seed is itself empty.
Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Returns false at the first file that fails to write, leaving the files already written. It never
// removes files, so a stale file stays and Check reports it as not generated.
bool Write(const Corpus& corpus, const fs::path& root) {
  for (const auto& [target, files] : corpus) {
    fs::create_directories(root / target);
    for (const auto& [name, bytes] : files) {
      std::ofstream out(root / target / name, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      if (!out) {
        std::fprintf(stderr, "cannot write %s\n", (root / target / name).c_str());
        return false;
      }
    }
  }
  return true;
}

// Looks only at the target directories the corpus names. It reports each seed that is missing or
// differs and each extra file, and goes on after a mismatch so that every difference is printed.
bool Check(const Corpus& corpus, const fs::path& root) {
  bool same = true;
  for (const auto& [target, files] : corpus) {
    std::map<std::string, Bytes> present;
    // A missing target directory counts as empty, so every seed of that target is reported as
    // missing.
    if (fs::is_directory(root / target)) {
      for (const fs::directory_entry& entry : fs::directory_iterator(root / target)) {
        present[entry.path().filename().string()] = ReadFile(entry.path());
      }
    }
    for (const auto& [name, bytes] : files) {
      const auto found = present.find(name);
      if (found == present.end() || found->second != bytes) {
        std::fprintf(stderr, "seed %s/%s is %s\n", target.c_str(), name.c_str(),
                     found == present.end() ? "missing" : "out of date");
        same = false;
      }
    }
    for (const auto& [name, bytes] : present) {
      if (files.count(name) == 0) {
        std::fprintf(stderr, "seed %s/%s is not generated\n", target.c_str(), name.c_str());
        same = false;
      }
    }
  }
  if (!same) {
    std::fprintf(stderr, "regenerate with: make_seed_corpus %s\n", root.c_str());
  }
  return same;
}

}  // namespace

// One argument other than "--check" writes; "--check" and a directory checks. Any other argument
// list, "--check" alone included, prints the usage and returns 2, apart from the 1 of a failed
// write or check.
int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && args[0] != "--check") {
    return Write(Seeds(), args[0]) ? 0 : 1;
  }
  if (args.size() == 2 && args[0] == "--check") {
    return Check(Seeds(), args[1]) ? 0 : 1;
  }
  std::fprintf(stderr, "usage: make_seed_corpus [--check] <corpus directory>\n");
  return 2;
}
