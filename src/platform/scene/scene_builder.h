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

  void DeferReference(std::string path, std::function<std::string(GameObject*)> assign) override;
  void CheckTemplate(const std::string& name) override;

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

  GameObject& BuildNode(const nlohmann::json& node, Transform* parent, const Scope& scope, const std::string& where);
  GameObject& BuildInstance(const nlohmann::json& node, Transform* parent, const Scope& outer, const std::string& where);
  void ApplyObjectKeys(GameObject& o, const nlohmann::json& node, const std::string& where, bool instance);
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
  std::vector<std::string> templateStack_;  // catches a template that contains itself
};

}  // namespace zirh
