// How each field type is read from content data: numbers, text, vectors, colours, layer masks
// (by names or number), enums (by number or name), lists, records, references by path and names
// of templates or assets.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/scene/color_parse.h"
#include "platform/scene/data_error.h"
#include "platform/scene/game_object.h"
#include "platform/scene/layer_mask.h"
#include "platform/scene/math.h"
#include "platform/scene/ref.h"
#include "platform/scene/type_info.h"

namespace zirh {

class GameObject;
class Component;

// Names for an enumeration's values, so data may write "Blue" instead of 0.
template <class E> struct EnumNames {
  static constexpr bool defined = false;
};

// A name of something looked up later: a template, a sprite, a sound clip.
template <class Tag> struct NamedRef {
  std::string name;
  bool empty() const { return name.empty(); }
  bool operator==(const NamedRef&) const = default;
};
struct TemplateTag;
using TemplateRef = NamedRef<TemplateTag>;  // a template to instantiate locally

// Context of one field being read: reports errors and defers references until the whole object
// tree exists.
class FieldReader {
 public:
  virtual ~FieldReader() = default;
  [[noreturn]] void Fail(const std::string& message) const { throw DataError(message); }
  // Resolves path later; assign returns an error text, or empty on success.
  virtual void DeferReference(std::string path, std::function<std::string(GameObject*)> assign) = 0;
  // Checks that a template of that name exists (when the reader knows the content).
  virtual void CheckTemplate(const std::string& name) = 0;
  // The number of the layer of that name, or -1 when the content names no such layer.
  virtual int NameToLayer(std::string_view name) const = 0;
};

template <class T, class> struct FieldCodec {
  static_assert(sizeof(T) == 0, "no FieldCodec for this field type");
};

namespace detail {
std::string JsonKind(const nlohmann::json& j);
std::string ReferenceTarget(GameObject* o, Ref<GameObject>& out);
std::string ReferenceTarget(GameObject* o, Ref<Transform>& out);
std::string ComponentMissing(GameObject* o, const char* typeName);
void ReadLayerMask(const nlohmann::json& j, LayerMask& out, FieldReader& r);
}  // namespace detail

template <> struct FieldCodec<bool> {
  static void Read(const nlohmann::json& j, bool& out, FieldReader& r) {
    if (!j.is_boolean()) r.Fail("expected true or false, got " + detail::JsonKind(j));
    out = j.get<bool>();
  }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static void Read(const nlohmann::json& j, T& out, FieldReader& r) {
    if (!j.is_number_integer()) r.Fail("expected a whole number, got " + detail::JsonKind(j));
    out = j.get<T>();
  }
};

template <class T> struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static void Read(const nlohmann::json& j, T& out, FieldReader& r) {
    if (!j.is_number()) r.Fail("expected a number, got " + detail::JsonKind(j));
    out = j.get<T>();
  }
};

template <class E> struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static void Read(const nlohmann::json& j, E& out, FieldReader& r) {
    if (j.is_number_integer()) {
      out = static_cast<E>(j.get<int>());
      return;
    }
    if constexpr (EnumNames<E>::defined) {
      if (j.is_string()) {
        auto s = j.get<std::string>();
        int i = 0;
        for (const char* n : EnumNames<E>::names) {
          if (s == n) { out = static_cast<E>(i); return; }
          ++i;
        }
        r.Fail("unknown value \"" + s + "\"");
      }
    }
    r.Fail("expected an enumeration value, got " + detail::JsonKind(j));
  }
};

template <> struct FieldCodec<std::string> {
  static void Read(const nlohmann::json& j, std::string& out, FieldReader& r) {
    if (!j.is_string()) r.Fail("expected text, got " + detail::JsonKind(j));
    out = j.get<std::string>();
  }
};

template <> struct FieldCodec<Vec2> {
  static void Read(const nlohmann::json& j, Vec2& out, FieldReader& r) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
      r.Fail("expected [x, y], got " + detail::JsonKind(j));
    out = {j[0].get<float>(), j[1].get<float>()};
  }
};

template <> struct FieldCodec<Vec3> {
  static void Read(const nlohmann::json& j, Vec3& out, FieldReader& r) {
    if (!j.is_array() || j.size() < 2 || j.size() > 3) r.Fail("expected [x, y] or [x, y, z], got " + detail::JsonKind(j));
    for (auto& e : j)
      if (!e.is_number()) r.Fail("expected numbers in [x, y, z]");
    out = {j[0].get<float>(), j[1].get<float>(), j.size() == 3 ? j[2].get<float>() : 0.0f};
  }
};

template <> struct FieldCodec<Color> {
  static void Read(const nlohmann::json& j, Color& out, FieldReader& r) {
    auto color = ColorFromData(j);
    if (!color) r.Fail("expected a colour \"#rrggbb\", \"#rrggbbaa\", \"#rgb\" or [r, g, b, a], got " + detail::JsonKind(j));
    out = *color;
  }
};

template <> struct FieldCodec<LayerMask> {
  static void Read(const nlohmann::json& j, LayerMask& out, FieldReader& r) { detail::ReadLayerMask(j, out, r); }
};

template <class Tag> struct FieldCodec<NamedRef<Tag>> {
  static void Read(const nlohmann::json& j, NamedRef<Tag>& out, FieldReader& r) {
    if (j.is_null()) { out.name.clear(); return; }
    if (!j.is_string()) r.Fail("expected a name, got " + detail::JsonKind(j));
    out.name = j.get<std::string>();
    if constexpr (std::is_same_v<Tag, TemplateTag>) r.CheckTemplate(out.name);
  }
};

template <class T> struct FieldCodec<std::vector<T>> {
  static void Read(const nlohmann::json& j, std::vector<T>& out, FieldReader& r) {
    if (!j.is_array()) r.Fail("expected a list, got " + detail::JsonKind(j));
    out.clear();
    out.resize(j.size());  // sized once: deferred references point into the elements
    for (size_t i = 0; i < j.size(); ++i) {
      try {
        FieldCodec<T>::Read(j[i], out[i], r);
      } catch (const DataError& e) {
        r.Fail("element " + std::to_string(i) + ": " + e.what());
      }
    }
  }
};

// A value shared with others at run time (a unit's target list shared with its munitions).
template <class T> struct FieldCodec<std::shared_ptr<T>> {
  static void Read(const nlohmann::json& j, std::shared_ptr<T>& out, FieldReader& r) {
    auto value = std::make_shared<T>();
    FieldCodec<T>::Read(j, *value, r);
    out = std::move(value);
  }
};

template <class T> struct FieldCodec<Ref<T>> {
  static void Read(const nlohmann::json& j, Ref<T>& out, FieldReader& r) {
    if (j.is_null()) { out.Reset(); return; }
    if (!j.is_string()) r.Fail("expected a path to an object, got " + detail::JsonKind(j));
    Ref<T>* target = &out;
    r.DeferReference(j.get<std::string>(), [target](GameObject* o) -> std::string {
      if constexpr (std::is_same_v<T, GameObject> || std::is_same_v<T, Transform>) {
        return detail::ReferenceTarget(o, *target);
      } else {
        T* c = o->template GetComponent<T>();
        if (!c) return detail::ComponentMissing(o, T::StaticType().name.c_str());
        *target = Ref<T>(c);
        return {};
      }
    });
  }
};

template <class R>
  requires DescribedRecord<R>
struct FieldCodec<R> {
  static const std::vector<FieldInfo>& Fields() {
    static const std::vector<FieldInfo> fields = [] {
      std::vector<FieldInfo> f;
      FieldList<R> list(f);
      R::Describe(list);
      return f;
    }();
    return fields;
  }
  static void Read(const nlohmann::json& j, R& out, FieldReader& r) {
    if (!j.is_object()) r.Fail("expected an object, got " + detail::JsonKind(j));
    for (auto& [key, value] : j.items()) {
      const FieldInfo* field = nullptr;
      for (auto& f : Fields())
        if (f.name == key) field = &f;
      if (!field) r.Fail("unknown field \"" + key + "\"");
      try {
        field->read(&out, value, r);
      } catch (const DataError& e) {
        r.Fail("field \"" + key + "\": " + e.what());
      }
    }
  }
};
}  // namespace zirh
