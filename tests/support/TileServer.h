#pragma once

#include "support/Fixtures.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace vexa::test {

// A tile server on 127.0.0.1 for the length of a test, stopped and joined when
// it goes. "/z/x/y.png" answers a 256-pixel PNG whose red is x × 60 and green
// y × 60; "/bad/..." answers bytes that are no picture and "/missing/..." a 404.
class TileServer {
  public:
    TileServer();
    ~TileServer();
    TileServer(const TileServer&) = delete;
    TileServer& operator=(const TileServer&) = delete;

    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int requests() const { return requests_; }
    std::string userAgent() const;

  private:
    void serve();
    void answer(int connection, const std::string& request);
    std::string tilePNG(int x, int y);

    TemporaryFolder folder_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::atomic<int> requests_ = 0;
    mutable std::mutex lock_;
    std::string userAgent_;
};

} // namespace vexa::test
