// Linked into every program that deletes DDS participants. Fast DDS 2.9
// deletes its built-in RTPS readers through a base class whose size differs
// from the allocated one (RTPSReader::~RTPSReader, reported by
// AddressSanitizer as new-delete-type-mismatch); the fault lies in the
// middleware, not here, so that one check is off for these programs. Every
// other check stays on, and ASAN_OPTIONS from the environment still applies.

extern "C" const char* __asan_default_options();

extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "new_delete_type_mismatch=0";
}
