#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/tds/TdsTypes.h"

namespace corvane::tds {

// A stand-in for SQL Server's wire, for tests: listens on 127.0.0.1 at an
// ephemeral port and speaks enough TDS 7.4 for FreeTDS's ODBC driver to log
// in, run batches and remote procedure calls, and cancel. It records every
// request as it arrived and answers from a script; every login succeeds. Each client is served in
// a thread of its own; the destructor ends them all.
class TdsListener {
 public:
  TdsListener();
  ~TdsListener();
  TdsListener(const TdsListener&) = delete;
  TdsListener& operator=(const TdsListener&) = delete;

  uint16_t Port() const { return port_; }

  // A batch or call whose text contains `fragment` gets `reply`: the first
  // rule that matches, in the order given. Any other gets a bare DONE.
  void Script(const std::string& fragment, const TdsReply& reply);

  // The requests received so far, in order; those of `kind` alone.
  std::vector<TdsRequest> Requests() const;
  std::vector<TdsRequest> Requests(TdsRequest::Kind kind) const;

 private:
  void AcceptClients();
  TdsReply Answer(const TdsRequest& request);

  int socket_ = -1;
  uint16_t port_ = 0;
  std::thread acceptor_;
  mutable std::mutex mutex_;  // guards what follows
  std::vector<std::pair<std::string, TdsReply>> script_;
  std::vector<TdsRequest> requests_;
  std::vector<int> clients_;
  std::vector<std::thread> conversations_;
};

}  // namespace corvane::tds
