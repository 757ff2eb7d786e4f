// The transport abstraction under the room connection and the room server: peers, two channels.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zirh {

// Reliable is ordered and exact; Unreliable is sequenced (late packets are dropped, never reordered).
enum class Channel : uint8_t { Reliable = 0, Unreliable = 1 };

using PeerId = uint32_t;

// Why a link closed, as the transport saw it. The room protocol's own causes travel as `code`.
enum class LinkClosed : uint8_t {
  ByRemote,    // the other side disconnected; `code` holds what it sent
  ByLocal,     // we called Disconnect
  TimedOut,    // the other side stopped answering
  Refused,     // the connection never came up (no server there, or the server had no room)
};

struct TransportEvent {
  enum class Kind : uint8_t { Connected, Disconnected, Received };
  Kind kind = Kind::Received;
  PeerId peer = 0;
  Channel channel = Channel::Reliable;
  LinkClosed closed = LinkClosed::ByRemote;
  uint32_t code = 0;               // disconnect data sent by the remote side
  std::string address;             // Connected only: the remote side's address, without the port
  std::vector<uint8_t> data;       // Received only; reused between polls so polling does not allocate
};

// One client's link to a server. Not thread safe: one thread connects, sends and polls.
class ClientTransport {
 public:
  virtual ~ClientTransport() = default;
  // Starts connecting; a Connected or Disconnected(Refused) event follows from Poll.
  virtual bool Connect(const std::string& host, uint16_t port, std::string& error) = 0;
  virtual void Send(Channel channel, std::span<const uint8_t> data) = 0;
  // Sends what is queued, receives what arrived and returns the next event, if any.
  virtual bool Poll(TransportEvent& out) = 0;
  // Closes after the queued reliable data is delivered; the remote side sees `code`, and a
  // Disconnected event (ByLocal) follows here.
  virtual void Disconnect(uint32_t code) = 0;
  virtual void Flush() = 0;
};

// A server's side: many peers. Not thread safe: the serving thread owns it.
class ServerTransport {
 public:
  virtual ~ServerTransport() = default;
  virtual bool Listen(const std::string& host, uint16_t port, std::string& error) = 0;
  // False when the data was not queued: the peer is gone or closing, or the data is over
  // MaxPacketBytes.
  virtual bool Send(PeerId peer, Channel channel, std::span<const uint8_t> data) = 0;
  // Like ClientTransport::Poll; waits up to timeoutMs for the first event when nothing is ready.
  virtual bool Poll(TransportEvent& out, int timeoutMs) = 0;
  // Closes after the queued reliable data reaches the peer, which sees `code`; a Disconnected
  // event (ByLocal, or TimedOut if the peer never answers) follows here too.
  virtual void Disconnect(PeerId peer, uint32_t code) = 0;
  // Closes at once and throws away what is still queued for the peer, which sees `code`; for a
  // peer that does not take its data. A Disconnected event (ByLocal) follows.
  virtual void Drop(PeerId peer, uint32_t code) = 0;
  virtual void Flush() = 0;
  // Silence after which a peer is dropped with a TimedOut event; applies to peers that connect later.
  virtual void SetPeerTimeout(int ms) = 0;
  // Bytes sent to the peer that it has not yet acknowledged (or, unreliable, not yet sent).
  virtual std::size_t QueuedBytes(PeerId peer) const = 0;
  // The largest packet Send takes.
  virtual std::size_t MaxPacketBytes() const = 0;
  // Milliseconds on the transport's clock (the virtual clock of an in-memory network).
  virtual uint64_t NowMs() const = 0;
};

}  // namespace zirh
