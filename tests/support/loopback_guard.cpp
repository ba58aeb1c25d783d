/*
 * Lists the visible network interfaces with if_nameindex and treats every name other than "lo" as
 * a reason to refuse. LoopbackRefusal turns that list into a message, and LoopbackOnlyOrExplain
 * prints it for a program's main.
 */
#include "tests/support/loopback_guard.hpp"

#include <cstdio>

#include <net/if.h>

namespace talvor {
namespace test_support {

std::string NonLoopbackInterfaces() {
  std::string names;
  struct if_nameindex* list = if_nameindex();
  if (list == nullptr) {
    return "(the interfaces could not be listed)";
  }
  // The array ends at an entry whose index is 0.
  for (const struct if_nameindex* entry = list; entry->if_index != 0; ++entry) {
    if (std::string(entry->if_name) != "lo") {
      names += (names.empty() ? "" : ",") + std::string(entry->if_name);
    }
  }
  if_freenameindex(list);
  return names;
}

std::string LoopbackRefusal() {
  const std::string others = NonLoopbackInterfaces();
  if (others.empty()) {
    return {};
  }
  return "Refusing to open DDS participants: network interfaces other than lo are visible (" + others +
         "). Run this program through scripts/loopback-run.";
}

bool LoopbackOnlyOrExplain() {
  const std::string refusal = LoopbackRefusal();
  if (refusal.empty()) {
    return true;
  }
  std::fprintf(stderr, "%s\n", refusal.c_str());
  return false;
}

}  // namespace test_support
}  // namespace talvor
