// DataError: a problem in a content file, with the file, the object and the field it concerns.
#pragma once

#include <stdexcept>
#include <string>

namespace zirh {

class DataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace zirh
