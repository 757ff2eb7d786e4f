// WidgetEvent: a widget's event (a click, a new value), with calls bound in data and listeners
// added by code. A bound call names a target object and "Component.Operation":
//   "onClick": [{"target": "Canvas/Chat", "method": "GameManager.ToggleChat"},
//               {"target": "/DontDestroy/Sound", "method": "SoundManager.Play", "argument": "Hit"}]
// A target path is resolved where the widget is written (template or scene); a path starting
// with "/" is looked up in the world when the call runs. With no "argument", an operation that
// takes one gets the event's own value (a slider's value, a toggle's state). "GameObject.SetActive"
// shows or hides the target.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/scene/event.h"
#include "platform/scene/field_codec.h"
#include "platform/scene/value.h"

namespace zirh {

class Component;

struct WidgetCall {
  Ref<GameObject> target;
  std::string targetPath;  // set for paths looked up when the call runs ("/Name")
  std::string method;
  std::optional<Value> argument;
};

namespace detail {
// Runs one bound call; errors go to the owner's world log with the widget and event named.
void InvokeWidgetCall(const Component& owner, const char* eventName, const WidgetCall& call,
                      std::span<const Value> eventArgs);
bool JsonToValue(const nlohmann::json& j, Value& out);
void ReadWidgetCalls(const nlohmann::json& j, std::vector<WidgetCall>& calls, FieldReader& r);
}  // namespace detail

template <class... A> class WidgetEvent {
 public:
  using Id = typename Event<A...>::Id;

  std::vector<WidgetCall> calls;  // bound in data, run first
  Event<A...> listeners;           // added by code

  Id AddListener(std::function<void(A...)> f) { return listeners.Subscribe(std::move(f)); }
  void RemoveListener(Id id) { listeners.Unsubscribe(id); }

  // Runs the bound calls, then the listeners.
  void Invoke(const Component& owner, const char* eventName, A... args) {
    if (!calls.empty()) {
      std::array<Value, sizeof...(A)> values{ToValue(args)...};
      auto copy = calls;  // a call may rebind or destroy the widget
      for (auto& c : copy) detail::InvokeWidgetCall(owner, eventName, c, values);
    }
    listeners.Invoke(args...);
  }
};

template <class... A> struct FieldCodec<WidgetEvent<A...>> {
  static void Read(const nlohmann::json& j, WidgetEvent<A...>& out, FieldReader& r) {
    detail::ReadWidgetCalls(j, out.calls, r);
  }
};

}  // namespace zirh
