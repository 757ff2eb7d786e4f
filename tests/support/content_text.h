// Templates, scenes and data tables that a test writes as JSON text, parsed in one place so that
// the tests themselves do not compile the JSON library.
#pragma once

#include <string>

namespace zirh {
class Content;
}

namespace zirh::test {

// Each throws the parser's error when the text is not valid JSON.
void AddTemplateText(Content& content, const std::string& name, const std::string& json);
void AddSceneText(Content& content, const std::string& name, const std::string& json);

}  // namespace zirh::test
