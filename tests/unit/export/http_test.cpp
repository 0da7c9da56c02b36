// http::get against hostile servers on 127.0.0.1: one that drips a body
// forever, and addresses of schemes no download may use.
#include "export/http.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/http_server.hpp"

using namespace std::chrono_literals;
using testing_support::HttpReply;
using testing_support::HttpServer;

namespace {

std::optional<http::Failure> fetch(const std::string& url, const http::Options& options) {
  return http::get(url, 1 << 20, [](std::string_view) -> Status { return {}; }, options);
}

}  // namespace

// Two bytes every half second never stall the transfer, yet the deadline
// ends it; without one it would take minutes.
TEST(Http, DeadlineEndsADripThatNeverStalls) {
  EXPECT_EQ(http::Options{}.deadline, 600s);
  HttpServer server;
  server.route("/t.tar.gz", HttpReply{.body = std::string(1000, 'x'), .drip = 500ms});
  http::Options options;
  options.stall_timeout = 30s;
  options.deadline = 2s;
  const auto start = std::chrono::steady_clock::now();
  auto failure = fetch(server.base() + "/t.tar.gz", options);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind, http::Failure::Kind::Body);
  EXPECT_NE(failure->text.find("timed out"), std::string::npos) << failure->text;
  EXPECT_LT(std::chrono::steady_clock::now() - start, 60s);
}

// Anything but http, https and file fails before a connection is made.
TEST(Http, OnlyHttpHttpsAndFileAddressesAreFetched) {
  HttpServer server;
  const std::string host = server.base().substr(std::string("http://").size());
  http::Options options;
  options.stall_timeout = 1s;
  options.deadline = 3s;
  for (const char* scheme : {"dict", "gopher", "ftp", "telnet", "imap", "smtp", "ldap", "mqtt", "rtsp"}) {
    auto failure = fetch(std::string(scheme) + "://" + host + "/d:word", options);
    ASSERT_TRUE(failure) << scheme;
    EXPECT_EQ(failure->kind, http::Failure::Kind::Request) << scheme;
  }
  EXPECT_EQ(server.connections(), 0);
  server.route("/ok", HttpReply{.body = "fine"});
  EXPECT_FALSE(fetch(server.base() + "/ok", options));
  EXPECT_EQ(server.connections(), 1);
}
