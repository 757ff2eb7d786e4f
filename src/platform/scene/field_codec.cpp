// The field readers' work on JSON values, kept here so that field types compile without it.
#include "platform/scene/field_codec.h"

#include <cstdint>

#include <nlohmann/json.hpp>

#include "platform/scene/color_parse.h"

namespace zirh {

// Each reader checks the kind of JSON value first and converts it only afterwards. Fail always
// throws a DataError, so code after a failed check never runs and the output keeps its old value.
// Lists and records call the readers of their parts and put the element or field in front of a
// nested message, so the final text gives the way to the bad value.
void FieldCodec<bool>::Read(const nlohmann::json& j, bool& out, FieldReader& r) {
  if (!j.is_boolean()) r.Fail("expected true or false, got " + detail::JsonKind(j));
  out = j.get<bool>();
}

void FieldCodec<std::string>::Read(const nlohmann::json& j, std::string& out, FieldReader& r) {
  if (!j.is_string()) r.Fail("expected text, got " + detail::JsonKind(j));
  out = j.get<std::string>();
}

// The size is tested before the elements, since indexing past the end of a const JSON array is
// undefined.
void FieldCodec<Vec2>::Read(const nlohmann::json& j, Vec2& out, FieldReader& r) {
  if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
    r.Fail("expected [x, y], got " + detail::JsonKind(j));
  out = {j[0].get<float>(), j[1].get<float>()};
}

void FieldCodec<Vec3>::Read(const nlohmann::json& j, Vec3& out, FieldReader& r) {
  if (!j.is_array() || j.size() < 2 || j.size() > 3) r.Fail("expected [x, y] or [x, y, z], got " + detail::JsonKind(j));
  for (auto& e : j)
    if (!e.is_number()) r.Fail("expected numbers in [x, y, z]");
  // Two numbers leave z at 0: [1, 2] reads as (1, 2, 0).
  out = {j[0].get<float>(), j[1].get<float>(), j.size() == 3 ? j[2].get<float>() : 0.0f};
}

void FieldCodec<Color>::Read(const nlohmann::json& j, Color& out, FieldReader& r) {
  auto color = ColorFromData(j);
  if (!color) r.Fail("expected a colour \"#rrggbb\", \"#rrggbbaa\", \"#rgb\" or [r, g, b, a], got " + detail::JsonKind(j));
  out = *color;
}

namespace detail {

// A number written with a decimal point, such as 3.0, is parsed as floating point and so refused
// here.
template <class T> void ReadInteger(const nlohmann::json& j, T& out, FieldReader& r) {
  if (!j.is_number_integer()) r.Fail("expected a whole number, got " + JsonKind(j));
  out = j.get<T>();
}

// Whole numbers are accepted too, so 3 reads as 3.0.
template <class T> void ReadFloat(const nlohmann::json& j, T& out, FieldReader& r) {
  if (!j.is_number()) r.Fail("expected a number, got " + JsonKind(j));
  out = j.get<T>();
}

// The template bodies are visible only in this .cpp, so each type used by the header's codecs
// needs its instantiation here; a type left out compiles but fails to link.
template void ReadInteger(const nlohmann::json&, char&, FieldReader&);
template void ReadInteger(const nlohmann::json&, signed char&, FieldReader&);
template void ReadInteger(const nlohmann::json&, unsigned char&, FieldReader&);
template void ReadInteger(const nlohmann::json&, short&, FieldReader&);
template void ReadInteger(const nlohmann::json&, unsigned short&, FieldReader&);
template void ReadInteger(const nlohmann::json&, int&, FieldReader&);
template void ReadInteger(const nlohmann::json&, unsigned int&, FieldReader&);
template void ReadInteger(const nlohmann::json&, long&, FieldReader&);
template void ReadInteger(const nlohmann::json&, unsigned long&, FieldReader&);
template void ReadInteger(const nlohmann::json&, long long&, FieldReader&);
template void ReadInteger(const nlohmann::json&, unsigned long long&, FieldReader&);
template void ReadFloat(const nlohmann::json&, float&, FieldReader&);
template void ReadFloat(const nlohmann::json&, double&, FieldReader&);

// A name's position is its value: the third name returns 2. The names must therefore follow
// enumerators numbered from 0 without gaps. Whole numbers are returned without consulting the
// names.
int ReadEnum(const nlohmann::json& j, std::span<const char* const> names, FieldReader& r) {
  if (j.is_number_integer()) return j.get<int>();
  if (!names.empty() && j.is_string()) {
    auto s = j.get<std::string>();
    int i = 0;
    for (const char* n : names) {
      if (s == n) return i;
      ++i;
    }
    r.Fail("unknown value \"" + s + "\"");
  }
  r.Fail("expected an enumeration value, got " + JsonKind(j));
}

// The false result for null lets the NamedRef codec skip the check that the template exists.
bool ReadName(const nlohmann::json& j, std::string& out, FieldReader& r) {
  if (j.is_null()) { out.clear(); return false; }
  if (!j.is_string()) r.Fail("expected a name, got " + JsonKind(j));
  out = j.get<std::string>();
  return true;
}

// An empty path is not null: it returns true and is resolved later, while null makes the caller
// reset the reference at once.
bool ReadPath(const nlohmann::json& j, std::string& out, FieldReader& r) {
  if (j.is_null()) return false;
  if (!j.is_string()) r.Fail("expected a path to an object, got " + JsonKind(j));
  out = j.get<std::string>();
  return true;
}

size_t ListSize(const nlohmann::json& j, FieldReader& r) {
  if (!j.is_array()) r.Fail("expected a list, got " + JsonKind(j));
  return j.size();
}

// Does no bounds check; i must be below the result of ListSize.
const nlohmann::json& ListElement(const nlohmann::json& j, size_t i) { return j[i]; }

// Walks the keys present in the data, so fields not mentioned keep the values the record already
// had, and a misspelt key is an error instead of being ignored.
void ReadRecord(const nlohmann::json& j, void* record, const std::vector<FieldInfo>& fields, FieldReader& r) {
  if (!j.is_object()) r.Fail("expected an object, got " + JsonKind(j));
  for (auto& [key, value] : j.items()) {
    const FieldInfo* field = nullptr;
    for (auto& f : fields)
      if (f.name == key) field = &f;
    if (!field) r.Fail("unknown field \"" + key + "\"");
    try {
      field->read(record, value, r);
    } catch (const DataError& e) {
      // Messages nest from the outside in, as in: field "flags": element 2: expected true or
      // false.
      r.Fail("field \"" + key + "\": " + e.what());
    }
  }
}

}  // namespace detail
}  // namespace zirh
