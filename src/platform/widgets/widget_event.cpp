// Bound widget calls: reading them from data and running them by name.
#include "platform/widgets/widget_event.h"

#include <nlohmann/json.hpp>

#include "platform/scene/component.h"
#include "platform/scene/type_info.h"
#include "platform/scene/world.h"

namespace zirh::detail {

// Reads lists of bound calls from JSON and runs them by name when a widget's event fires. Reading
// checks the shape of each entry and stores a target reference or a path; component and operation
// names are looked up only when the call runs. Malformed data goes to the reader's Fail, while a
// call that cannot run is logged and dropped.
bool JsonToValue(const nlohmann::json& j, Value& out) {
  // Integers are tested before numbers in general, since is_number holds for both: 3 becomes an
  // int32_t and 3.5 a float. A pair such as [1, 2] becomes a Vec3 with z 0.
  if (j.is_boolean()) out = j.get<bool>();
  else if (j.is_number_integer()) out = j.get<int32_t>();
  else if (j.is_number()) out = j.get<float>();
  else if (j.is_string()) out = j.get<std::string>();
  else if (j.is_array() && (j.size() == 2 || j.size() == 3) && j[0].is_number() && j[1].is_number() &&
           (j.size() == 2 || j[2].is_number()))
    out = Vec3{j[0].get<float>(), j[1].get<float>(), j.size() == 3 ? j[2].get<float>() : 0.0f};
  else return false;
  return true;
}

void ReadWidgetCalls(const nlohmann::json& j, std::vector<WidgetCall>& calls, FieldReader& r) {
  if (!j.is_array()) r.Fail("expected a list of calls {\"target\", \"method\", \"argument\"}, got " + JsonKind(j));
  calls.clear();
  calls.resize(j.size());  // sized once: deferred targets point into the elements
  for (size_t i = 0; i < j.size(); ++i) {
    const auto& e = j[i];
    std::string where = "call " + std::to_string(i) + ": ";
    if (!e.is_object()) r.Fail(where + "expected an object");
    for (auto& [key, v] : e.items())
      if (key != "target" && key != "method" && key != "argument") r.Fail(where + "unknown key \"" + key + "\"");
    auto m = e.find("method");
    // The checks count on Fail not returning: m is dereferenced right after this one, and t after
    // its own.
    if (m == e.end() || !m->is_string() || m->get<std::string>().find('.') == std::string::npos)
      r.Fail(where + "\"method\" must read \"Component.Operation\"");
    calls[i].method = m->get<std::string>();
    if (auto a = e.find("argument"); a != e.end()) {
      Value v;
      if (!JsonToValue(*a, v)) r.Fail(where + "\"argument\" must be a number, text, true/false or [x, y, z]");
      calls[i].argument = v;
    }
    auto t = e.find("target");
    if (t == e.end() || !t->is_string()) r.Fail(where + "\"target\" must be a path to an object");
    std::string path = t->get<std::string>();
    // The slash is only a marker and is cut off: "/DontDestroy/Sound" is kept as
    // "DontDestroy/Sound". The target reference stays unset, and a non-empty targetPath later
    // selects the lookup in the world.
    if (!path.empty() && path[0] == '/') {
      calls[i].targetPath = path.substr(1);
      continue;
    }
    Ref<GameObject>* target = &calls[i].target;
    // Captures the element's address by value, since the local pointer is gone by the time a
    // deferred reference is resolved. The list must not be resized before then.
    r.DeferReference(path, [target](GameObject* o) { return ReferenceTarget(o, *target); });
  }
}

void InvokeWidgetCall(const Component& owner, const char* eventName, const WidgetCall& call, std::span<const Value> eventArgs) {
  World& world = owner.world();
  auto fail = [&](const std::string& what) {
    world.log().Error("{} '{}': {}: {}: {}", owner.Type().name, owner.gameObject().name, eventName, call.method, what);
  };
  GameObject* target = call.targetPath.empty() ? call.target.get() : world.Find(call.targetPath);
  if (!target) {
    fail(call.targetPath.empty() ? "its target object is gone" : "no active object '" + call.targetPath + "'");
    return;
  }
  size_t dot = call.method.find('.');
  std::string typeName = call.method.substr(0, dot), opName = call.method.substr(dot + 1);
  std::vector<Value> args;
  // A bound argument takes precedence: the event's values are used only when there is none.
  if (call.argument) args.push_back(*call.argument);

  // Handled before the type lookup because the target itself is switched, not one of its
  // components.
  if (typeName == "GameObject") {
    bool on = false;
    if (opName != "SetActive") return fail("a GameObject offers only SetActive");
    if (args.empty()) args.assign(eventArgs.begin(), eventArgs.end());
    if (args.size() != 1 || !ValueAs(args[0], on)) return fail("SetActive takes true or false");
    target->SetActive(on);
    return;
  }
  const TypeInfo* type = TypeRegistry::Get().Find(typeName);
  if (!type) return fail("no component type '" + typeName + "'");
  Component* component = nullptr;
  // IsA also accepts derived types, so a base class name finds the first component derived from
  // it.
  for (auto& c : target->components())
    if (c->Type().IsA(*type)) { component = c.get(); break; }
  if (!component) return fail("object '" + target->name + "' has no " + typeName);
  // Looked up on the component's actual type, which may be more derived than the one named.
  const MethodInfo* op = component->Type().FindOperation(opName);
  if (!op) return fail(typeName + " has no bindable operation '" + opName + "'");
  // Without an argument of its own, an operation taking the event's values gets them.
  if (!call.argument && op->arity == eventArgs.size()) args.assign(eventArgs.begin(), eventArgs.end());
  std::string error;
  // A slider's float reaches an operation with one parameter; one with none gets an empty list.
  // Whether the arguments fit is left to invoke, which reports through error.
  if (!op->invoke(*component, args, error)) fail(error);
}

}  // namespace zirh::detail
