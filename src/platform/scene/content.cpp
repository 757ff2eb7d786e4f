// Reading the content folder.
#include "platform/scene/content.h"

#include <fstream>
#include <sstream>

#include "platform/scene/content_file.h"
#include "platform/scene/scene_builder.h"
#include "platform/scene/world.h"

namespace zirh {

namespace {
// Loads a folder of JSON files into three name-keyed maps and a table of 32 layer names, then
// answers lookups from them. Load gathers the data errors of all files and throws them as one, so
// a caller gets either complete content or a full list of problems. Parsing checks only the JSON
// syntax; whether templates and scenes can be built shows up in Validate, which runs each through
// a SceneBuilder in a scratch world.
const std::vector<std::string> kDefaultLayers = {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI"};

// Both an unopened file and a syntax error become a DataError starting with the path, the one type
// that ReadFolder and Load catch to go on with the next file.
nlohmann::json ReadJson(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) throw DataError(file.string() + ": cannot be read");
  try {
    return nlohmann::json::parse(in, nullptr, true, /*ignore_comments=*/true);
  } catch (const nlohmann::json::parse_error& e) {
    throw DataError(file.string() + ": not valid JSON: " + e.what());
  }
}

void ReadFolder(const std::filesystem::path& folder, std::vector<std::string>& errors,
                const std::function<void(std::string, nlohmann::json, std::string)>& add) {
  // A missing subfolder counts as empty, so content without scenes or data still loads.
  if (!std::filesystem::is_directory(folder)) return;
  std::vector<std::filesystem::path> files;
  for (auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
  // Directory iteration has no fixed order; sorting makes the order of loading and of error
  // messages repeatable.
  std::sort(files.begin(), files.end());
  for (auto& f : files) {
    try {
      // The stem becomes the lookup name: templates/Barrel.json is found as "Barrel".
      add(f.stem().string(), ReadJson(f), f.string());
    } catch (const DataError& e) {
      errors.push_back(e.what());
    }
  }
}
}  // namespace

// The blank fourth default keeps number 3 unnamed, so "Water" is 4 and "UI" is 5.
Content::Content() { SetLayers(kDefaultLayers); }

std::shared_ptr<Content> Content::Load(const std::filesystem::path& dir) {
  if (!std::filesystem::is_directory(dir))
    throw DataError(dir.string() + ": no content folder there (set --content or ZIRH_CONTENT)");
  auto content = std::make_shared<Content>();
  content->dir_ = dir;
  std::vector<std::string> errors;
  ReadFolder(dir / "templates", errors, [&](auto n, auto d, auto f) { content->AddTemplate(n, d, f); });
  ReadFolder(dir / "scenes", errors, [&](auto n, auto d, auto f) { content->AddScene(n, d, f); });
  ReadFolder(dir / "data", errors, [&](auto n, auto d, auto f) { content->AddData(n, d, f); });
  auto layers = dir / "layers.json";
  if (std::filesystem::exists(layers)) {
    try {
      auto j = ReadJson(layers);
      if (!j.is_array() || j.size() > 32) throw DataError(layers.string() + ": expected a list of at most 32 layer names");
      std::vector<std::string> names;
      for (auto& n : j) {
        if (!n.is_string()) throw DataError(layers.string() + ": layer names must be text");
        names.push_back(n.get<std::string>());
      }
      // Replaces the default names entirely: a list of two names leaves layers 2 to 31 unnamed.
      content->SetLayers(names);
    } catch (const DataError& e) {
      errors.push_back(e.what());
    }
  }
  if (!errors.empty()) {
    std::string all;
    for (auto& e : errors) all += (all.empty() ? "" : "\n") + e;
    throw DataError(all);
  }
  return content;
}

// The first DataError ends a file's build, so each file adds at most one text per run.
std::vector<std::string> Content::Validate(const std::shared_ptr<const Content>& content) {
  std::vector<std::string> errors;
  World scratch(content, 1, "validate");
  scratch.log().echo = false;
  auto check = [&](const ContentFile& file, auto build) {
    SceneBuilder builder(scratch);
    try {
      build(builder, file);
      // References can only be resolved once the whole object tree has been built.
      builder.ResolveReferences();
    } catch (const DataError& e) {
      // A fault inside a template or base this file uses is reported once, where it is written:
      // that file is checked on its own too.
      const ContentFile* at = builder.faultyFile();
      if (!at || at == &file) errors.push_back(e.what());
    }
    // Reached after success and after a DataError alike, before the next file gets a new builder
    // on the same scratch world.
    builder.Abandon();
  };
  for (auto& [name, file] : content->templates_)
    check(*file, [](SceneBuilder& b, const ContentFile& f) { b.BuildTemplate(f, nullptr); });
  for (auto& [name, file] : content->scenes_)
    check(*file, [](SceneBuilder& b, const ContentFile& f) { b.BuildScene(f); });
  return errors;
}

void Content::AddTemplate(std::string name, nlohmann::json data, std::string file) {
  if (file.empty()) file = "template " + name;
  // The name is copied because it is also the key. Adding an existing name swaps in a new
  // ContentFile, so a pointer from FindTemplate lasts only while some Content still holds the old
  // one.
  templates_[name] = std::make_shared<const ContentFile>(ContentFile{name, std::move(file), std::move(data)});
}
void Content::AddScene(std::string name, nlohmann::json data, std::string file) {
  if (file.empty()) file = "scene " + name;
  scenes_[name] = std::make_shared<const ContentFile>(ContentFile{name, std::move(file), std::move(data)});
}
void Content::AddData(std::string name, nlohmann::json data, std::string file) {
  if (file.empty()) file = "data " + name;
  data_[name] = std::make_shared<const ContentFile>(ContentFile{name, std::move(file), std::move(data)});
}

void Content::SetLayers(const std::vector<std::string>& names) {
  // Writes all 32 slots: missing names become empty, and names past the 32nd are ignored.
  for (size_t i = 0; i < layers_.size(); ++i) layers_[i] = i < names.size() ? names[i] : std::string{};
}

const ContentFile* Content::FindTemplate(std::string_view name) const {
  auto it = templates_.find(name);
  return it == templates_.end() ? nullptr : it->second.get();
}
const ContentFile* Content::FindScene(std::string_view name) const {
  auto it = scenes_.find(name);
  return it == scenes_.end() ? nullptr : it->second.get();
}
const ContentFile* Content::FindData(std::string_view name) const {
  auto it = data_.find(name);
  return it == data_.end() ? nullptr : it->second.get();
}

// The names come out sorted, as the map keeps its keys in order.
std::vector<std::string> Content::TemplateNames() const {
  std::vector<std::string> out;
  for (auto& [n, f] : templates_) out.push_back(n);
  return out;
}
std::vector<std::string> Content::SceneNames() const {
  std::vector<std::string> out;
  for (auto& [n, f] : scenes_) out.push_back(n);
  return out;
}

int Content::NameToLayer(std::string_view name) const {
  // Unnamed layers are stored as empty strings, so without this check an empty name would match
  // the first of them.
  if (name.empty()) return -1;
  // When a name occurs twice, the lowest number wins.
  for (size_t i = 0; i < layers_.size(); ++i)
    if (layers_[i] == name) return static_cast<int>(i);
  return -1;
}

const std::string& Content::LayerName(int layer) const {
  // The function returns a reference, so an out-of-range number needs an empty string that
  // outlives the call.
  static const std::string none;
  return layer >= 0 && layer < 32 ? layers_[layer] : none;
}

// With the default layers, {"Water", "UI"} gives 1<<4 | 1<<5 = 48.
uint32_t Content::GetMask(std::initializer_list<std::string_view> names) const {
  uint32_t mask = 0;
  for (auto n : names) {
    int l = NameToLayer(n);
    if (l >= 0) mask |= 1u << l;
  }
  return mask;
}

}  // namespace zirh
