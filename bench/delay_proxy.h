// A forwarding proxy on loopback that delays every byte by a fixed time in
// each direction: a database server behind it answers as over a network
// with twice that round trip. Used by the network benchmark only.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "eoc/status.h"

namespace eoc::bench {

class DelayProxy {
 public:
  DelayProxy();
  ~DelayProxy();
  DelayProxy(const DelayProxy&) = delete;
  DelayProxy& operator=(const DelayProxy&) = delete;

  // Listens on a free port of 127.0.0.1 and forwards each connection to
  // 127.0.0.1:`target_port`, each direction delayed by `one_way`.
  platform::Status Start(int target_port, std::chrono::microseconds one_way);
  int port() const { return port_; }

 private:
  struct Link;
  void Accept();

  int listen_fd_ = -1;
  int port_ = 0;
  int target_port_ = 0;
  std::chrono::microseconds one_way_{0};
  std::thread acceptor_;
  std::mutex mu_;  // guards links_ and stopping_
  bool stopping_ = false;
  std::vector<std::unique_ptr<Link>> links_;
};

// `url` (postgresql://user@host:port/db...) with another port.
std::string UrlWithPort(const std::string& url, int port);
// The port of such a URL; 0 when it names none.
int PortOf(const std::string& url);

}  // namespace eoc::bench
