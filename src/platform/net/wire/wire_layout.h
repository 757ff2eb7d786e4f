// Layout: a message's byte layout as one list of its fields in wire order, each with its bounds.
// The same list writes the message, reads it from untrusted bytes, gives the fewest bytes it can
// take (to refuse list counts the rest cannot hold) and the offset of a field, for the room server
// to rewrite one field of a message it relays.
//
//   struct Remove {
//     int32_t viewId = 0;
//     using Layout = wire::Layout<field::Fixed<&Remove::viewId>>;
//   };
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "platform/net/wire/wire_reader.h"
#include "platform/net/wire/wire_value.h"
#include "platform/net/wire/wire_writer.h"

namespace zirh::wire {

namespace detail {

template <auto Member> struct MemberOf;
template <class M, class T, T M::*P> struct MemberOf<P> {
  using Message = M;
  using Type = T;
};

template <auto A, auto B> constexpr bool SameMember() {
  if constexpr (std::is_same_v<decltype(A), decltype(B)>) return A == B;
  else return false;
}

// Fixed-size values, by their C++ type: their size and the reader's and writer's calls for them.
template <class T, std::size_t Bytes, auto Put, auto Get> struct FixedCodecOf {
  static constexpr std::size_t kBytes = Bytes;
  static void Write(WireWriter& w, const T& v) { (w.*Put)(v); }
  static bool Read(WireReader& r, T& v) { return (r.*Get)(v); }
};
template <class T> struct FixedCodec;
template <> struct FixedCodec<uint8_t> : FixedCodecOf<uint8_t, 1, &WireWriter::U8, &WireReader::U8> {};
template <> struct FixedCodec<uint16_t> : FixedCodecOf<uint16_t, 2, &WireWriter::U16, &WireReader::U16> {};
template <> struct FixedCodec<uint32_t> : FixedCodecOf<uint32_t, 4, &WireWriter::U32, &WireReader::U32> {};
template <> struct FixedCodec<int32_t> : FixedCodecOf<int32_t, 4, &WireWriter::I32, &WireReader::I32> {};
template <> struct FixedCodec<float> : FixedCodecOf<float, 4, &WireWriter::F32, &WireReader::F32> {};
template <> struct FixedCodec<double> : FixedCodecOf<double, 8, &WireWriter::F64, &WireReader::F64> {};
template <> struct FixedCodec<bool> : FixedCodecOf<bool, 1, &WireWriter::Bool, &WireReader::Bool> {};  // 0 or 1
template <> struct FixedCodec<WireVec3> : FixedCodecOf<WireVec3, 12, &WireWriter::Vec3, &WireReader::Vec3> {};

// A list element: a record with its own layout, or a fixed-size value.
template <class T> struct ElementCodec : FixedCodec<T> {};
template <class T>
  requires requires { typename T::Layout; }
struct ElementCodec<T> {
  static constexpr std::size_t kBytes = T::Layout::kMinBytes;
  static void Write(WireWriter& w, const T& v) { T::Layout::Write(w, v); }
  static bool Read(WireReader& r, T& v) { return T::Layout::Read(r, v); }
};

// A tagged value; the smallest is a tag and a bool.
template <std::size_t MaxStringBytes> struct ValueCodec {
  static constexpr std::size_t kBytes = 2;
  static void Write(WireWriter& w, const WireValue& v) { w.Value(v); }
  static bool Read(WireReader& r, WireValue& v) { return r.Value(v, MaxStringBytes); }
};

// A field written and read whole by the codec of its type.
template <auto Member, class Codec> struct ByCodec {
  using Message = typename MemberOf<Member>::Message;
  static constexpr auto kMember = Member;
  static constexpr std::size_t kMinBytes = Codec::kBytes;
  static void Write(WireWriter& w, const Message& m) { Codec::Write(w, m.*Member); }
  static bool Read(WireReader& r, Message& m) { return Codec::Read(r, m.*Member); }
};

// Lists are written capped at their bound, so a list that is too long still encodes.
inline std::size_t Capped(std::size_t size, std::size_t bound) { return size < bound ? size : bound; }

}  // namespace detail

namespace field {

// A fixed-size field: u8, u16, u32, i32, f32, f64, bool (a byte, 0 or 1) or a vector of three f32.
template <auto Member>
struct Fixed : detail::ByCodec<Member, detail::FixedCodec<typename detail::MemberOf<Member>::Type>> {
  static std::size_t Bytes(const typename Fixed::Message&) { return Fixed::kMinBytes; }
};

// UTF-8 text: a u16 byte count, then the bytes; refused over MaxBytes when read.
template <auto Member, std::size_t MaxBytes> struct Text {
  using Message = typename detail::MemberOf<Member>::Message;
  static constexpr auto kMember = Member;
  static constexpr std::size_t kMinBytes = 2;
  static void Write(WireWriter& w, const Message& m) { w.String(m.*Member); }
  static bool Read(WireReader& r, Message& m) { return r.String(m.*Member, MaxBytes); }
  static std::size_t Bytes(const Message& m) { return 2 + detail::Capped((m.*Member).size(), 0xFFFF); }
};

// An enumeration as its underlying integer; values outside First..Last are refused when read.
template <auto Member, auto Last, auto First = 0> struct Enum {
  using Message = typename detail::MemberOf<Member>::Message;
  using Type = typename detail::MemberOf<Member>::Type;
  using Underlying = std::underlying_type_t<Type>;
  using Codec = detail::FixedCodec<Underlying>;
  static constexpr auto kMember = Member;
  static constexpr std::size_t kMinBytes = Codec::kBytes;
  static void Write(WireWriter& w, const Message& m) { Codec::Write(w, static_cast<Underlying>(m.*Member)); }
  static bool Read(WireReader& r, Message& m) {
    Underlying v;
    if (!Codec::Read(r, v)) return false;
    constexpr auto first = static_cast<Underlying>(First);
    bool inRange = v <= static_cast<Underlying>(Last);
    if constexpr (first > 0) inRange = inRange && v >= first;
    if (!inRange) {
      r.Fail(ReadError::BadValue);
      return false;
    }
    m.*Member = static_cast<Type>(v);
    return true;
  }
  static std::size_t Bytes(const Message&) { return Codec::kBytes; }
};

// A u16 count, then the elements (records with a layout, or fixed-size values); refused over
// MaxCount, or when the rest of the message cannot hold that many of the smallest element.
template <auto Member, std::size_t MaxCount,
          class Codec = detail::ElementCodec<typename detail::MemberOf<Member>::Type::value_type>>
struct List {
  using Message = typename detail::MemberOf<Member>::Message;
  static constexpr auto kMember = Member;
  static constexpr std::size_t kMinBytes = 2;
  static void Write(WireWriter& w, const Message& m) {
    const auto& list = m.*Member;
    const std::size_t n = detail::Capped(list.size(), MaxCount);
    w.U16(static_cast<uint16_t>(n));
    for (std::size_t i = 0; i < n; ++i) Codec::Write(w, list[i]);
  }
  static bool Read(WireReader& r, Message& m) {
    auto& list = m.*Member;
    std::size_t n;
    if (!r.Count(n, MaxCount, Codec::kBytes)) return false;
    list.resize(n);
    for (auto& e : list)
      if (!Codec::Read(r, e)) return false;
    return true;
  }
};

// The typed values of a call or a spawn: a list of tagged values, strings within MaxStringBytes.
template <auto Member, std::size_t MaxCount, std::size_t MaxStringBytes>
struct Values : List<Member, MaxCount, detail::ValueCodec<MaxStringBytes>> {};

// A record with its own layout, inline.
template <auto Member>
struct Record : detail::ByCodec<Member, detail::ElementCodec<typename detail::MemberOf<Member>::Type>> {};

}  // namespace field

template <class... Field> struct Layout {
  // The fewest bytes the fields take (every list empty, every text empty).
  static constexpr std::size_t kMinBytes = (Field::kMinBytes + ... + 0);

  template <class M> static void Write(WireWriter& w, const M& m) { (Field::Write(w, m), ...); }

  // Reads the fields in order and stops at the first that fails; the reader holds why.
  template <class M> static bool Read(WireReader& r, M& m) { return (Field::Read(r, m) && ...); }

  // Where the field starts in the message's body. Every field before it must have a size of its
  // own (not a list), so that the offset is the sum of theirs.
  template <auto Member, class M> static std::size_t OffsetOf(const M& m) {
    constexpr std::size_t index = IndexOf<Member>();
    static_assert(index < sizeof...(Field), "the field is not in this layout");
    return BytesBefore<index>(m, std::index_sequence_for<Field...>{});
  }

 private:
  template <auto Member> static constexpr std::size_t IndexOf() {
    constexpr bool matches[] = {detail::SameMember<Field::kMember, Member>()..., false};
    std::size_t i = 0;
    while (i < sizeof...(Field) && !matches[i]) ++i;
    return i;
  }
  template <std::size_t N, class M, std::size_t... I> static std::size_t BytesBefore(const M& m, std::index_sequence<I...>) {
    return (BytesIfBefore<(I < N), Field>(m) + ... + 0);
  }
  template <bool Before, class F, class M> static std::size_t BytesIfBefore(const M& m) {
    if constexpr (Before) return F::Bytes(m);
    else return 0;
  }
};

}  // namespace zirh::wire
