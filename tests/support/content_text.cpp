// Content from JSON text.
#include "tests/support/content_text.h"

#include <nlohmann/json.hpp>

#include "platform/scene/content.h"

namespace zirh::test {

// Parses a test's JSON text and hands the result to the content under the given name; bad text
// throws before anything is added.
void AddTemplateText(Content& content, const std::string& name, const std::string& json) {
  content.AddTemplate(name, nlohmann::json::parse(json));
}

void AddSceneText(Content& content, const std::string& name, const std::string& json) {
  content.AddScene(name, nlohmann::json::parse(json));
}

}  // namespace zirh::test
