// The environment as the C library keeps it. The kit's programs never change
// their own environment, so reading it needs no lock.
#include <cstdlib>

#include "platform/posix/posix_system.h"

namespace platform {
namespace {

class PosixEnvironment final : public Environment {
 public:
  std::optional<std::string> variable(const std::string& name) const override {
    const char* value = std::getenv(name.c_str());
    if (!value) return std::nullopt;
    return std::string(value);
  }
};

}  // namespace

Environment& posixEnvironment() {
  static PosixEnvironment instance;
  return instance;
}

}  // namespace platform
