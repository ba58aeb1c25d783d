// Preloaded into a test interpreter: Py_GetVersion returns the text of
// TALVORZMT_FAKE_PY_VERSION when that is set, so the tests can show the
// module's import-time version check any version text.

#include <dlfcn.h>

#include <cstdlib>

extern "C" const char* Py_GetVersion() {
  if (const char* fake = std::getenv("TALVORZMT_FAKE_PY_VERSION")) return fake;
  using Fn = const char* (*)();
  static const auto real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "Py_GetVersion"));
  return real != nullptr ? real() : "";
}
