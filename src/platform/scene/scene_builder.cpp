// Building object trees from content data.
#include "platform/scene/scene_builder.h"

#include <algorithm>

#include "platform/scene/component.h"
#include "platform/scene/content_file.h"
#include "platform/scene/type_info.h"
#include "platform/scene/world.h"

namespace zirh {

namespace {
const char* const kObjectKeys[] = {"name", "tag", "layer", "active", "position", "rotation", "scale",
                                   "components", "children", "template", "set"};

std::string NodeName(const nlohmann::json& node, const std::string& fallback) {
  auto it = node.find("name");
  return it != node.end() && it->is_string() ? it->get<std::string>() : fallback;
}
}  // namespace

SceneBuilder::SceneBuilder(World& world) : world_(world) { sceneRoots_.reserve(4); }

SceneBuilder::~SceneBuilder() = default;

std::string SceneBuilder::Where(const Scope& scope, const std::string& object) const {
  return (scope.file ? scope.file->file : std::string("(data)")) + ": object '" + object + "'";
}

GameObject& SceneBuilder::BuildTemplate(const ContentFile& file, Transform* parent) {
  if (std::find(templateStack_.begin(), templateStack_.end(), file.name) != templateStack_.end())
    throw DataError(file.file + ": template '" + file.name + "' contains itself");
  if (!file.data.is_object()) throw DataError(file.file + ": a template must be a JSON object");
  templateStack_.push_back(file.name);
  const size_t firstPending = pending_.size();
  Scope scope{&file, nullptr, nullptr};
  GameObject& root = BuildNode(file.data, parent, scope, NodeName(file.data, file.name));
  if (!file.data.contains("name")) root.name = file.name;
  templateStack_.pop_back();
  // The template's own references resolve now, inside its finished tree: overrides written where it
  // is used may replace those fields (and the lists they point into) afterwards.
  ResolveFrom(firstPending);
  return root;
}

std::vector<GameObject*> SceneBuilder::BuildScene(const ContentFile& file) {
  if (!file.data.is_object() || !file.data.contains("objects") || !file.data["objects"].is_array())
    throw DataError(file.file + ": a scene must be an object with a list \"objects\"");
  for (auto& [key, v] : file.data.items())
    if (key != "objects" && key != "description") throw DataError(file.file + ": unknown key \"" + key + "\"");
  sceneRoots_.emplace_back();
  auto& roots = sceneRoots_.back();
  Scope scope{&file, nullptr, &roots};
  for (auto& node : file.data["objects"]) {
    std::string name = NodeName(node, node.contains("template") && node["template"].is_string()
                                          ? node["template"].get<std::string>()
                                          : std::string("GameObject"));
    roots.push_back(&BuildNode(node, nullptr, scope, name));
  }
  return roots;
}

GameObject& SceneBuilder::BuildNode(const nlohmann::json& node, Transform* parent, const Scope& scope,
                                    const std::string& where) {
  if (!node.is_object()) throw DataError(Where(scope, where) + ": an object must be a JSON object");
  for (auto& [key, v] : node.items())
    if (std::find(std::begin(kObjectKeys), std::end(kObjectKeys), key) == std::end(kObjectKeys))
      throw DataError(Where(scope, where) + ": unknown key \"" + key + "\"");
  if (node.contains("template")) return BuildInstance(node, parent, scope, where);
  if (node.contains("set")) throw DataError(Where(scope, where) + ": \"set\" belongs to template instances");

  GameObject& o = world_.NewObject(NodeName(node, "GameObject"));
  built_.push_back(&o);
  if (parent) o.transform().SetParent(parent, false);
  // The first object built in a template scope is its root.
  Scope childScope = scope;
  if (!scope.root && !scope.sceneRoots) childScope.root = &o;
  ApplyObjectKeys(o, node, Where(scope, where), false);
  if (auto it = node.find("components"); it != node.end()) {
    if (!it->is_array()) throw DataError(Where(scope, where) + ": \"components\" must be a list");
    for (auto& comp : *it) ApplyComponent(o, comp, childScope, where);
  }
  if (auto it = node.find("children"); it != node.end()) {
    if (!it->is_array()) throw DataError(Where(scope, where) + ": \"children\" must be a list");
    for (auto& child : *it) {
      std::string childName = NodeName(child, child.contains("template") && child["template"].is_string()
                                                  ? child["template"].get<std::string>()
                                                  : std::string("GameObject"));
      BuildNode(child, &o.transform(), childScope, where + "/" + childName);
    }
  }
  return o;
}

GameObject& SceneBuilder::BuildInstance(const nlohmann::json& node, Transform* parent, const Scope& outer,
                                        const std::string& where) {
  auto& t = node["template"];
  if (!t.is_string()) throw DataError(Where(outer, where) + ": \"template\" must be a template name");
  const ContentFile* file = world_.content().FindTemplate(t.get<std::string>());
  if (!file) throw DataError(Where(outer, where) + ": no template named '" + t.get<std::string>() + "'");
  GameObject& root = BuildTemplate(*file, parent);
  ApplyObjectKeys(root, node, Where(outer, where), true);
  // Overrides and extra children are written where the instance is used, so they resolve there.
  Scope here = outer;
  if (!here.root && !here.sceneRoots) here.root = &root;
  if (auto it = node.find("set"); it != node.end()) {
    if (!it->is_object()) throw DataError(Where(outer, where) + ": \"set\" must map \"<path>:<Component>\" to fields");
    for (auto& [key, fields] : it->items()) {
      size_t colon = key.rfind(':');
      std::string path = colon == std::string::npos ? "" : key.substr(0, colon);
      std::string typeName = colon == std::string::npos ? key : key.substr(colon + 1);
      Transform* at = root.transform().Find(path);
      if (!at) throw DataError(Where(outer, where) + ": \"set\": no child at path '" + path + "'");
      const TypeInfo* type = TypeRegistry::Get().Find(typeName);
      if (!type) throw DataError(Where(outer, where) + ": \"set\": unknown component '" + typeName + "'");
      Component* target = nullptr;
      for (auto& c : at->gameObject().components())
        if (c->Type().IsA(*type)) { target = c.get(); break; }
      if (!target) throw DataError(Where(outer, where) + ": \"set\": object '" + at->gameObject().name + "' has no " + typeName);
      SetFields(target, target->Type(), fields, here, where + (path.empty() ? "" : "/" + path) + "': component '" + typeName);
    }
  }
  if (auto it = node.find("children"); it != node.end()) {
    if (!it->is_array()) throw DataError(Where(outer, where) + ": \"children\" must be a list");
    for (auto& child : *it) BuildNode(child, &root.transform(), here, where + "/" + NodeName(child, "GameObject"));
  }
  return root;
}

void SceneBuilder::ApplyObjectKeys(GameObject& o, const nlohmann::json& node, const std::string& where, bool instance) {
  auto fail = [&](const std::string& m) { throw DataError(where + ": " + m); };
  if (auto it = node.find("name"); it != node.end()) {
    if (!it->is_string()) fail("\"name\" must be text");
    o.name = it->get<std::string>();
  } else if (instance) {
    // keeps the template's name
  }
  if (auto it = node.find("tag"); it != node.end()) {
    if (!it->is_string()) fail("\"tag\" must be text");
    o.tag = it->get<std::string>();
  }
  if (auto it = node.find("layer"); it != node.end()) {
    if (it->is_number_integer() && it->get<int>() >= 0 && it->get<int>() < 32) {
      o.layer = it->get<int>();
    } else if (it->is_string()) {
      int l = world_.content().NameToLayer(it->get<std::string>());
      if (l < 0) fail("unknown layer '" + it->get<std::string>() + "'");
      o.layer = l;
    } else {
      fail("\"layer\" must be a layer name or a number from 0 to 31");
    }
  }
  if (auto it = node.find("active"); it != node.end()) {
    if (!it->is_boolean()) fail("\"active\" must be true or false");
    o.activeSelf_ = it->get<bool>();
  }
  struct Reader : FieldReader {
    void DeferReference(std::string, std::function<std::string(GameObject*)>) override {}
    void CheckTemplate(const std::string&) override {}
  } plain;
  try {
    if (auto it = node.find("position"); it != node.end()) {
      Vec3 p;
      FieldCodec<Vec3>::Read(*it, p, plain);
      o.transform().SetLocalPosition(p);
    }
    if (auto it = node.find("rotation"); it != node.end()) {
      float r;
      FieldCodec<float>::Read(*it, r, plain);
      o.transform().SetLocalRotation(r);
    }
    if (auto it = node.find("scale"); it != node.end()) {
      Vec3 s{1, 1, 1};
      if (it->is_number()) s = {it->get<float>(), it->get<float>(), it->get<float>()};
      else FieldCodec<Vec3>::Read(*it, s, plain);
      if (it->is_array() && it->size() == 2) s.z = 1;
      o.transform().SetLocalScale(s);
    }
  } catch (const DataError& e) {
    fail(e.what());
  }
}

void SceneBuilder::ApplyComponent(GameObject& o, const nlohmann::json& comp, const Scope& scope, const std::string& where) {
  if (!comp.is_object() || !comp.contains("type") || !comp["type"].is_string())
    throw DataError(Where(scope, where) + ": each component needs a \"type\"");
  std::string typeName = comp["type"].get<std::string>();
  const TypeInfo* type = TypeRegistry::Get().Find(typeName);
  if (!type) throw DataError(Where(scope, where) + ": unknown component '" + typeName + "'");
  if (!type->create) throw DataError(Where(scope, where) + ": component '" + typeName + "' cannot be created from data");
  std::unique_ptr<Component> c = type->create();
  c->object_ = &o;
  Component* raw = c.get();
  o.components_.push_back(std::move(c));
  nlohmann::json fields = comp;
  fields.erase("type");
  if (auto it = fields.find("enabled"); it != fields.end()) {
    if (!it->is_boolean()) throw DataError(Where(scope, where) + ": component '" + typeName + "': \"enabled\" must be true or false");
    raw->enabled_ = it->get<bool>();
    fields.erase("enabled");
  }
  SetFields(raw, *type, fields, scope, where + "': component '" + typeName);
}

void SceneBuilder::SetFields(void* target, const TypeInfo& type, const nlohmann::json& fields, const Scope& scope,
                             const std::string& where) {
  if (!fields.is_object()) throw DataError(Where(scope, where) + ": fields must be a JSON object");
  for (auto& [key, value] : fields.items()) {
    const FieldInfo* field = type.FindField(key);
    std::string here = Where(scope, where) + ": field '" + key + "'";
    if (!field) throw DataError(Where(scope, where) + ": unknown field '" + key + "'");
    scope_ = &scope;
    where_ = here;
    try {
      field->read(target, value, *this);
    } catch (const DataError& e) {
      scope_ = nullptr;
      throw DataError(here + ": " + e.what());
    }
    scope_ = nullptr;
  }
}

void SceneBuilder::DeferReference(std::string path, std::function<std::string(GameObject*)> assign) {
  pending_.push_back({scope_ ? *scope_ : Scope{}, std::move(path), std::move(assign), where_});
}

void SceneBuilder::CheckTemplate(const std::string& name) {
  if (!name.empty() && !world_.content().FindTemplate(name)) throw DataError("no template named '" + name + "'");
}

GameObject* SceneBuilder::Resolve(const Scope& scope, const std::string& path) const {
  if (scope.sceneRoots) {
    std::string_view p = path;
    size_t slash = p.find('/');
    std::string_view first = p.substr(0, slash);
    for (GameObject* r : *scope.sceneRoots) {
      if (r->name != first) continue;
      if (slash == std::string_view::npos) return r;
      if (Transform* t = r->transform().Find(p.substr(slash + 1))) return &t->gameObject();
    }
    return nullptr;
  }
  if (!scope.root) return nullptr;
  Transform* t = scope.root->transform().Find(path);
  return t ? &t->gameObject() : nullptr;
}

void SceneBuilder::ResolveReferences() { ResolveFrom(0); }

void SceneBuilder::ResolveFrom(size_t first) {
  std::vector<Pending> pending(std::make_move_iterator(pending_.begin() + static_cast<std::ptrdiff_t>(first)),
                               std::make_move_iterator(pending_.end()));
  pending_.resize(first);
  for (auto& p : pending) {
    GameObject* o = Resolve(p.scope, p.path);
    if (!o) throw DataError(p.where + ": no object at path '" + p.path + "'");
    std::string error = p.assign(o);
    if (!error.empty()) throw DataError(p.where + ": " + error);
  }
}

void SceneBuilder::Abandon() {
  pending_.clear();
  // Roots first, all found before any is deleted: deleting a root takes its descendants along.
  std::vector<GameObject*> roots;
  for (GameObject* o : built_) {
    Transform* parent = o->transform().parent();
    if (!parent || std::find(built_.begin(), built_.end(), &parent->gameObject()) == built_.end()) roots.push_back(o);
  }
  built_.clear();
  for (GameObject* root : roots) world_.DiscardUnstarted(*root);
}

}  // namespace zirh
