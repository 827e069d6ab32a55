#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "tests/tds/TdsTypes.h"

namespace corvane::tds {

// One client's conversation with the listener, on a connected socket:
// PRELOGIN (no encryption), LOGIN7, SQL batches, remote procedure calls and
// attentions. Every request goes to `answer`, which records it and says what
// to reply. A message it cannot read is reported as Unreadable and ends the
// conversation, so the client sees an error rather than waiting.
class TdsConnection {
 public:
  using Answer = std::function<TdsReply(const TdsRequest&)>;

  TdsConnection(int socket, Answer answer) : socket_(socket), answer_(std::move(answer)) {}

  // Returns when the client goes away or a message cannot be read.
  void Serve();

 private:
  bool ReadMessage(uint8_t& type, std::string& payload);
  void Send(const std::string& payload);
  void Prelogin();
  void Login(const std::string& payload);
  void Batch(const std::string& payload);
  void Rpc(const std::string& payload);
  void Attention();
  // Writes `reply`'s tokens; a remote procedure call's result ends with its
  // return status and DONEPROC.
  void Reply(const TdsReply& reply, bool procedure);

  int socket_;
  Answer answer_;
  size_t packetSize_ = 4096;
};

}  // namespace corvane::tds
