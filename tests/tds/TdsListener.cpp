/*
 * Serves a scripted fake database server on a loopback TCP port, one thread per client. The
 * constructor opens and binds the socket, reads back the port the kernel chose, then starts the
 * accepting thread. Each accepted client gets a thread that runs a TdsConnection, which calls
 * Answer for every request. Answer records the request and picks a reply from the script; the
 * script, the record, the client descriptors and the threads are shared under mutex_. The
 * destructor stops accepting first, then wakes and joins the conversations, and closes descriptors
 * only after the threads using them are joined.
 */
#include "tests/tds/TdsListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "tests/tds/TdsConnection.h"

namespace corvane::tds {

TdsListener::TdsListener() {
  socket_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  // The address was zeroed, so sin_port is 0 and bind picks a free port; getsockname then writes
  // the chosen port back into `address`.
  if (socket_ < 0 || bind(socket_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      listen(socket_, 8) != 0 ||
      getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    // errno is saved before close, which could overwrite it.
    const int error = errno;
    if (socket_ >= 0) close(socket_);
    throw std::runtime_error("the TDS listener cannot listen: " + std::to_string(error));
  }
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { AcceptClients(); });
}

TdsListener::~TdsListener() {
  // Shutting a socket down wakes the thread blocked on it.
  shutdown(socket_, SHUT_RDWR);
  // The acceptor is joined before the socket is closed, so accept4 never runs on a closed
  // descriptor.
  acceptor_.join();
  close(socket_);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Shutdown wakes each conversation blocked reading its client, so the joins below return.
    for (int client : clients_) shutdown(client, SHUT_RDWR);
  }
  for (std::thread& conversation : conversations_) conversation.join();
  for (int client : clients_) close(client);
}

void TdsListener::AcceptClients() {
  while (true) {
    const int client = accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
    // An interrupted accept is retried; any other failure, such as the one the destructor's
    // shutdown causes, ends the thread.
    if (client < 0 && errno == EINTR) continue;
    if (client < 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    clients_.push_back(client);
    conversations_.emplace_back([this, client] {
      // Answer runs on this conversation's thread and takes mutex_ itself.
      TdsConnection(client, [this](const TdsRequest& request) { return Answer(request); }).Serve();
      // The client sees the end of the conversation at once.
      shutdown(client, SHUT_RDWR);
    });
  }
}

void TdsListener::Script(const std::string& fragment, const TdsReply& reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  script_.emplace_back(fragment, reply);
}

std::vector<TdsRequest> TdsListener::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

std::vector<TdsRequest> TdsListener::Requests(TdsRequest::Kind kind) const {
  std::vector<TdsRequest> chosen;
  for (const TdsRequest& request : Requests()) {
    if (request.kind == kind) chosen.push_back(request);
  }
  return chosen;
}

TdsReply TdsListener::Answer(const TdsRequest& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.push_back(request);
  // Logins, attentions and unreadable requests are recorded but get an empty reply.
  if (request.kind != TdsRequest::Kind::Batch && request.kind != TdsRequest::Kind::Rpc) {
    return TdsReply();
  }
  // For example, with rules "SELECT" then "SELECT 1" in that order, the request "SELECT 1" gets
  // the first rule's reply.
  for (const auto& [fragment, reply] : script_) {
    if (request.text.find(fragment) != std::string::npos) return reply;
  }
  return TdsReply();
}

}  // namespace corvane::tds
