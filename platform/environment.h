// The environment variables the process was started with.
#pragma once

#include <optional>
#include <string>

namespace platform {

class Environment {
 public:
  virtual ~Environment() = default;
  // The value of the variable, or nothing when it is not set at all (a
  // variable set to the empty string is set).
  virtual std::optional<std::string> variable(const std::string& name) const = 0;
};

}  // namespace platform
