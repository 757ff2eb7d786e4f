// Content: the templates, scenes, layer names and data tables read from the content folder.
//
// content/templates/<Name>.json  an object tree: {"tag", "layer", "active", "position",
//     "rotation", "scale", "components": [{"type": "HealthBar", "<field>": value...}],
//     "children": [ ...objects, or {"template": "<Name>", "set": {...overrides}} ]};
//     or {"extends": "<Base>", "set": {...}, "children": [...]}: the base with a few changes.
//     References inside a template are paths from its root ("Barrel/FirePoint1", "" = the root).
// content/scenes/<Name>.json     {"objects": [ ...the same object nodes... ]}; or
//     {"extends": "<Base>", "set": {...}, "objects": [...built after the base's]}. References are
//     object paths from the scene's root objects ("Canvas/DieText").
// Overrides, "set": {"<path>:<Component>": {fields}, "<path>:position": value}, any object key
//     but "components" and "children" in place of position; "<Component>" alone is the root's.
// Repeats: an entry of "objects" or "children" with "row": {"from": [x, y], "to": [x, y]} (and
//     "step", 1 by default) stands for a copy every step along the segment, named <name>0, <name>1...;
//     with "box" and two corners, a copy every step around the rectangle's outline.
// Layer masks are lists of layer names (["Player", "Ally"]) or whole numbers.
// content/layers.json            ["Default", ... up to 32 layer names]
// content/data/<Name>.json       any other table (level tables, sound recipes)
#pragma once

#include <array>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/scene/data_error.h"

namespace zirh {

struct ContentFile;  // content_file.h, for the code that reads the data

class Content {
 public:
  Content();
  // Reads every file under dir; throws DataError naming each file that is not valid JSON.
  static std::shared_ptr<Content> Load(const std::filesystem::path& dir);
  // Builds every template and scene without running them; one text per problem found.
  static std::vector<std::string> Validate(const std::shared_ptr<const Content>& content);

  void AddTemplate(std::string name, nlohmann::json data, std::string file = {});
  void AddScene(std::string name, nlohmann::json data, std::string file = {});
  void AddData(std::string name, nlohmann::json data, std::string file = {});
  void SetLayers(const std::vector<std::string>& names);

  const ContentFile* FindTemplate(std::string_view name) const;
  const ContentFile* FindScene(std::string_view name) const;
  const ContentFile* FindData(std::string_view name) const;
  std::vector<std::string> TemplateNames() const;
  std::vector<std::string> SceneNames() const;

  // The layer's number, or -1 when no layer has that name.
  int NameToLayer(std::string_view name) const;
  const std::string& LayerName(int layer) const;
  // A mask with the bits of the named layers; unknown names add nothing.
  uint32_t GetMask(std::initializer_list<std::string_view> names) const;

  const std::filesystem::path& directory() const { return dir_; }

 private:
  std::filesystem::path dir_;
  // Shared by copies of the content; an entry added again is a new file.
  std::map<std::string, std::shared_ptr<const ContentFile>, std::less<>> templates_, scenes_, data_;
  std::array<std::string, 32> layers_;
};

}  // namespace zirh
