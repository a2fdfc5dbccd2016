/*
 * Relays TCP connections on loopback and holds every chunk back for a fixed time. Start opens a
 * listening socket and runs Accept on its own thread, which pairs each client with a new
 * connection to the target port in a Link. A Link runs two DelayedPipes, one per direction, each
 * with a reader and a writer thread joined by a queue of chunks stamped with their due time.
 * Teardown goes in order: acceptor, links, listening socket.
 */
#include "bench/delay_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <string>

namespace eoc::bench {
namespace {

using Clock = std::chrono::steady_clock;

sockaddr_in Loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// Switches off Nagle's algorithm; otherwise small writes could wait for an acknowledgement and add
// to the set delay.
void NoDelay(int fd) {
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// One direction of a link: a reader takes the bytes as they come and stamps
// them; a writer hands each chunk on once its delay is over, in order.
class DelayedPipe {
 public:
  DelayedPipe(int from, int to, std::chrono::microseconds delay)
      : from_(from), to_(to), delay_(delay), reader_([this] { Read(); }), writer_([this] {
          Write();
        }) {}
  // Only waits: a reader blocked in read does not wake by itself, so the owner must shut the
  // sockets down first, as ~Link does.
  ~DelayedPipe() {
    reader_.join();
    writer_.join();
  }

 private:
  struct Chunk {
    Clock::time_point due;
    std::string bytes;  // empty: the sending side closed
  };

  void Read() {
    char buf[65536];
    for (;;) {
      const ssize_t n = ::read(from_, buf, sizeof buf);
      // End of stream and read errors both become an empty chunk. It queues behind the data, so
      // the close is delayed too and overtakes nothing.
      Push(n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string());
      if (n <= 0) return;
    }
  }
  void Push(std::string bytes) {
    std::lock_guard<std::mutex> lock(mu_);
    // The due time counts from arrival, so delays do not add up: with 5 ms, chunks read at 0 and 1
    // ms are due at 5 and 6 ms.
    queue_.push_back({Clock::now() + delay_, std::move(bytes)});
    ready_.notify_one();
  }
  void Write() {
    // The default timer slack (50 us) would stretch every delay.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    for (;;) {
      Chunk c;
      {
        std::unique_lock<std::mutex> lock(mu_);
        ready_.wait(lock, [this] { return !queue_.empty(); });
        c = std::move(queue_.front());
        queue_.pop_front();
      }
      // Sleeps without the lock, so the reader can go on stamping chunks meanwhile.
      std::this_thread::sleep_until(c.due);
      if (c.bytes.empty()) {
        ::shutdown(to_, SHUT_WR);
        return;
      }
      std::size_t done = 0;
      while (done < c.bytes.size()) {
        const ssize_t n = ::write(to_, c.bytes.data() + done, c.bytes.size() - done);
        if (n <= 0) {
          ::shutdown(from_, SHUT_RD);  // the reader ends too
          // Leaves the inner loop only; the writer keeps taking chunks until the reader's empty
          // one ends it.
          break;
        }
        done += static_cast<std::size_t>(n);
      }
    }
  }

  int from_, to_;
  std::chrono::microseconds delay_;
  std::mutex mu_;
  std::condition_variable ready_;
  std::deque<Chunk> queue_;
  // Declared last because the threads start during construction and use the members above.
  std::thread reader_, writer_;
};

}  // namespace

struct DelayProxy::Link {
  Link(int client, int server, std::chrono::microseconds delay)
      : client_fd(client), server_fd(server) {
    up = std::make_unique<DelayedPipe>(client, server, delay);
    down = std::make_unique<DelayedPipe>(server, client, delay);
  }
  // Order matters: the shutdowns wake blocked threads, the resets join them, and only then are the
  // descriptors closed, so no thread can use a number already given to another file.
  ~Link() {
    ::shutdown(client_fd, SHUT_RDWR);
    ::shutdown(server_fd, SHUT_RDWR);
    up.reset();
    down.reset();
    ::close(client_fd);
    ::close(server_fd);
  }
  int client_fd, server_fd;
  std::unique_ptr<DelayedPipe> up, down;
};

DelayProxy::DelayProxy() = default;

platform::Status DelayProxy::Start(int target_port, std::chrono::microseconds one_way) {
  target_port_ = target_port;
  one_way_ = one_way;
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = Loopback(0);
  socklen_t len = sizeof a;
  if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::listen(listen_fd_, 64) != 0 ||
      ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    return platform::Status::Internal("delay proxy: cannot listen on 127.0.0.1");
  }
  port_ = ntohs(a.sin_port);
  acceptor_ = std::thread([this] { Accept(); });
  return platform::Status::Ok();
}

void DelayProxy::Accept() {
  for (;;) {
    pollfd p{listen_fd_, POLLIN, 0};
    // The timeout lets an idle acceptor look at stopping_ about every 50 ms.
    if (::poll(&p, 1, 50) < 0) return;
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (stopping_) return;
    }
    if (!(p.revents & POLLIN)) continue;
    const int client = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in to = Loopback(target_port_);
    if (server < 0 || ::connect(server, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
      ::close(client);
      if (server >= 0) ::close(server);
      continue;
    }
    NoDelay(client);
    NoDelay(server);
    std::lock_guard<std::mutex> lock(mu_);
    links_.push_back(std::make_unique<Link>(client, server, one_way_));
  }
}

DelayProxy::~DelayProxy() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopping_ = true;
  }
  if (acceptor_.joinable()) acceptor_.join();
  // Needs no lock: the acceptor has ended, so nothing can add a link any more.
  links_.clear();
  if (listen_fd_ >= 0) ::close(listen_fd_);
}

namespace {
// Where the port of postgresql://user@host:port/db... stands: [begin, end).
bool PortSpan(const std::string& url, std::size_t& begin, std::size_t& end) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string::npos) return false;
  const std::size_t host = scheme + 3;
  end = url.find_first_of("/?", host);
  if (end == std::string::npos) end = url.size();
  const std::size_t at = url.rfind('@', end);
  const std::size_t colon = url.rfind(':', end);
  // With me@db:5432/x behind the scheme, the '@' stands before the last colon and the span covers
  // 5432. With u:p@db/x the last colon comes before the '@' and parts user from password, so no
  // port is found.
  if (colon == std::string::npos || colon < host || (at != std::string::npos && at > colon))
    return false;
  begin = colon + 1;
  return true;
}
}  // namespace

std::string UrlWithPort(const std::string& url, int port) {
  std::size_t b = 0, e = 0;
  if (!PortSpan(url, b, e)) return url;
  return url.substr(0, b) + std::to_string(port) + url.substr(e);
}

int PortOf(const std::string& url) {
  std::size_t b = 0, e = 0;
  if (!PortSpan(url, b, e)) return 0;
  return std::atoi(url.substr(b, e - b).c_str());
}

}  // namespace eoc::bench
