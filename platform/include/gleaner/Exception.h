// Base class of every error the library raises: the message is all it carries.
#pragma once

#include <exception>
#include <string>

namespace gleaner {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& message() const noexcept { return message_; }

 private:
  std::string message_;
};

}  // namespace gleaner
