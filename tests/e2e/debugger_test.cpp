// The debugger as an editor meets it: `pomki dev --debug` on a fixture game
// under Xvfb, and a small Debug Adapter Protocol client of our own over
// 127.0.0.1 that sets breakpoints, continues, reads the stack and the
// variables, evaluates, steps, stops on an error and disconnects; and clients
// that misbehave, which never bring the game down.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <thread>

#include "support/background_process.hpp"
#include "support/fixtures.hpp"
#include "support/game.hpp"
#include "support/temp_dir.hpp"

using namespace testing_support;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Speaks the protocol over one blocking loopback socket, without a thread of its own. Requests go
// out framed by `request`; answers are read only inside `wait_for`, which appends received bytes
// to `buffer_` and lets `take` cut whole messages off its front. A message that a wait passes over
// is not offered to later waits, so a test must ask for messages in the order they arrive.
class Client {
 public:
  explicit Client(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Success here means only that the TCP connection was made. A client the debugger is about to
    // turn away counts as connected too, as `second` does in the last test.
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~Client() { close(fd_); }
  bool connected() const { return connected_; }

  // MSG_NOSIGNAL keeps a write to a connection the debugger has closed from ending the test
  // process by SIGPIPE. The send error is dropped; the loss shows up as a null from the next wait.
  void send_raw(const std::string& bytes) { (void)::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  // Returns the sequence number that the answer will carry as `request_seq`. The length in the
  // header counts the bytes of the dumped body, not its characters.
  int request(const std::string& command, json args = json::object()) {
    const int seq = next_++;
    const std::string body = json{{"seq", seq}, {"type", "request"}, {"command", command}, {"arguments", args}}.dump();
    send_raw("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    return seq;
  }
  // The next message that `match` accepts, within `seconds`; null when none came.
  template <class Match>
  json wait_for(Match match, double seconds = 20) {
    // The deadline is fixed once, so a stream of other messages cannot stretch the wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      // One recv may bring several messages, and poll reports nothing for bytes already in
      // `buffer_`. Every complete message is therefore tried before the socket is polled again.
      while (auto m = take()) {
        if (match(*m)) return *m;
        seen_.push_back(*m);
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return nullptr;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return nullptr;
      char buf[65536];
      const ssize_t n = recv(fd_, buf, sizeof buf, 0);
      // A closed connection and a read error give the same null as a timeout; callers cannot tell
      // them apart.
      if (n <= 0) return nullptr;
      buffer_.append(buf, static_cast<std::size_t>(n));
    }
  }
  json response(int seq) {
    // Matching on the request's number lets events arrive between a request and its answer.
    // `request_seq` is looked up only once the type is known, because reading a missing key of a
    // const json is not allowed.
    return wait_for([seq](const json& m) { return m["type"] == "response" && m["request_seq"] == seq; });
  }
  json call(const std::string& command, json args = json::object()) { return response(request(command, args)); }
  json event(const std::string& name) {
    return wait_for([&](const json& m) { return m["type"] == "event" && m["event"] == name; });
  }
  // Discards whatever is still unread on the socket, so a message the test wants to see, such as
  // the refusal in the last test, must be fetched first.
  bool closed_by_peer(double seconds) {
    pollfd p{fd_, POLLIN, 0};
    // The end of the connection also wakes poll as readable, so a peer that closes without a word
    // is noticed at once.
    if (poll(&p, 1, static_cast<int>(seconds * 1000)) <= 0) return false;
    char buf[4096];
    // Pending data would hide the close. This loop empties the socket without blocking, and the
    // recv after it returns 0 only at the end of the stream.
    while (recv(fd_, buf, sizeof buf, MSG_DONTWAIT) > 0) {}
    return recv(fd_, buf, sizeof buf, 0) == 0;
  }

 private:
  // Returns nothing and leaves `buffer_` as it was until the header and the whole body are in. For
  // "Content-Length: 5\r\n\r\n[1,2]" the blank line is found at 17 and n is 5, so 17 + 4 + 5 = 26
  // bytes are needed.
  std::optional<json> take() {
    const auto end = buffer_.find("\r\n\r\n");
    if (end == std::string::npos) return std::nullopt;
    // Takes the number after the first colon, so the length must be the first header field. stoul
    // skips the space and stops at the carriage return.
    const auto n = std::stoul(buffer_.substr(buffer_.find(':') + 1, end));
    if (buffer_.size() < end + 4 + n) return std::nullopt;
    json m = json::parse(buffer_.substr(end + 4, n));
    // Bytes after this message belong to the next one and stay for the next call.
    buffer_.erase(0, end + 4 + n);
    return m;
  }
  int fd_ = -1;
  bool connected_ = false;
  int next_ = 1;
  std::string buffer_;
  std::vector<json> seen_;
};

// Starts a fresh game and debugger for each test. A constructor cannot use ASSERT macros, so a
// failed start leaves `port` at 0, and each test checks that before it connects.
class DebuggerGame : public ::testing::Test {
 protected:
  DebuggerGame() {
    dir.write("game/main.lua", read_fixture("debugger/game/main.lua"));
    dir.write("game/lib/mod.lua", read_fixture("debugger/game/lib/mod.lua"));
    dir.write("game/lib/later.lua", read_fixture("debugger/game/lib/later.lua"));
    ProcessOptions o = game_options(dir);
    o.env["XDG_DATA_HOME"] = (dir.path() / "data").string();
    fs::create_directories(dir.path() / "logs");
    // Port 0 leaves the choice of a free port to the system, so the actual number has to be read
    // from the game's output.
    game.emplace(std::vector<std::string>{POMKI_EXE, "dev", "game", "--debug=0"}, o, dir.path() / "logs");
    const std::regex listening(R"(debugger listening on 127\.0\.0\.1:(\d+))");
    // Polls up to 200 times, 50 ms apart: about ten seconds for the line to appear.
    for (int i = 0; i < 200 && port == 0; ++i) {
      std::smatch m;
      const std::string out = game->out();
      if (std::regex_search(out, m, listening)) port = std::stoi(m[1]);
      else std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  fs::path main_lua() const { return dir.path() / "game" / "main.lua"; }
  fs::path mod_lua() const { return dir.path() / "game" / "lib" / "mod.lua"; }
  fs::path later_lua() const { return dir.path() / "game" / "lib" / "later.lua"; }
  // Tests that set breakpoints call this after configurationDone, so that the breakpoints are in
  // place for the first frames.
  void go() { dir.write("go", ""); }
  // Initialize and configure, with breakpoints per file.
  void attach(Client& c, const std::vector<std::pair<fs::path, json>>& breakpoints) {
    ASSERT_TRUE(c.call("initialize", {{"adapterID", "test"}, {"linesStartAt1", true}})["success"]);
    ASSERT_FALSE(c.event("initialized").is_null());
    ASSERT_TRUE(c.call("attach")["success"]);
    // Each request carries the complete list for its file, since a later one for the same file
    // replaces it. Every list must hold at least one breakpoint on a line with code in a loaded
    // file, because the first answer is expected to be verified.
    for (const auto& [file, lines] : breakpoints) {
      const json r = c.call("setBreakpoints", {{"source", {{"path", file.string()}}}, {"breakpoints", lines}});
      ASSERT_TRUE(r["success"]) << r;
      ASSERT_EQ(r["body"]["breakpoints"].size(), lines.size());
      EXPECT_TRUE(r["body"]["breakpoints"][0]["verified"]);
    }
    ASSERT_TRUE(c.call("configurationDone")["success"]);
  }
  // `ref` comes from a scope or from a variable that has children, so the same call opens both a
  // scope and a nested table.
  json variables(Client& c, int ref) { return c.call("variables", {{"variablesReference", ref}})["body"]["variables"]; }
  // Gives null when no variable has the name, which lets a test check for presence with is_null.
  static json named(const json& vars, const std::string& name) {
    for (const auto& v : vars)
      if (v["name"] == name) return v;
    return nullptr;
  }

  // Declared before `game`, so it is destroyed after it: the folder outlives the process object
  // that uses it.
  TempDir dir;
  std::optional<BackgroundProcess> game;
  int port = 0;
};

TEST_F(DebuggerGame, BreakpointsStackVariablesEvaluateStepsAndAnError) {
  ASSERT_NE(port, 0) << game->out() << game->err();
  Client c(port);
  ASSERT_TRUE(c.connected());
  attach(c, {{main_lua(), json::array({{{"line", 18}, {"condition", "count == 3"}}})},
             {mod_lua(), json::array({{{"line", 4}}})}});
  go();

  // The module's breakpoint comes first, on the first frame.
  json stopped = c.event("stopped");
  ASSERT_FALSE(stopped.is_null()) << game->err();
  EXPECT_EQ(stopped["body"]["reason"], "breakpoint");
  json stack = c.call("stackTrace", {{"threadId", 1}})["body"]["stackFrames"];
  ASSERT_GE(stack.size(), 2u) << stack;
  EXPECT_EQ(stack[0]["source"]["name"], "lib/mod.lua");
  // The debugger reports a resolved path, so the expected one is resolved too before comparing.
  EXPECT_EQ(fs::path(stack[0]["source"]["path"].get<std::string>()), fs::weakly_canonical(mod_lua()));
  EXPECT_EQ(stack[0]["line"], 4);
  EXPECT_EQ(stack[1]["source"]["name"], "main.lua");
  EXPECT_EQ(stack[1]["line"], 18);
  json scopes = c.call("scopes", {{"frameId", stack[0]["id"]}})["body"]["scopes"];
  // By index: 0 holds the locals, 1 the upvalues, 2 the globals.
  ASSERT_EQ(scopes.size(), 3u);
  json locals = variables(c, scopes[0]["variablesReference"]);
  EXPECT_EQ(named(locals, "a")["value"], "1");
  EXPECT_EQ(named(locals, "b")["value"], "100");
  // The caller's upvalues: the counter and the data table, which opens.
  json caller = c.call("scopes", {{"frameId", stack[1]["id"]}})["body"]["scopes"];
  json up = variables(c, caller[1]["variablesReference"]);
  EXPECT_EQ(named(up, "count")["value"], "1");
  json data = named(up, "data");
  ASSERT_FALSE(data.is_null()) << up;
  // A nonzero reference marks a value that can be opened further.
  ASSERT_NE(data["variablesReference"], 0);
  json fields = variables(c, data["variablesReference"]);
  EXPECT_EQ(named(fields, "name")["value"], "\"pomki\"");
  json list = variables(c, named(fields, "list")["variablesReference"]);
  EXPECT_EQ(named(list, "[2]")["value"], "20");
  json globals = variables(c, caller[2]["variablesReference"]);
  EXPECT_FALSE(named(globals, "_update").is_null());
  json ev = c.call("evaluate", {{"expression", "a * b"}, {"frameId", stack[0]["id"]}});
  ASSERT_TRUE(ev["success"]) << ev;
  EXPECT_EQ(ev["body"]["result"], "100");
  // Evaluated in the caller's frame, where `data` and `count` are visible: three list entries plus
  // a count of 1 give 4.
  ev = c.call("evaluate", {{"expression", "#data.list + count"}, {"frameId", stack[1]["id"]}});
  ASSERT_TRUE(ev["success"]) << ev;
  EXPECT_EQ(ev["body"]["result"], "4");
  // An expression that raises an error must come back as a failed answer.
  EXPECT_FALSE(c.call("evaluate", {{"expression", "nosuch.field"}, {"frameId", 1}})["success"]);

  // Step over to the next line, then out to the caller.
  ASSERT_TRUE(c.call("next", {{"threadId", 1}})["success"]);
  stopped = c.event("stopped");
  EXPECT_EQ(stopped["body"]["reason"], "step");
  stack = c.call("stackTrace", {{"threadId", 1}})["body"]["stackFrames"];
  EXPECT_EQ(stack[0]["line"], 5);
  ASSERT_TRUE(c.call("stepOut", {{"threadId", 1}})["success"]);
  c.event("stopped");
  stack = c.call("stackTrace", {{"threadId", 1}})["body"]["stackFrames"];
  EXPECT_EQ(stack[0]["source"]["name"], "main.lua");
  EXPECT_EQ(stack[0]["line"], 19);

  // Without the module's breakpoint, the conditional one holds on the third frame.
  ASSERT_TRUE(c.call("setBreakpoints", {{"source", {{"path", mod_lua().string()}}}, {"breakpoints", json::array()}})["success"]);
  ASSERT_TRUE(c.call("continue", {{"threadId", 1}})["success"]);
  stopped = c.event("stopped");
  EXPECT_EQ(stopped["body"]["reason"], "breakpoint");
  ev = c.call("evaluate", {{"expression", "count"}, {"frameId", 1}});
  EXPECT_EQ(ev["body"]["result"], "3");

  // The error of the fifth frame stops with its message.
  ASSERT_TRUE(c.call("setBreakpoints", {{"source", {{"path", main_lua().string()}}}, {"breakpoints", json::array()}})["success"]);
  ASSERT_TRUE(c.call("continue", {{"threadId", 1}})["success"]);
  stopped = c.event("stopped");
  EXPECT_EQ(stopped["body"]["reason"], "exception");
  EXPECT_NE(stopped["body"]["text"].get<std::string>().find("boom at 105"), std::string::npos) << stopped;
  stack = c.call("stackTrace", {{"threadId", 1}})["body"]["stackFrames"];
  bool at_error = false;
  // The error need not be reported from the top frame, so the whole stack is searched. Frames may
  // lack a source, hence the check before the lookup.
  for (const auto& f : stack) at_error = at_error || (f.contains("source") && f["source"]["name"] == "main.lua" && f["line"] == 19);
  EXPECT_TRUE(at_error) << stack;

  ASSERT_TRUE(c.call("disconnect")["success"]);
  // The game goes on without the debugger; the error is shown as always.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // A wait of zero only asks whether the process has ended; no value means it still runs.
  EXPECT_FALSE(game->wait(std::chrono::milliseconds(0)).has_value()) << game->err();
  EXPECT_NE(game->err().find("boom at 105"), std::string::npos) << game->err();
}

TEST_F(DebuggerGame, BreakpointsMoveToTheNextLineWithCodeAndWaitForTheirFile) {
  ASSERT_NE(port, 0) << game->out() << game->err();
  Client c(port);
  ASSERT_TRUE(c.connected());
  // The handshake is written out because `attach` expects verified breakpoints, and two of these
  // must stay unverified.
  ASSERT_TRUE(c.call("initialize", {{"adapterID", "test"}, {"linesStartAt1", true}})["success"]);
  ASSERT_TRUE(c.call("attach")["success"]);

  // main.lua and lib/mod.lua are loaded at start; lib/later.lua only on the second frame.
  struct Case {
    fs::path file;
    int asked;
    bool verified;
    int line;            // where the answer puts it
    std::string reason;  // the start of an unverified one's message
  };
  const Case cases[] = {
      {main_lua(), 1, true, 4, ""},   // a comment above the first statement
      {main_lua(), 8, true, 9, ""},   // a blank line before a function
      {main_lua(), 17, true, 17, ""},  // code stays where it is
      {main_lua(), 22, true, 23, ""},  // between two functions
      {main_lua(), 40, false, 40, "no code on line 40"},  // past the end of the file
      {mod_lua(), 2, true, 3, ""},
      {later_lua(), 5, false, 5, "the file is not loaded yet"},
  };
  // Grouped by file because one request sets all of a file's breakpoints: five for main.lua, one
  // for each module.
  std::map<fs::path, json> per_file;
  for (const Case& k : cases) {
    json b = {{"line", k.asked}};
    // The breakpoint is still placed and its line can be checked, but it sends no stop ahead of
    // the one awaited in lib/later.lua.
    if (k.asked == 17) b["condition"] = "false";  // never stops
    per_file[k.file].push_back(b);
  }
  std::map<std::pair<fs::path, int>, json> answers;
  for (const auto& [file, lines] : per_file) {
    const json r = c.call("setBreakpoints", {{"source", {{"path", file.string()}}}, {"breakpoints", lines}});
    ASSERT_TRUE(r["success"]) << r;
    ASSERT_EQ(r["body"]["breakpoints"].size(), lines.size()) << r;
    // Answers come in the order of the request, so the index ties each one to the line asked for,
    // even when the breakpoint has moved.
    for (std::size_t i = 0; i < lines.size(); ++i) answers[{file, lines[i]["line"]}] = r["body"]["breakpoints"][i];
  }
  for (const Case& k : cases) {
    const json& a = answers[{k.file, k.asked}];
    EXPECT_EQ(a["verified"], k.verified) << k.file << ":" << k.asked << " " << a;
    EXPECT_EQ(a["line"], k.line) << k.file << ":" << k.asked << " " << a;
    EXPECT_TRUE(a["id"].is_number_integer()) << a;
    // rfind from position 0 tests for a prefix, so the message may go on after the reason.
    if (!k.verified) EXPECT_EQ(a.value("message", "").rfind(k.reason, 0), 0u) << a;
  }
  // Its id is what ties the later "changed" event to this request.
  const json pending = answers[{later_lua(), 5}];
  ASSERT_TRUE(c.call("configurationDone")["success"]);
  go();

  // When the module loads, its breakpoint is placed on the next line with code, and stops there.
  const json changed = c.event("breakpoint");
  ASSERT_FALSE(changed.is_null()) << game->err();
  EXPECT_EQ(changed["body"]["reason"], "changed");
  EXPECT_EQ(changed["body"]["breakpoint"]["id"], pending["id"]);
  EXPECT_EQ(changed["body"]["breakpoint"]["verified"], true);
  EXPECT_EQ(changed["body"]["breakpoint"]["line"], 6);
  const json stopped = c.event("stopped");
  ASSERT_FALSE(stopped.is_null()) << game->err();
  EXPECT_EQ(stopped["body"]["reason"], "breakpoint");
  const json stack = c.call("stackTrace", {{"threadId", 1}})["body"]["stackFrames"];
  ASSERT_FALSE(stack.empty());
  EXPECT_EQ(stack[0]["source"]["name"], "lib/later.lua");
  EXPECT_EQ(stack[0]["line"], 6);
  // `n` is 2 because the module is loaded on the second frame.
  EXPECT_EQ(c.call("evaluate", {{"expression", "n"}, {"frameId", stack[0]["id"]}})["body"]["result"], "2");
  ASSERT_TRUE(c.call("disconnect")["success"]);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(game->wait(std::chrono::milliseconds(0)).has_value()) << game->err();
}

TEST_F(DebuggerGame, ClientsThatMisbehaveNeverBringTheGameDown) {
  ASSERT_NE(port, 0) << game->out() << game->err();
  go();
  {
    // The debugger serves one client at a time, so each of these lives in its own block and hangs
    // up before the next connects.
    Client garbage(port);
    ASSERT_TRUE(garbage.connected());
    garbage.send_raw("this is no protocol\r\n\r\n{}");
    EXPECT_TRUE(garbage.closed_by_peer(10));
  }
  {
    Client huge(port);
    // No body follows, so the debugger has to close on the announced length alone.
    huge.send_raw("Content-Length: 999999999\r\n\r\n");
    EXPECT_TRUE(huge.closed_by_peer(10));
  }
  {
    Client not_json(port);
    // Five bytes of valid JSON, correctly framed, but an array where a request object belongs.
    not_json.send_raw("Content-Length: 5\r\n\r\n[1,2]");
    EXPECT_TRUE(not_json.closed_by_peer(10));
  }
  Client first(port);
  ASSERT_TRUE(first.connected());
  // The answer shows that the debugger has taken this client on, so the next one to connect is the
  // one refused.
  ASSERT_TRUE(first.call("initialize")["success"]);
  Client second(port);
  ASSERT_TRUE(second.connected());
  // Arrives without any request from `second`.
  const json refusal = second.event("output");
  ASSERT_FALSE(refusal.is_null());
  EXPECT_NE(refusal["body"]["output"].get<std::string>().find("a debugger is attached"), std::string::npos);
  EXPECT_TRUE(second.closed_by_peer(10));
  // The first client still gets answers, and so does an unknown request.
  EXPECT_FALSE(first.call("frobnicate")["success"]);
  EXPECT_TRUE(first.call("threads")["success"]);
  EXPECT_FALSE(game->wait(std::chrono::milliseconds(0)).has_value()) << game->err();
}

}  // namespace
