// Many ENet peers on one ENet host (one UDP socket, one address), speaking raw room protocol
// bytes or nothing at all: hostile crowds for the room server over real ENet on loopback.
#pragma once

#include <enet/enet.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/net/wire/wire_codec.h"

namespace zirh::testing_room {

class EnetCrowd {
 public:
  struct Member {
    ENetPeer* peer = nullptr;
    bool connected = false;
    bool closed = false;
    uint32_t closeCode = 0;
    std::vector<wire::Message> got;
  };
  // Called once a member is connected, to send its first messages (nothing: a silent member).
  using OnConnect = std::function<void(EnetCrowd&, int index)>;

  EnetCrowd(uint16_t port, int count, OnConnect onConnect) : members_(count), onConnect_(std::move(onConnect)) {
    host_ = enet_host_create(nullptr, static_cast<std::size_t>(count), 2, 0, 0);
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = port;
    for (auto& m : members_) {
      m.peer = enet_host_connect(host_, &address, 2, 0);
      m.peer->data = &m;
    }
  }
  ~EnetCrowd() { enet_host_destroy(host_); }
  EnetCrowd(const EnetCrowd&) = delete;
  EnetCrowd& operator=(const EnetCrowd&) = delete;

  void Send(int index, const wire::Message& m) {
    std::vector<uint8_t> bytes;
    wire::Encode(m, bytes);
    enet_peer_send(members_[index].peer, 0, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
  }

  void Poll() {
    ENetEvent ev;
    while (enet_host_service(host_, &ev, 0) > 0) {
      auto* m = static_cast<Member*>(ev.peer->data);
      if (ev.type == ENET_EVENT_TYPE_CONNECT) {
        m->connected = true;
        if (onConnect_) onConnect_(*this, static_cast<int>(m - members_.data()));
      } else if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
        m->closed = true;
        m->closeCode = ev.data;
      } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
        wire::Message msg;
        if (wire::Decode({ev.packet->data, ev.packet->dataLength}, msg) == wire::DecodeStatus::Ok) m->got.push_back(std::move(msg));
        enet_packet_destroy(ev.packet);
      }
    }
    enet_host_flush(host_);
  }

  std::vector<Member>& Members() { return members_; }
  int Count(const std::function<bool(const Member&)>& pred) const {
    int n = 0;
    for (const auto& m : members_) n += pred(m) ? 1 : 0;
    return n;
  }

 private:
  ENetHost* host_ = nullptr;
  std::vector<Member> members_;
  OnConnect onConnect_;
};

}  // namespace zirh::testing_room
