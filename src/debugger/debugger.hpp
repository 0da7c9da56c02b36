// The debugger of `pomki dev --debug`: a Debug Adapter Protocol server on
// 127.0.0.1 that an editor's generic debug client attaches to. It works from
// C++ on the game's Lua state, through the engine's own hook (script/hooks),
// so whatever a script does with the debug library never switches it off:
// breakpoints by file and line (with conditions), pause, step in, over and
// out, the call stack, locals, upvalues and globals with expandable tables,
// evaluation in a stopped frame, and a stop on every script error.
//
// Owned by the session loop. poll() once a frame answers requests while the
// game runs; a stop happens inside the hook (or the error handler) and serves
// the client there until it resumes, asking the host to keep the window alive.
#pragma once

#include <lua.hpp>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/error.hpp"
#include "debugger/active_lines.hpp"
#include "debugger/dap_socket.hpp"
#include "debugger/dap_wire.hpp"
#include "script/hooks.hpp"

namespace debugger {

inline constexpr std::uint16_t DEFAULT_PORT = 4711;
// At most this many entries of a table or of the globals are listed.
inline constexpr int MAX_VARIABLES = 500;

// What the session lends the debugger.
struct Host {
  std::filesystem::path root;      // the project folder: sources are named relative to it
  std::function<void()> keep_alive;  // while stopped: handle window events, a few ms at most
  std::function<bool()> closing;     // the window is being closed: resume and let the game end
  std::function<void()> resumed;     // after a stop: the game's time must not jump
};

// Until the debugger starts: learns the lines of the chunks the game loads
// first (main.lua and what it requires), which the debugger then takes over.
class EarlyChunks {
 public:
  EarlyChunks();
  ~EarlyChunks();
  EarlyChunks(const EarlyChunks&) = delete;
  EarlyChunks& operator=(const EarlyChunks&) = delete;
  active_lines::LoadedLines take() { return std::move(lines_); }

 private:
  active_lines::LoadedLines lines_;
};

class Debugger {
 public:
  // `loaded`: the lines of chunks loaded before the debugger started.
  static Result<std::unique_ptr<Debugger>> start(lua_State* L, std::uint16_t port, Host host,
                                                 active_lines::LoadedLines loaded = {});
  ~Debugger();
  Debugger(const Debugger&) = delete;
  Debugger& operator=(const Debugger&) = delete;

  std::uint16_t port() const { return listener_.port(); }
  // Accepts a client and answers what it sent; the game is running.
  void poll();

 private:
  Debugger(lua_State* L, dap_socket::Listener listener, Host host, active_lines::LoadedLines loaded);

  enum class Step { None, In, Over, Out };
  struct Breakpoint {
    int id = 0;
    int requested = 0;  // the line the client asked for
    int line = 0;       // where it stops: the first line with code from `requested` on
    bool verified = false;
    bool pending = false;  // its file has not been loaded yet
    std::string message;   // why it is not verified
    std::string condition;
  };
  struct Ref {  // what a variablesReference names, while stopped
    enum Kind { Locals, Upvalues, Globals, Value } kind;
    int level = 0;
    int value_ref = LUA_NOREF;  // registry reference of a table, for Value
  };

  void read_client(int wait_ms);
  void handle(const nlohmann::json& request);
  void respond(const nlohmann::json& request, bool success, nlohmann::json body = nlohmann::json::object(),
               const std::string& message = "");
  void event(const std::string& name, nlohmann::json body = nlohmann::json::object());
  void client_gone();

  void on_load(lua_State* T, const std::string& chunk_name);
  // Places a breakpoint on the file's lines with code (none known: the file is not loaded yet).
  static void place(Breakpoint& bp, const std::set<int>* lines);
  nlohmann::json describe_breakpoint(const Breakpoint& bp, const std::string& path) const;
  void on_line(lua_State* T, lua_Debug* ar);
  void on_error(lua_State* T);
  void stop(lua_State* T, const std::string& reason, const std::string& text);
  void resume();
  void update_hook();

  // Requests that need a stopped thread.
  nlohmann::json stack_trace(const nlohmann::json& args);
  nlohmann::json scopes(const nlohmann::json& args);
  nlohmann::json variables(const nlohmann::json& args);
  Result<nlohmann::json> evaluate(const nlohmann::json& args);
  nlohmann::json describe(lua_State* T, int idx, const std::string& name);
  // Pushes the environment a condition or an evaluation runs in at `level`.
  void push_frame_env(lua_State* T, int level);
  Result<bool> run_in_frame(lua_State* T, int level, const std::string& expression, int results);

  std::string path_of(const char* source);
  std::string relative(const std::string& path) const;
  static int depth(lua_State* T);

  lua_State* L_;
  dap_socket::Listener listener_;
  Host host_;
  dap_wire::Reader reader_;
  std::int64_t seq_ = 1;
  bool configured_ = false;
  std::map<std::string, std::vector<Breakpoint>> breakpoints_;  // by absolute path
  int next_breakpoint_id_ = 1;
  active_lines::LoadedLines loaded_;
  std::unordered_map<std::string, std::string> paths_;            // chunk source -> absolute path
  hooks::Id hook_ = 0;
  Step step_ = Step::None;
  int step_depth_ = 0;
  bool pause_requested_ = false;
  bool in_hook_ = false;
  // While stopped:
  lua_State* stopped_ = nullptr;
  bool resume_ = false;
  std::vector<Ref> refs_;
};

}  // namespace debugger
