// Links against the installed talvorzmt and uses a little of its public API.
#include <base/tal_state.hpp>

#include <cstdio>
#include <cstring>

int main() {
  const TalState s = _MakeTalState(OK);
  if (s.code != 100000 || std::strcmp(s.category->name(), "General") != 0) {
    std::puts("consumer: unexpected status");
    return 1;
  }
  std::puts("consumer: ok");
  return 0;
}
