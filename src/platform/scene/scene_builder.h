// SceneBuilder: turns template and scene data into object trees with their fields set and their
// references resolved, before any lifecycle call.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/scene/content.h"
#include "platform/scene/field_codec.h"

namespace zirh {

class GameObject;
class Transform;
class World;

class SceneBuilder : public FieldReader {
 public:
  explicit SceneBuilder(World& world);
  ~SceneBuilder() override;

  // Throw DataError naming the file, the object and the field at fault.
  GameObject& BuildTemplate(const ContentFile& file, Transform* parent);
  std::vector<GameObject*> BuildScene(const ContentFile& file);
  void ResolveReferences();
  // Deletes what was built, without any lifecycle call (after an error, or for validation).
  void Abandon();

  // Every object built, in depth-first order (the order of scene network ids).
  const std::vector<GameObject*>& built() const { return built_; }
  // After a DataError: the file that holds the fault, or null when it is the file being built.
  const ContentFile* faultyFile() const { return faultyFile_; }

  void DeferReference(std::string path, std::function<std::string(GameObject*)> assign) override;
  void CheckTemplate(const std::string& name) override;
  int NameToLayer(std::string_view name) const override;

 private:
  // Where paths resolve: below a template's root, or from a scene's root objects.
  struct Scope {
    const ContentFile* file = nullptr;
    GameObject* root = nullptr;
    const std::vector<GameObject*>* sceneRoots = nullptr;
  };
  struct Pending {
    Scope scope;
    std::string path;
    std::function<std::string(GameObject*)> assign;
    std::string where;
  };
  // A template or scene being built, and whether a file extends it (for the text of a cycle).
  struct Building {
    const ContentFile* file;
    bool asBase;
  };

  GameObject& BuildTemplateFile(const ContentFile& file, Transform* parent, bool asBase);
  void BuildSceneFile(const ContentFile& file, std::vector<GameObject*>& roots, bool asBase);
  void EnterFile(const ContentFile& file, bool asBase, const char* kind);
  // Builds each entry of an "objects" or "children" list; a "row" or "box" entry builds copies.
  void BuildList(const nlohmann::json& list, Transform* parent, const Scope& scope, const std::string& parentWhere,
                 std::vector<GameObject*>* roots);
  GameObject& BuildNode(const nlohmann::json& node, Transform* parent, const Scope& scope, const std::string& where);
  GameObject& BuildInstance(const nlohmann::json& node, const char* baseKey, Transform* parent, const Scope& outer,
                            const std::string& where);
  // "set": {"<path>:<Component>": {fields}, "<path>:<object key>": value}, from root (a template
  // instance) or, with no root, from the scene's root objects.
  void ApplyOverrides(const nlohmann::json& set, GameObject* root, const Scope& scope, const std::string& where);
  void ApplyObjectKeys(GameObject& o, const nlohmann::json& node, const std::string& where);
  void ApplyComponent(GameObject& o, const nlohmann::json& comp, const Scope& scope, const std::string& where);
  void SetFields(void* target, const struct TypeInfo& type, const nlohmann::json& fields, const Scope& scope,
                 const std::string& where);
  GameObject* Resolve(const Scope& scope, const std::string& path) const;
  void ResolveFrom(size_t firstPending);
  std::string Where(const Scope& scope, const std::string& object) const;

  World& world_;
  std::vector<GameObject*> built_;
  std::vector<Pending> pending_;
  std::vector<std::vector<GameObject*>> sceneRoots_;
  const Scope* scope_ = nullptr;  // the scope of the field being read
  std::string where_;
  std::vector<Building> building_;  // catches a file that contains or extends itself
  const ContentFile* faultyFile_ = nullptr;
};

}  // namespace zirh
