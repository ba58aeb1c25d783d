// Links against the installed talvorzmt and uses a little of its public API.
#include <base/tal_state.hpp>
#include <zmt/constants.hpp>
#include <zmt/data.hpp>
#include <zmt/text_output.hpp>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

// Checks a program built against the installed library. A status made from OK must carry code
// 100000 and category "General". A JPos with only q_m[5] set must print as thirteen three-decimal
// values. A gripper and the IDLE mode name must stream. It returns 1 at the first mismatch, else
// 0.
int main() {
  const TalState s = _MakeTalState(OK);
  if (s.code != 100000 || std::strcmp(s.category->name(), "General") != 0) {
    std::puts("consumer: unexpected status");
    return 1;
  }

  talvor::zmt::JPos home;
  home.q_m[5] = 19.925;
  const std::string text = home.str();
  std::printf("consumer: JPos %s\n", text.c_str());
  if (text != "0.000 0.000 0.000 0.000 0.000 19.925 0.000 0.000 0.000 0.000 0.000 0.000 0.000") {
    std::puts("consumer: unexpected JPos text");
    return 1;
  }
  talvor::zmt::GripperStates gripper;
  gripper.width = 0.05;
  std::cout << "consumer: gripper " << gripper << '\n'
            << "consumer: mode " << talvor::zmt::kModeNames.at(talvor::zmt::Mode::IDLE) << '\n';

  std::puts("consumer: ok");
  return 0;
}
