// ScreenWidgets: the widgets of a world as the player finds them on screen: where each lies, what
// it shows, what it calls and whether a click reaches it now; found by the names a script clicks
// and described for the trace.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/scene/math.h"

namespace zirh {

class World;
class Selectable;

// Bound calls that only answer a click (its sound), as "Component.Operation", named by the game:
// a widget is listed by what it does, the first of its other calls.
struct FeedbackCalls {
  std::vector<std::string> methods;
};

struct ScreenWidget {
  Selectable* widget = nullptr;
  Vec2 centre;       // screen pixels
  std::string name;  // the object's name
  std::string text;  // the text it shows
  // Its bound calls, what it does first and feedback calls last: "Operation" or
  // "Operation(argument)".
  std::vector<std::string> calls;
  // "Component.Operation" forms of the same calls, in the same order.
  std::vector<std::string> qualifiedCalls;
  // Fields of other objects' components that reference it ("emailLoginField").
  std::vector<std::string> fields;
  // Why a click cannot reach it now ("it is hidden"); empty when one can.
  std::string blocked;
};

class ScreenWidgets {
 public:
  // Takes stock of every widget in the world, laid out for the current screen.
  explicit ScreenWidgets(World& world);

  // The widgets a click reaches now, from the topmost canvas down, each in drawing order.
  std::vector<const ScreenWidget*> Reachable() const;
  // The first reachable widget the name matches, trying in turn: a field that references it,
  // a bound call (with or without its argument or component), its object name, its visible
  // text (with or without rich-text tags). None, with error saying why, when none does.
  std::optional<ScreenWidget> Find(std::string_view name, std::string& error) const;
  // The reachable widgets as the trace lists them: [{"name", "text", "call", "field"}].
  nlohmann::json Describe() const;

 private:
  std::vector<ScreenWidget> widgets_;  // reachable ones first, in screen order
};

}  // namespace zirh
