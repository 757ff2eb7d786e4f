// ContentFile: one template, scene or data table of the content, with its JSON data.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace zirh {

struct ContentFile {
  std::string name;
  std::string file;  // where it came from, for error messages
  nlohmann::json data;
};

}  // namespace zirh
