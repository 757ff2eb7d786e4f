// Taking stock of the widgets on screen, and finding one by the names a player or a script uses.
#include "platform/widgets/screen_widgets.h"

#include <algorithm>
#include <functional>
#include <unordered_map>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/render/canvas.h"
#include "platform/render/rich_text.h"
#include "platform/scene/type_info.h"
#include "platform/scene/world.h"
#include "platform/widgets/button.h"
#include "platform/widgets/call_target.h"
#include "platform/widgets/dropdown.h"
#include "platform/widgets/event_system.h"
#include "platform/widgets/input_field.h"
#include "platform/widgets/slider.h"
#include "platform/widgets/text.h"
#include "platform/widgets/toggle.h"
#include "platform/scene/type_builder.h"

namespace zirh {

namespace {

// The constructor takes a snapshot: widgets found on the canvases come first, then the rest of the
// scene, and each gets its text, its bound calls, the reason a click cannot reach it and the
// fields that reference it. Reachable, Find and Describe read that list without refreshing it, so
// a changed scene needs a new instance. Entries hold plain widget pointers, which Find follows for
// its error text, so an instance must not outlive the widgets it lists.
std::string PathOf(const GameObject& o) {
  std::string path = o.name;
  for (const Transform* t = o.transform().parent(); t; t = t->parent()) path = t->gameObject().name + "/" + path;
  return path;
}

// Depth first, a parent before its children, with no test of the active state, so hidden widgets
// can be reported too.
void ForEachObject(GameObject& o, const std::function<void(GameObject&)>& f) {
  f(o);
  for (Transform* child : o.transform().children()) ForEachObject(child->gameObject(), f);
}

// The calls bound in data, the one a click makes first.
std::vector<const WidgetCall*> BoundCalls(const Selectable& s) {
  // The pointers lead into the widget's own event lists and hold only while those lists stay
  // unchanged.
  std::vector<const WidgetCall*> out;
  auto add = [&](const std::vector<WidgetCall>& calls) {
    for (const WidgetCall& c : calls) out.push_back(&c);
  };
  if (auto* b = dynamic_cast<const Button*>(&s)) add(b->onClick.calls);
  if (auto* t = dynamic_cast<const Toggle*>(&s)) add(t->onValueChanged.calls);
  if (auto* f = dynamic_cast<const InputField*>(&s)) {
    // Submit comes first, so a field with several bindings is listed by what Return does rather
    // than by its change handler.
    add(f->onSubmit.calls);
    add(f->onEndEdit.calls);
    add(f->onValueChanged.calls);
  }
  if (auto* d = dynamic_cast<const Dropdown*>(&s)) add(d->onValueChanged.calls);
  if (auto* sl = dynamic_cast<const Slider*>(&s)) add(sl->onValueChanged.calls);
  add(s.onPointerDown.calls);
  add(s.onPointerUp.calls);
  return out;
}

std::string ValueText(const Value& v) {
  return std::visit([](auto& x) -> std::string {
    using T = std::decay_t<decltype(x)>;
    if constexpr (std::is_same_v<T, Vec3>) return fmt::format("{}, {}, {}", x.x, x.y, x.z);
    else if constexpr (std::is_same_v<T, std::string>) return x;
    else return fmt::format("{}", x);
  }, v);
}

// What a call passes: its own argument, else the name its target goes by (a menu's name).
std::string ArgumentOf(const WidgetCall& call) {
  // A bound argument wins over the target's name; with neither, the result is empty and the call
  // is listed without brackets.
  if (call.argument) return ValueText(*call.argument);
  if (GameObject* target = call.target.get())
    for (auto& c : target->components())
      if (auto* named = dynamic_cast<const CallTarget*>(c.get())) return named->CallTargetName();
  return {};
}

std::string VisibleText(const Selectable& s) {
  if (auto* field = dynamic_cast<const InputField*>(&s)) {
    // Goes through DisplayText, so a typed password enters the list as stars.
    if (!field->text.empty()) return field->DisplayText();
    auto* placeholder = dynamic_cast<const Text*>(field->placeholder.get());
    return placeholder ? placeholder->text : std::string();
  }
  const Text* text = s.gameObject().GetComponentInChildren<Text>(!s.gameObject().activeInHierarchy());
  return text ? text->text : std::string();
}

// "Operation(argument)" matches both itself and "Operation".
bool CallMatches(const std::string& call, std::string_view name) {
  // With no bracket, find gives npos and substr keeps the whole call, so "Close" still matches
  // "Close".
  return call == name || std::string_view(call).substr(0, call.find('(')) == name;
}

using Rule = bool (*)(const ScreenWidget&, std::string_view);
// The order is the priority: Find tries one rule on the whole list before the next, so a field
// name matching a low widget beats an object name matching the top one.
constexpr Rule kRules[] = {
    [](const ScreenWidget& w, std::string_view n) { return std::find(w.fields.begin(), w.fields.end(), n) != w.fields.end(); },
    [](const ScreenWidget& w, std::string_view n) {
      // A call listed as "Open(Shop)" and "Menu.Open(Shop)" answers to both of these and to "Open"
      // and "Menu.Open".
      return std::any_of(w.calls.begin(), w.calls.end(), [&](auto& c) { return CallMatches(c, n); }) ||
             std::any_of(w.qualifiedCalls.begin(), w.qualifiedCalls.end(), [&](auto& c) { return CallMatches(c, n); });
    },
    [](const ScreenWidget& w, std::string_view n) { return w.name == n; },
    [](const ScreenWidget& w, std::string_view n) { return !w.text.empty() && (w.text == n || StripRichText(w.text) == n); },
};

}  // namespace

ScreenWidgets::ScreenWidgets(World& world) {
  EventSystem& events = EventSystem::Of(world);
  const Vec2 screen = events.screenSize();
  // Maps to positions, not addresses, because widgets_ may move its entries as it grows.
  std::unordered_map<const Selectable*, size_t> index;
  auto add = [&](Selectable& s) -> ScreenWidget& {
    // The size before the append is the position the new entry will get. A widget already listed
    // keeps its entry, and the returned reference holds only until the next add.
    auto [it, fresh] = index.emplace(&s, widgets_.size());
    if (!fresh) return widgets_[it->second];
    ScreenWidget& w = widgets_.emplace_back();
    w.widget = &s;
    w.name = s.gameObject().name;
    return w;
  };

  // Those on screen, where the pointer meets them.
  for (Canvas* canvas : events.CanvasesTopDown()) {
    std::optional<CanvasMapping> mapping = events.MappingOf(*canvas);
    // Widgets on a canvas that no camera shows are left to the scene walk below, which lists them
    // without a centre.
    if (!mapping) continue;
    for (const UiNode& node : canvas->nodes())
      if (auto* s = node.object->GetComponent<Selectable>(); s && !index.count(s)) {
        ScreenRect r = mapping->ToScreen(node.rect);
        add(*s).centre = {r.x + r.w / 2, r.y + r.h / 2};
      }
  }
  // Entries from this position on came from the scene walk alone; the test against it below relies
  // on the list not being reordered before then.
  const size_t onCanvas = widgets_.size();
  // The rest of the world's widgets, so that a failed click can say why it failed.
  for (GameObject* root : world.RootObjects())
    ForEachObject(*root, [&](GameObject& o) {
      for (Selectable* s : o.GetComponents<Selectable>()) add(*s);
    });

  const FeedbackCalls* feedback = world.FindService<FeedbackCalls>();
  for (size_t i = 0; i < widgets_.size(); ++i) {
    ScreenWidget& w = widgets_[i];
    const Selectable& s = *w.widget;
    const GameObject& o = s.gameObject();
    w.text = VisibleText(s);
    std::vector<const WidgetCall*> calls = BoundCalls(s);
    // Moves feedback calls behind the others and keeps the order within both groups: with
    // "Audio.Play" as feedback, Audio.Play, Menu.Open becomes Menu.Open, Audio.Play.
    if (feedback)
      std::stable_partition(calls.begin(), calls.end(), [&](const WidgetCall* c) {
        return std::find(feedback->methods.begin(), feedback->methods.end(), c->method) == feedback->methods.end();
      });
    for (const WidgetCall* call : calls) {
      std::string argument = ArgumentOf(*call);
      std::string suffix = argument.empty() ? "" : "(" + argument + ")";
      // "Menu.Open" with argument "Shop" gives "Open(Shop)". Without a dot, npos + 1 wraps to 0
      // and the whole method name is kept.
      w.calls.push_back(call->method.substr(call->method.find('.') + 1) + suffix);
      w.qualifiedCalls.push_back(call->method + suffix);
    }
    // The first reason that holds is the one reported. The canvas test must precede the off-screen
    // test, since widgets from the scene walk never had a centre set; the hit test comes last and
    // asks what the pointer would really meet there.
    if (o.pendingDestroy()) w.blocked = "it is being removed";
    else if (!o.activeInHierarchy()) w.blocked = "it is hidden";
    else if (!s.enabled()) w.blocked = "its " + s.Type().name + " is switched off";
    else if (!s.interactable) w.blocked = "it is not interactable";
    else if (i >= onCanvas) w.blocked = "it is on no canvas that is shown";
    else if (w.centre.x < 0 || w.centre.y < 0 || w.centre.x >= screen.x || w.centre.y >= screen.y)
      w.blocked = "it lies off the screen";
    else if (events.WidgetAt(w.centre) != &s) {
      GameObject* over = events.Raycast(w.centre).object;
      w.blocked = over ? "it is covered by '" + PathOf(*over) + "'" : "nothing at its centre takes the pointer";
    }
  }

  // Fields that reference a widget, from the components of other objects.
  for (GameObject* root : world.RootObjects())
    ForEachObject(*root, [&](GameObject& o) {
      for (auto& c : o.components())
        for (const TypeInfo* t = &c->Type(); t; t = t->base)
          for (const FieldInfo& f : t->fields) {
            // A field whose type has no referenced function points at no object and is passed
            // over.
            GameObject* target = f.referenced ? f.referenced(*c) : nullptr;
            // References within the same object are left out, as they say nothing about how others
            // name the widget.
            if (!target || target == &o) continue;
            for (Selectable* s : target->GetComponents<Selectable>())
              if (auto it = index.find(s); it != index.end()) widgets_[it->second].fields.push_back(f.name);
          }
    });

  // Must stay last, because it breaks the positions held in index and onCanvas. Being stable, it
  // keeps the canvas order among the reachable widgets.
  std::stable_partition(widgets_.begin(), widgets_.end(), [](const ScreenWidget& w) { return w.blocked.empty(); });
}

std::vector<const ScreenWidget*> ScreenWidgets::Reachable() const {
  std::vector<const ScreenWidget*> out;
  // The pointers lead into widgets_ and are valid only as long as this instance.
  for (const ScreenWidget& w : widgets_)
    if (w.blocked.empty()) out.push_back(&w);
  return out;
}

std::optional<ScreenWidget> ScreenWidgets::Find(std::string_view name, std::string& error) const {
  // Reachable widgets go through all the rules first, so a hidden widget matching by field does
  // not shadow a reachable one matching by text.
  for (Rule rule : kRules)
    for (const ScreenWidget& w : widgets_)
      if (w.blocked.empty() && rule(w, name)) return w;
  // Nothing reachable matched, so the same rules run over the whole list to tell a blocked widget
  // from an unknown name.
  for (Rule rule : kRules)
    for (const ScreenWidget& w : widgets_)
      if (rule(w, name)) {
        error = "widget '" + std::string(name) + "' (object '" + PathOf(w.widget->gameObject()) +
                "') cannot be clicked now: " + w.blocked;
        return std::nullopt;
      }
  std::string shown;
  for (const ScreenWidget* w : Reachable()) shown += (shown.empty() ? "" : ", ") + w->name;
  error = "no widget '" + std::string(name) + "' on screen; " +
          (shown.empty() ? std::string("no widget there takes a click") : "a click reaches: " + shown);
  return std::nullopt;
}

nlohmann::json ScreenWidgets::Describe() const {
  nlohmann::json out = nlohmann::json::array();
  // The first entry of calls is used, which is a feedback call only when the widget has no other
  // kind.
  for (const ScreenWidget* w : Reachable())
    out.push_back({{"name", w->name},
                   {"text", w->text},
                   {"call", w->calls.empty() ? "" : w->calls.front()},
                   {"field", w->fields.empty() ? "" : w->fields.front()}});
  return out;
}

}  // namespace zirh
