// talvorzmt_probe: throws a chosen native exception with a chosen text, so
// the Python tests can see what reaches Python from a native call once
// talvorzmt is loaded (both modules share the binding layer's registry of
// exception translators).

#include <new>
#include <stdexcept>
#include <string>

#include <pybind11/pybind11.h>

namespace {

struct PlainError : std::exception {
  const char* what() const noexcept override { return "plain std::exception"; }
};

void Throw(const std::string& kind, const std::string& text) {
  if (kind == "invalid_argument") throw std::invalid_argument(text);
  if (kind == "domain_error") throw std::domain_error(text);
  if (kind == "length_error") throw std::length_error(text);
  if (kind == "range_error") throw std::range_error(text);
  if (kind == "out_of_range") throw std::out_of_range(text);
  if (kind == "overflow_error") throw std::overflow_error(text);
  if (kind == "bad_alloc") throw std::bad_alloc();
  if (kind == "logic_error") throw std::logic_error(text);
  if (kind == "runtime_error") throw std::runtime_error(text);
  if (kind == "exception") throw PlainError();
  throw 42;  // not a std::exception
}

}  // namespace

PYBIND11_MODULE(talvorzmt_probe, m) {
  m.def("throw_native", &Throw, pybind11::arg("kind"), pybind11::arg("text"));
}
