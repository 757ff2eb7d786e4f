// How each field type is read from content data: numbers, text, vectors, colours, layer masks
// (by names or number), enums (by number or name), lists, records, references by path and names
// of templates or assets. Everything that touches the JSON value lives in field_codec.cpp, so the
// .cpp files that describe types do not compile the JSON library.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/scene/data_error.h"
#include "platform/scene/game_object.h"
#include "platform/scene/layer_mask.h"
#include "platform/scene/math.h"
#include "platform/scene/ref.h"
#include "platform/scene/type_info.h"

namespace zirh {

class GameObject;
class Component;

// An enumeration without names is read by number only.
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

// Records described with ZIRH_RECORD can be fields (a JSON object of their fields).
template <class T>
concept DescribedRecord = requires(FieldList<T>& l) { T::Describe(l); };

namespace detail {
std::string JsonKind(const nlohmann::json& j);
std::string ReferenceTarget(GameObject* o, Ref<GameObject>& out);
std::string ReferenceTarget(GameObject* o, Ref<Transform>& out);
std::string ComponentMissing(GameObject* o, const char* typeName);
void ReadLayerMask(const nlohmann::json& j, LayerMask& out, FieldReader& r);

// Defined in field_codec.cpp for every integral and floating-point type.
template <class T> void ReadInteger(const nlohmann::json& j, T& out, FieldReader& r);
template <class T> void ReadFloat(const nlohmann::json& j, T& out, FieldReader& r);
// An enumeration's value by number, or by one of names (none: numbers only).
int ReadEnum(const nlohmann::json& j, std::span<const char* const> names, FieldReader& r);
// False for null (out cleared), else the text; anything else fails with what was expected.
bool ReadName(const nlohmann::json& j, std::string& out, FieldReader& r);
bool ReadPath(const nlohmann::json& j, std::string& out, FieldReader& r);
// The number of elements of a list, failing on anything else; and one element.
size_t ListSize(const nlohmann::json& j, FieldReader& r);
const nlohmann::json& ListElement(const nlohmann::json& j, size_t i);
// Reads an object's keys into the record by its field list.
void ReadRecord(const nlohmann::json& j, void* record, const std::vector<FieldInfo>& fields, FieldReader& r);
}  // namespace detail

template <> struct FieldCodec<bool> {
  static void Read(const nlohmann::json& j, bool& out, FieldReader& r);
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static void Read(const nlohmann::json& j, T& out, FieldReader& r) { detail::ReadInteger(j, out, r); }
};

template <class T> struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static void Read(const nlohmann::json& j, T& out, FieldReader& r) { detail::ReadFloat(j, out, r); }
};

template <class E> struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static void Read(const nlohmann::json& j, E& out, FieldReader& r) {
    std::span<const char* const> names;
    if constexpr (EnumNames<E>::defined) names = EnumNames<E>::names;
    out = static_cast<E>(detail::ReadEnum(j, names, r));
  }
};

template <> struct FieldCodec<std::string> {
  static void Read(const nlohmann::json& j, std::string& out, FieldReader& r);
};

template <> struct FieldCodec<Vec2> {
  static void Read(const nlohmann::json& j, Vec2& out, FieldReader& r);
};

template <> struct FieldCodec<Vec3> {
  static void Read(const nlohmann::json& j, Vec3& out, FieldReader& r);
};

template <> struct FieldCodec<Color> {
  static void Read(const nlohmann::json& j, Color& out, FieldReader& r);
};

template <> struct FieldCodec<LayerMask> {
  static void Read(const nlohmann::json& j, LayerMask& out, FieldReader& r) { detail::ReadLayerMask(j, out, r); }
};

template <class Tag> struct FieldCodec<NamedRef<Tag>> {
  static void Read(const nlohmann::json& j, NamedRef<Tag>& out, FieldReader& r) {
    if (!detail::ReadName(j, out.name, r)) return;
    if constexpr (std::is_same_v<Tag, TemplateTag>) r.CheckTemplate(out.name);
  }
};

template <class T> struct FieldCodec<std::vector<T>> {
  static void Read(const nlohmann::json& j, std::vector<T>& out, FieldReader& r) {
    size_t size = detail::ListSize(j, r);
    out.clear();
    out.resize(size);  // sized once: deferred references point into the elements
    for (size_t i = 0; i < size; ++i) {
      try {
        FieldCodec<T>::Read(detail::ListElement(j, i), out[i], r);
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
    std::string path;
    if (!detail::ReadPath(j, path, r)) { out.Reset(); return; }
    Ref<T>* target = &out;
    r.DeferReference(std::move(path), [target](GameObject* o) -> std::string {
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
  static void Read(const nlohmann::json& j, R& out, FieldReader& r) { detail::ReadRecord(j, &out, Fields(), r); }
};
}  // namespace zirh
