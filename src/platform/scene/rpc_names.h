// RpcNames: the wire name of each remote-call handler, found from its member-function pointer.
// TypeBuilder::Rpc records every handler here, so a sender that names the member sends the name
// the other machines dispatch by.
#pragma once

#include <array>
#include <cstring>
#include <deque>
#include <string>

namespace zirh {

// One table per handler type (the type is half of the key); inside it, the pointer's bytes are
// the other half. Comparing bytes rather than the pointers keeps virtual handlers well defined.
template <class Handler> class RpcNames {
 public:
  // The first wire name recorded for a handler stays.
  static void Add(Handler handler, const char* wireName) {
    if (Find(handler)) return;
    Entries().push_back({Bytes(handler), wireName});
  }

  // The handler's wire name, or null when no type registered it. Allocates nothing.
  static const std::string* Find(Handler handler) {
    const Key key = Bytes(handler);
    for (const Entry& e : Entries())
      if (e.key == key) return &e.wireName;
    return nullptr;
  }

 private:
  using Key = std::array<unsigned char, sizeof(Handler)>;
  struct Entry {
    Key key;
    std::string wireName;
  };

  static Key Bytes(Handler handler) {
    Key key;
    std::memcpy(key.data(), &handler, sizeof(Handler));
    return key;
  }
  // Filled while types are described (before main), read afterwards; a deque keeps the names
  // that Find handed out in place when a later type adds its handlers.
  static std::deque<Entry>& Entries() {
    static std::deque<Entry> entries;
    return entries;
  }
};

}  // namespace zirh
