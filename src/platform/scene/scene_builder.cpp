// Building object trees from content data.
#include "platform/scene/scene_builder.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/scene/component.h"
#include "platform/scene/content_file.h"
#include "platform/scene/type_info.h"
#include "platform/scene/world.h"

namespace zirh {

namespace {
// Turns parsed JSON into trees of objects in the World and throws DataError at the first fault.
// Scenes enter through BuildSceneFile and BuildList, templates through BuildTemplateFile;
// BuildNode makes plain objects and BuildInstance handles uses of a template. References in fields
// may name objects that do not exist yet, so they wait in pending_ until ResolveFrom looks them up
// by their Scope. A template or a base scene resolves its own, while a top scene's stay queued
// until ResolveReferences is called. Abandon discards what was built.
const char* const kObjectKeys[] = {"name", "tag", "layer", "active", "position", "rotation", "scale",
                                   "components", "children", "template", "set"};
// The keys an override may set on an object itself, beside its components' fields.
const char* const kOverridableKeys[] = {"name", "tag", "layer", "active", "position", "rotation", "scale"};
const char* const kRepeatKeys[] = {"row", "box"};

template <size_t N> bool OneOf(const char* const (&keys)[N], std::string_view key) {
  return std::find(std::begin(keys), std::end(keys), key) != std::end(keys);
}

// A name that is not text also yields the fallback, so error messages have a label before
// ApplyObjectKeys checks the value.
std::string NodeName(const nlohmann::json& node, const std::string& fallback) {
  if (!node.is_object()) return fallback;
  auto it = node.find("name");
  return it != node.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// An entry's name when it has none: its template's, else the engine's default.
std::string EntryName(const nlohmann::json& node) {
  std::string fallback = "GameObject";
  if (node.is_object())
    if (auto t = node.find("template"); t != node.end() && t->is_string()) fallback = t->get<std::string>();
  return NodeName(node, fallback);
}

using Point = std::array<double, 2>;

// The places of the copies of a "row" or "box" entry, in the order they are built: a row from
// "from" to "to"; a box's outline, its bottom and top rows pair by pair, then its sides pair by pair.
std::vector<Point> RepeatPoints(const nlohmann::json& spec, std::string_view kind, const std::string& where) {
  const std::string usage = std::string("\"") + std::string(kind) +
                            "\" must be {\"from\": [x, y], \"to\": [x, y]}, with an optional \"step\" (1 by default)";
  // Throws, so the lines after a fail call run only when the check passed.
  auto fail = [&](const std::string& m) { throw DataError(where + ": " + m); };
  if (!spec.is_object()) fail(usage);
  for (auto& [key, v] : spec.items())
    if (key != "from" && key != "to" && key != "step") fail(usage + "; unknown key \"" + key + "\"");
  auto point = [&](const char* key) {
    auto it = spec.find(key);
    if (it == spec.end() || !it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number())
      fail(usage);
    return Point{(*it)[0].get<double>(), (*it)[1].get<double>()};
  };
  const Point from = point("from"), to = point("to");
  double step = 1;
  if (auto it = spec.find("step"); it != spec.end()) {
    if (!it->is_number() || it->get<double>() <= 0) fail("\"step\" must be a number above 0");
    step = it->get<double>();
  }
  // How many steps fit in a length; the small allowance absorbs rounding in decimal positions.
  auto steps = [&](double length) { return static_cast<size_t>(std::floor(length / step + 1e-6)); };
  const double dx = to[0] - from[0], dy = to[1] - from[1];
  std::vector<Point> points;
  if (kind == "row") {
    // From [0, 0] to [3, 4] with step 2, the length is 5, the direction (0.6, 0.8), and 2.5 rounds
    // down to 2 steps: the points are [0, 0], [1.2, 1.6] and [2.4, 3.2]. Equal ends have length 0
    // and give one point.
    const double length = std::hypot(dx, dy);
    const double ux = length > 0 ? dx / length : 0, uy = length > 0 ? dy / length : 0;
    for (size_t i = 0; i <= steps(length); ++i) points.push_back({from[0] + ux * (i * step), from[1] + uy * (i * step)});
    return points;
  }
  // Equal x or y would fold opposite sides onto each other and place copies twice.
  if (dx == 0 || dy == 0) fail("a \"box\" needs corners that differ in x and in y");
  const double sx = dx > 0 ? step : -step, sy = dy > 0 ? step : -step;
  // From [0, 0] to [3, 2] with step 1, i runs from 0 to 3 and gives 8 points, 4 on each row.
  for (size_t i = 0; i <= steps(std::abs(dx)); ++i) {
    points.push_back({from[0] + sx * i, from[1]});
    points.push_back({from[0] + sx * i, to[1]});
  }
  // Starts at 1 and stops before the last step because the rows already hold the corners: the same
  // box gains just [0, 1] and [3, 1], for 10 points in all.
  for (size_t j = 1; j < steps(std::abs(dy)); ++j) {
    points.push_back({from[0], from[1] + sy * j});
    points.push_back({to[0], from[1] + sy * j});
  }
  return points;
}
}  // namespace

SceneBuilder::SceneBuilder(World& world) : world_(world) { sceneRoots_.reserve(4); }

SceneBuilder::~SceneBuilder() = default;

// Callers may pass text that closes and reopens the quotes: Tank': component 'Gun comes out as
// object 'Tank': component 'Gun'.
std::string SceneBuilder::Where(const Scope& scope, const std::string& object) const {
  return (scope.file ? scope.file->file : std::string("(data)")) + ": object '" + object + "'";
}

// Pushes the file on building_, the stack of files being built, and throws when it is there
// already, so that a template or scene that reaches itself stops instead of recursing without end.
// The caller pops the entry on success and on a DataError.
void SceneBuilder::EnterFile(const ContentFile& file, bool asBase, const char* kind) {
  auto again = std::find_if(building_.begin(), building_.end(), [&](const Building& b) { return b.file == &file; });
  if (again != building_.end()) {
    std::string chain;
    const ContentFile* first = &file;
    for (auto it = again; it != building_.end(); ++it) {
      // If A contains B and B contains A, entering A again finds the stack A, B, and the message
      // reads A → B → A.
      chain += it->file->name + " → ";
      // Picking by name blames the same file whether the build began at A or at B.
      if (it->file->name < first->name) first = it->file;
    }
    // A cycle is one fault however many files take part in it: it belongs to the first by name.
    faultyFile_ = first;
    throw DataError(file.file + ": " + kind + " '" + file.name + "' " + (asBase ? "extends" : "contains") +
                    " itself: " + chain + file.name);
  }
  building_.push_back({&file, asBase});
}

// The references inside the tree are resolved on return, so it needs no ResolveReferences call.
GameObject& SceneBuilder::BuildTemplate(const ContentFile& file, Transform* parent) {
  return BuildTemplateFile(file, parent, false);
}

GameObject& SceneBuilder::BuildTemplateFile(const ContentFile& file, Transform* parent, bool asBase) {
  // Stays outside the try: when it throws, nothing was pushed, and the pop in the handler would
  // remove the caller's entry.
  EnterFile(file, asBase, "template");
  GameObject* root = nullptr;
  try {
    if (!file.data.is_object()) throw DataError(file.file + ": a template must be a JSON object");
    // Marks where this file's references begin in pending_. Earlier entries belong to files still
    // being built around it and must wait for their own trees.
    const size_t firstPending = pending_.size();
    // With neither a root nor scene roots, BuildNode and BuildInstance take the object they make
    // next as the root that paths start from.
    Scope scope{&file, nullptr, nullptr};
    const std::string where = NodeName(file.data, file.name);
    if (file.data.contains("extends")) {
      if (file.data.contains("template")) throw DataError(Where(scope, where) + ": write \"extends\" or \"template\", not both");
      root = &BuildInstance(file.data, "extends", parent, scope, where);
    } else {
      root = &BuildNode(file.data, parent, scope, where);
    }
    // An extending template would otherwise keep its base's name, and a plain one the default
    // GameObject.
    if (!file.data.contains("name")) root->name = file.name;
    // The template's own references resolve now, inside its finished tree: overrides written
    // where it is used may replace those fields (and the lists they point into) afterwards.
    ResolveFrom(firstPending);
  } catch (const DataError&) {
    // As the error passes up through nested files, the innermost one sets this first and the outer
    // ones leave it alone.
    if (!faultyFile_) faultyFile_ = &file;
    building_.pop_back();
    throw;
  }
  building_.pop_back();
  return *root;
}

// The scene's own references are still queued on return; ResolveReferences has to run before the
// fields they fill are used.
std::vector<GameObject*> SceneBuilder::BuildScene(const ContentFile& file) {
  sceneRoots_.emplace_back();
  BuildSceneFile(file, sceneRoots_.back(), false);
  return sceneRoots_.back();
}

void SceneBuilder::BuildSceneFile(const ContentFile& file, std::vector<GameObject*>& roots, bool asBase) {
  EnterFile(file, asBase, "scene");
  try {
    const nlohmann::json& data = file.data;
    const auto shape = file.file + ": a scene must be an object with a list \"objects\" (or \"extends\" naming its base)";
    if (!data.is_object()) throw DataError(shape);
    for (auto& [key, v] : data.items())
      if (key != "objects" && key != "description" && key != "extends" && key != "set")
        throw DataError(file.file + ": unknown key \"" + key + "\"");
    auto objects = data.find("objects");
    auto base = data.find("extends");
    // Without "objects" the scene must at least have "extends"; with it, the value must be a list.
    // A scene that only extends a base and overrides parts of it is therefore valid.
    if (objects == data.end() ? base == data.end() : !objects->is_array()) throw DataError(shape);
    const size_t firstPending = pending_.size();
    Scope scope{&file, nullptr, &roots};
    // The base's objects come first, so they keep their places (and network ids) in this scene.
    if (base != data.end()) {
      if (!base->is_string()) throw DataError(file.file + ": \"extends\" must be the name of a scene");
      const ContentFile* baseFile = world_.content().FindScene(base->get<std::string>());
      if (!baseFile) throw DataError(file.file + ": extends '" + base->get<std::string>() + "', but no scene has that name");
      // The base fills the same roots list, so this scene's paths and overrides reach the base's
      // objects like its own.
      BuildSceneFile(*baseFile, roots, true);
    }
    // Runs before this scene's own list is built, so overrides can address only objects of the
    // base. References they set are queued and may still point to objects built below.
    if (auto set = data.find("set"); set != data.end()) ApplyOverrides(*set, nullptr, scope, "");
    if (objects != data.end()) BuildList(*objects, nullptr, scope, "", &roots);
    // A base's references resolve among its own objects, before the scene that extends it
    // overrides them (and the lists they point into).
    if (asBase) ResolveFrom(firstPending);
  } catch (const DataError&) {
    if (!faultyFile_) faultyFile_ = &file;
    building_.pop_back();
    throw;
  }
  building_.pop_back();
}

// Builds the entries in list order and, when roots is given, records each object there. An entry
// with "row" or "box" becomes one object per point.
void SceneBuilder::BuildList(const nlohmann::json& list, Transform* parent, const Scope& scope,
                             const std::string& parentWhere, std::vector<GameObject*>* roots) {
  for (auto& node : list) {
    const std::string name = EntryName(node);
    const std::string where = parentWhere.empty() ? name : parentWhere + "/" + name;
    const char* repeat = nullptr;
    for (const char* key : kRepeatKeys)
      if (node.is_object() && node.contains(key)) {
        if (repeat) throw DataError(Where(scope, where) + ": write \"row\" or \"box\", not both");
        repeat = key;
      }
    if (!repeat) {
      GameObject& o = BuildNode(node, parent, scope, where);
      if (roots) roots->push_back(&o);
      continue;
    }
    if (node.contains("position"))
      throw DataError(Where(scope, where) + ": \"" + repeat + "\" places the copies; an entry with it has no \"position\"");
    // Each copy is the entry at one place, named after it with its number: Wall0, Wall1, ...
    nlohmann::json copy = node;
    // BuildNode rejects the repeat key, so the copy must not carry it.
    copy.erase(repeat);
    const std::vector<Point> points = RepeatPoints(node[repeat], repeat, Where(scope, where));
    for (size_t i = 0; i < points.size(); ++i) {
      // An entry without a name takes its template's: three copies of template Tree become Tree0,
      // Tree1 and Tree2. As a key of the entry, the name also replaces the one the template sets.
      copy["name"] = name + std::to_string(i);
      copy["position"] = {points[i][0], points[i][1]};
      GameObject& o = BuildNode(copy, parent, scope, parentWhere.empty() ? copy["name"].get<std::string>()
                                                                         : parentWhere + "/" + copy["name"].get<std::string>());
      if (roots) roots->push_back(&o);
    }
  }
}

// Checks the keys before creating anything, then makes the object and applies its own keys, its
// components and last its children, which recurse through BuildList.
GameObject& SceneBuilder::BuildNode(const nlohmann::json& node, Transform* parent, const Scope& scope,
                                    const std::string& where) {
  if (!node.is_object()) throw DataError(Where(scope, where) + ": an object must be a JSON object");
  for (auto& [key, v] : node.items()) {
    if (OneOf(kObjectKeys, key)) continue;
    if (OneOf(kRepeatKeys, key))
      throw DataError(Where(scope, where) + ": \"" + key + "\" repeats an entry of \"objects\" or \"children\"; a template's root is one object");
    if (key == "extends")
      throw DataError(Where(scope, where) + ": \"extends\" belongs at the top of a template or scene file; an object inside uses \"template\"");
    throw DataError(Where(scope, where) + ": unknown key \"" + key + "\"");
  }
  // The template's file creates the object, so this branch must come before NewObject.
  if (node.contains("template")) return BuildInstance(node, "template", parent, scope, where);
  if (node.contains("set")) throw DataError(Where(scope, where) + ": \"set\" belongs to template instances");

  GameObject& o = world_.NewObject(NodeName(node, "GameObject"));
  // Recorded at once, so that Abandon also removes an object whose later steps throw.
  built_.push_back(&o);
  // Attached before keys and components are applied: position, rotation and scale are local
  // values, and each component copies the active state of the whole hierarchy.
  if (parent) o.transform().SetParent(parent, false);
  // The first object built in a template scope is its root.
  Scope childScope = scope;
  // A scene scope gets no root, because its paths start from the scene's list of roots.
  if (!scope.root && !scope.sceneRoots) childScope.root = &o;
  ApplyObjectKeys(o, node, Where(scope, where));
  if (auto it = node.find("components"); it != node.end()) {
    if (!it->is_array()) throw DataError(Where(scope, where) + ": \"components\" must be a list");
    for (auto& comp : *it) ApplyComponent(o, comp, childScope, where);
  }
  if (auto it = node.find("children"); it != node.end()) {
    if (!it->is_array()) throw DataError(Where(scope, where) + ": \"children\" must be a list");
    // Null, since only top-level objects belong in a scene's root list.
    BuildList(*it, &o.transform(), childScope, where, nullptr);
  }
  return o;
}

// Layers the use of a template over it in a fixed order: the finished template, object keys,
// "set", then extra children. It serves both "template" entries and a template file's "extends";
// baseKey tells which.
GameObject& SceneBuilder::BuildInstance(const nlohmann::json& node, const char* baseKey, Transform* parent,
                                        const Scope& outer, const std::string& where) {
  const nlohmann::json& t = node[baseKey];
  if (!t.is_string()) throw DataError(Where(outer, where) + ": \"" + baseKey + "\" must be a template name");
  const ContentFile* file = world_.content().FindTemplate(t.get<std::string>());
  if (!file) throw DataError(Where(outer, where) + ": no template named '" + t.get<std::string>() + "'");
  GameObject& root = BuildTemplateFile(*file, parent, std::string_view(baseKey) == "extends");
  ApplyObjectKeys(root, node, Where(outer, where));
  // Overrides and extra children are written where the instance is used, so they resolve there.
  Scope here = outer;
  // Applies when a template's root is itself an instance: paths written in that file then start at
  // this object.
  if (!here.root && !here.sceneRoots) here.root = &root;
  // Applied before the extra children are built, so a "set" path does not find them.
  if (auto it = node.find("set"); it != node.end()) ApplyOverrides(*it, &root, here, where);
  if (auto it = node.find("children"); it != node.end()) {
    if (!it->is_array()) throw DataError(Where(outer, where) + ": \"children\" must be a list");
    BuildList(*it, &root.transform(), here, where, nullptr);
  }
  return root;
}

// With a root, paths start there. A null root means a scene, where a path begins with the name of
// a top-level object.
void SceneBuilder::ApplyOverrides(const nlohmann::json& set, GameObject* root, const Scope& scope, const std::string& where) {
  if (!set.is_object())
    throw DataError(Where(scope, where) + ": \"set\" must map \"<path>:<Component>\" to fields, or \"<path>:position\" (or another object key) to a value");
  // nlohmann::json keeps object keys sorted, so overrides apply in key order and not in the order
  // written.
  for (auto& [key, value] : set.items()) {
    // Splits at the last colon: Turret/Barrel:Gun means component Gun on the object at
    // Turret/Barrel. A key without a colon leaves the path empty, which a scene rejects.
    const size_t colon = key.rfind(':');
    const std::string path = colon == std::string::npos ? "" : key.substr(0, colon);
    const std::string what = colon == std::string::npos ? key : key.substr(colon + 1);
    const std::string at = path.empty() ? where : where.empty() ? path : where + "/" + path;
    auto fail = [&](const std::string& m) { throw DataError(Where(scope, where) + ": \"set\" '" + key + "': " + m); };
    GameObject* target = nullptr;
    if (root) {
      Transform* t = root->transform().Find(path);
      target = t ? &t->gameObject() : nullptr;
    } else if (path.empty()) {
      fail("a scene has no root object: write \"<object path>:" + what + "\"");
    } else {
      target = Resolve(scope, path);
    }
    if (!target) fail("no object at path '" + path + "'");
    // Object keys are tried before component types, so a type with one of these names could not be
    // addressed here.
    if (OneOf(kOverridableKeys, what)) {
      // Wrapped as an object with one key, so the value gets the same checks as a key written on
      // the object itself.
      ApplyObjectKeys(*target, nlohmann::json{{what, value}}, Where(scope, at));
      continue;
    }
    const TypeInfo* type = TypeRegistry::Get().Find(what);
    if (!type) fail("unknown component '" + what + "' (or object key: name, tag, layer, active, position, rotation, scale)");
    Component* component = nullptr;
    // IsA also accepts derived types, so naming a base type finds the first component built on it.
    // Further matches are left unchanged.
    for (auto& c : target->components())
      if (c->Type().IsA(*type)) { component = c.get(); break; }
    if (!component) fail("object '" + target->name + "' has no " + what);
    // Uses the component's actual type and not the one named, so an override through a base type
    // can also set fields of the derived type.
    SetFields(component, component->Type(), value, scope, at + "': component '" + what);
  }
}

// Changes only what node has a key for, which lets it serve new objects, template instances and
// single overrides alike.
void SceneBuilder::ApplyObjectKeys(GameObject& o, const nlohmann::json& node, const std::string& where) {
  auto fail = [&](const std::string& m) { throw DataError(where + ": " + m); };
  if (auto it = node.find("name"); it != node.end()) {
    if (!it->is_string()) fail("\"name\" must be text");
    o.name = it->get<std::string>();
  }
  if (auto it = node.find("tag"); it != node.end()) {
    if (!it->is_string()) fail("\"tag\" must be text");
    o.tag = it->get<std::string>();
  }
  if (auto it = node.find("layer"); it != node.end()) {
    if (it->is_number_integer() && it->get<int>() >= 0 && it->get<int>() < 32) {
      o.layer = it->get<int>();
    } else if (it->is_string()) {
      int l = NameToLayer(it->get<std::string>());
      if (l < 0) fail("unknown layer '" + it->get<std::string>() + "'");
      o.layer = l;
    } else {
      fail("\"layer\" must be a layer name or a number from 0 to 31");
    }
  }
  if (auto it = node.find("active"); it != node.end()) {
    if (!it->is_boolean()) fail("\"active\" must be true or false");
    o.SetActiveSelfUnstarted(it->get<bool>());
  }
  // The codecs are not given the object's path, so their errors are caught and prefixed with it.
  // The checks above stay outside because fail has already added it.
  try {
    if (auto it = node.find("position"); it != node.end()) {
      Vec3 p;
      FieldCodec<Vec3>::Read(*it, p, *this);
      o.transform().SetLocalPosition(p);
    }
    if (auto it = node.find("rotation"); it != node.end()) {
      float r;
      FieldCodec<float>::Read(*it, r, *this);
      o.transform().SetLocalRotation(r);
    }
    if (auto it = node.find("scale"); it != node.end()) {
      Vec3 s{1, 1, 1};
      // One number scales all three axes: 2 gives {2, 2, 2}.
      if (it->is_number()) s = {it->get<float>(), it->get<float>(), it->get<float>()};
      else FieldCodec<Vec3>::Read(*it, s, *this);
      // A scale written as [2, 3] has z = 1, whatever the codec stored for the third number.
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
  c->objectActive_ = o.activeInHierarchy();
  // Stays valid after the move below, which passes on ownership without relocating the component.
  Component* raw = c.get();
  o.components_.push_back(std::move(c));
  // A copy, because "type" and "enabled" must be removed: SetFields throws on a key for which the
  // type has no field.
  nlohmann::json fields = comp;
  fields.erase("type");
  if (auto it = fields.find("enabled"); it != fields.end()) {
    if (!it->is_boolean()) throw DataError(Where(scope, where) + ": component '" + typeName + "': \"enabled\" must be true or false");
    raw->enabled_ = it->get<bool>();
    fields.erase("enabled");
  }
  SetFields(raw, *type, fields, scope, where + "': component '" + typeName);
}

// Writes the fields one by one, so those before a faulty one are already set when it throws.
void SceneBuilder::SetFields(void* target, const TypeInfo& type, const nlohmann::json& fields, const Scope& scope,
                             const std::string& where) {
  if (!fields.is_object()) throw DataError(Where(scope, where) + ": fields must be a JSON object");
  for (auto& [key, value] : fields.items()) {
    const FieldInfo* field = type.FindField(key);
    std::string here = Where(scope, where) + ": field '" + key + "'";
    if (!field) throw DataError(Where(scope, where) + ": unknown field '" + key + "'");
    // Context for DeferReference, which a codec may call while it reads. The pointer is meant for
    // that call alone, so both the normal path and the DataError path clear it.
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

// Copies the scope and the place text, because scope_ is cleared after the field read while the
// lookup comes later. The assign function receives the object found and returns an error text,
// empty on success.
void SceneBuilder::DeferReference(std::string path, std::function<std::string(GameObject*)> assign) {
  pending_.push_back({scope_ ? *scope_ : Scope{}, std::move(path), std::move(assign), where_});
}

void SceneBuilder::CheckTemplate(const std::string& name) {
  // An empty name passes, so a field may name no template.
  if (!name.empty() && !world_.content().FindTemplate(name)) throw DataError("no template named '" + name + "'");
}

int SceneBuilder::NameToLayer(std::string_view name) const { return world_.content().NameToLayer(name); }

// Looks a path up below the template's root, or in a scene by the root's name first and then below
// that root. Returns null when nothing matches or the scope has neither.
GameObject* SceneBuilder::Resolve(const Scope& scope, const std::string& path) const {
  if (scope.sceneRoots) {
    std::string_view p = path;
    size_t slash = p.find('/');
    std::string_view first = p.substr(0, slash);
    // Root names may repeat. For Base/Gate, a first Base without a Gate is passed over and the
    // next Base is tried; for Base alone the first one wins.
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
  // The entries leave the queue before the first lookup, so pending_ holds just the earlier files'
  // references even when one of these throws.
  pending_.resize(first);
  for (auto& p : pending) {
    GameObject* o = Resolve(p.scope, p.path);
    if (!o) throw DataError(p.where + ": no object at path '" + p.path + "'");
    std::string error = p.assign(o);
    if (!error.empty()) throw DataError(p.where + ": " + error);
  }
}

// Discards the objects recorded in built_ together with the queued references, which also works
// for a build that stopped partway.
void SceneBuilder::Abandon() {
  pending_.clear();
  // Roots first, all found before any is deleted: deleting a root takes its descendants along.
  std::vector<GameObject*> roots;
  for (GameObject* o : built_) {
    Transform* parent = o->transform().parent();
    // An object counts as a root when its parent was not built here, as when BuildTemplate was
    // given an existing parent.
    if (!parent || std::find(built_.begin(), built_.end(), &parent->gameObject()) == built_.end()) roots.push_back(o);
  }
  // Emptied first, so that built_ holds no pointers to deleted objects.
  built_.clear();
  for (GameObject* root : roots) world_.DiscardUnstarted(*root);
}

}  // namespace zirh
