/*
 * Serves a debug client from inside the running game, without a thread of its own. While the game
 * runs, poll() accepts a client and handles its requests. The line hook and the error observer
 * lead to stop(), which blocks inside the Lua callback and goes on serving requests until one sets
 * resume_, so the frames being inspected stay alive. Request handlers mostly just change
 * breakpoints_, step_ and pause_requested_; update_hook() must follow such a change, because it
 * decides whether the line hook is installed. The entries of refs_ last for one stop.
 */
#include "debugger/debugger.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "base/msg.hpp"
#include "script/lua_bind.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

namespace debugger {

namespace {

// The client is shown a single thread; stops in a coroutine are reported under this id too.
constexpr int kThread = 1;
// What a second client hears before it is closed.
const std::string& refusal() {
  // Framed once and reused. Its seq is fixed at 0, since it goes to a connection that has no
  // session and must not use up a number of seq_.
  static const std::string text = dap_wire::frame(
      {{"seq", 0},
       {"type", "event"},
       {"event", "output"},
       {"body", {{"category", "important"}, {"output", "pomki: a debugger is attached already\n"}}}});
  return text;
}

// n counts bytes, so the cut may fall inside a UTF-8 character; dap_wire::frame replaces the
// broken piece when the message is written.
std::string clip(std::string s, std::size_t n) {
  if (s.size() > n) s = s.substr(0, n) + "…";
  return s;
}

// The text of a Lua value for a variables list.
std::string show(lua_State* T, int idx) {
  // Uses raw type checks and never calls __tostring, so listing variables runs no game code.
  switch (lua_type(T, idx)) {
    case LUA_TNIL: return "nil";
    case LUA_TBOOLEAN: return lua_toboolean(T, idx) ? "true" : "false";
    case LUA_TNUMBER: {
      // lua_tostring changes a number into a string in place. Working on a copy keeps the variable
      // a number and keeps lua_next working when the value is a table key.
      lua_pushvalue(T, idx);
      std::string s = lua_tostring(T, -1);
      lua_pop(T, 1);
      return s;
    }
    case LUA_TSTRING: {
      size_t len = 0;
      const char* s = lua_tolstring(T, idx, &len);
      return "\"" + clip(std::string(s, len), 200) + "\"";
    }
    default: return fmt::format("{}: {}", luaL_typename(T, idx), lua_topointer(T, idx));
  }
}

}  // namespace

// Records the lines of chunks loaded before the debugger exists, so that start() can be given them
// as `loaded` and breakpoints in those files need not wait for a reload.
EarlyChunks::EarlyChunks() {
  lua::set_load_observer([this](lua_State* T, const std::string& name) { lines_.record(T, name); });
}

// The observer captures `this`, so it must not outlive the object. This clears the load observer,
// so the object has to be gone before Debugger::start installs its own.
EarlyChunks::~EarlyChunks() { lua::set_load_observer({}); }

// The listener is opened first, so a port that cannot be used leaves no observers behind. The
// observers hold a raw pointer to the Debugger; it lives on the heap, so moving the returned
// unique_ptr does not disturb them.
Result<std::unique_ptr<Debugger>> Debugger::start(lua_State* L, std::uint16_t port, Host host,
                                                  active_lines::LoadedLines loaded) {
  auto listener = dap_socket::Listener::open(port);
  if (!listener) return listener.error();
  std::unique_ptr<Debugger> d(new Debugger(L, std::move(*listener), std::move(host), std::move(loaded)));
  lua::set_error_observer([raw = d.get()](lua_State* T) { raw->on_error(T); });
  lua::set_load_observer([raw = d.get()](lua_State* T, const std::string& name) { raw->on_load(T, name); });
  return d;
}

Debugger::Debugger(lua_State* L, dap_socket::Listener listener, Host host, active_lines::LoadedLines loaded)
    : L_(L), listener_(std::move(listener)), host_(std::move(host)), loaded_(std::move(loaded)) {}

// The observers and the hook point at this object and go first. L_ must still be open here, since
// the hook is removed from it. The closing events let an attached client end its session.
Debugger::~Debugger() {
  lua::set_error_observer({});
  lua::set_load_observer({});
  if (hook_ != 0) hooks::remove(L_, hook_);
  if (listener_.attached()) {
    event("terminated");
    event("exited", {{"exitCode", 0}});
  }
}

// ---- the wire

void Debugger::poll() {
  // A new client starts with an empty reader; otherwise half a message or a lasting error from the
  // previous client would spoil its stream.
  if (listener_.accept_one(refusal())) reader_ = dap_wire::Reader{};
  if (listener_.attached()) read_client(0);
}

// Used by poll() with no wait and by stop() with a short one. One read may bring several messages,
// so they are handled until none is whole. Handling one may drop the client, as "disconnect" does,
// which is why attached() is tested on each round. client_gone() is called at the end, in one
// place, whichever way the client was lost.
void Debugger::read_client(int wait_ms) {
  const bool was = listener_.attached();
  const std::string bytes = listener_.receive(wait_ms);
  if (!bytes.empty()) reader_.feed(bytes);
  while (listener_.attached()) {
    auto message = reader_.next();
    if (!message) break;
    if (!*message) {
      msg::warn("{}; the debugger client is dropped", message->error().display());
      listener_.drop_client();
      break;
    }
    handle(**message);
  }
  if (was && !listener_.attached()) client_gone();
}

void Debugger::respond(const json& request, bool success, json body, const std::string& message) {
  // Responses and events draw from the same seq_ counter; request_seq tells the client which
  // request this answers.
  json r = {{"seq", seq_++},
            {"type", "response"},
            {"request_seq", request.value("seq", 0)},
            {"success", success},
            {"command", request.value("command", "")}};
  if (!body.is_null()) r["body"] = std::move(body);
  if (!success) r["message"] = message;
  listener_.send(dap_wire::frame(r));
}

void Debugger::event(const std::string& name, json body) {
  listener_.send(dap_wire::frame({{"seq", seq_++}, {"type", "event"}, {"event", name}, {"body", std::move(body)}}));
}

void Debugger::client_gone() {
  // Nobody to stop for: the game runs on as without a debugger.
  breakpoints_.clear();
  step_ = Step::None;
  pause_requested_ = false;
  configured_ = false;
  // Ends the loop in stop(), which then cleans up through resume().
  if (stopped_) resume_ = true;
  update_hook();
}

// ---- requests

void Debugger::handle(const json& request) {
  if (!request.is_object() || request.value("type", "") != "request" || !request["command"].is_string()) return;
  const std::string command = request["command"];
  const json args = request.contains("arguments") && request["arguments"].is_object() ? request["arguments"] : json::object();
  try {
    if (command == "initialize") {
      respond(request, true,
              {{"supportsConfigurationDoneRequest", true},
               {"supportsConditionalBreakpoints", true},
               {"supportsEvaluateForHovers", true}});
      event("initialized");
    } else if (command == "attach" || command == "launch" || command == "setExceptionBreakpoints") {
      // Nothing to do: the game is running already, and on_error() stops on errors whatever
      // filters the client sets.
      respond(request, true);
    } else if (command == "configurationDone") {
      configured_ = true;
      respond(request, true);
    } else if (command == "setBreakpoints") {
      const json source = args.value("source", json::object());
      const std::string path = source.is_object() ? source.value("path", "") : "";
      if (path.empty()) return respond(request, false, json::object(), "setBreakpoints needs source.path");
      // Made absolute and normalised in the same way as active_lines::path_of_source, so the key
      // matches the paths of loaded chunks.
      const std::string key = fs::absolute(path).lexically_normal().string();
      const std::set<int>* code = loaded_.find(key);
      auto& list = breakpoints_[key];
      // The request carries the file's full set of breakpoints, so the old list is replaced and
      // not added to.
      list.clear();
      json out = json::array();
      const json wanted = args.value("breakpoints", json::array());
      for (const json& b : wanted.is_array() ? wanted : json::array()) {
        if (!b.is_object() || !b["line"].is_number_integer()) continue;
        const json cond = b.value("condition", json());
        Breakpoint bp;
        bp.id = next_breakpoint_id_++;
        bp.requested = b["line"];
        bp.condition = cond.is_string() ? cond.get<std::string>() : "";
        place(bp, code);
        out.push_back(describe_breakpoint(bp, path));
        list.push_back(std::move(bp));
      }
      // An empty list must not stay in the map, because update_hook() takes a map with entries as
      // a reason to keep the line hook.
      if (list.empty()) breakpoints_.erase(key);
      update_hook();
      respond(request, true, {{"breakpoints", out}});
    } else if (command == "threads") {
      respond(request, true, {{"threads", json::array({{{"id", kThread}, {"name", "main"}}})}});
    } else if (command == "pause") {
      pause_requested_ = true;
      update_hook();
      respond(request, true);
    } else if (command == "continue" || command == "next" || command == "stepIn" || command == "stepOut") {
      if (!stopped_) return respond(request, false, json::object(), "the game is not stopped");
      step_ = command == "next" ? Step::Over : command == "stepIn" ? Step::In : command == "stepOut" ? Step::Out : Step::None;
      // The depth at the stop is what "next" and "stepOut" are later measured against in
      // on_line(). Setting resume_ only ends the loop in stop(); Lua goes on once that returns.
      step_depth_ = depth(stopped_);
      resume_ = true;
      respond(request, true, command == "continue" ? json{{"allThreadsContinued", true}} : json::object());
    } else if (command == "disconnect") {
      // The answer has to go out before the connection is closed. read_client() then sees that the
      // client is gone and clears its state.
      respond(request, true);
      listener_.drop_client();
    } else if (command == "stackTrace" || command == "scopes" || command == "variables" || command == "evaluate") {
      // These read the frames of the stopped thread, which exist only inside stop().
      if (!stopped_) return respond(request, false, json::object(), "the game is not stopped");
      if (command == "stackTrace") return respond(request, true, stack_trace(args));
      if (command == "scopes") return respond(request, true, scopes(args));
      if (command == "variables") return respond(request, true, variables(args));
      auto r = evaluate(args);
      if (!r) return respond(request, false, json::object(), r.error().display());
      respond(request, true, *r);
    } else {
      respond(request, false, json::object(), "unsupported request: " + clip(command, 64));
    }
  } catch (const json::exception& e) {
    // A field of the wrong type, such as a string for startFrame, makes the JSON library throw;
    // the client gets a failed response and the session goes on.
    respond(request, false, json::object(), std::string("bad arguments: ") + e.what());
  }
}

// ---- stopping

void Debugger::update_hook() {
  // A line hook slows down all Lua code, so it is installed only while something can stop the
  // game. hook_ is 0 when none is installed, which makes repeated calls harmless.
  const bool wanted = !breakpoints_.empty() || step_ != Step::None || pause_requested_;
  if (wanted && hook_ == 0) {
    hook_ = hooks::add(L_, {LUA_MASKLINE, 0, [this](lua_State* T, lua_Debug* ar) { on_line(T, ar); }});
  } else if (!wanted && hook_ != 0) {
    hooks::remove(L_, hook_);
    hook_ = 0;
  }
}

// Counts the active calls on T: lua_getstack fails at the first level that does not exist. A
// function called from the main chunk gives 2 when nothing lies below the chunk.
int Debugger::depth(lua_State* T) {
  lua_Debug ar;
  int d = 0;
  while (lua_getstack(T, d, &ar)) ++d;
  return d;
}

// Remembers the path for each source, since on_line() asks on every line while breakpoints exist.
std::string Debugger::path_of(const char* source) {
  auto it = paths_.find(source);
  if (it != paths_.end()) return it->second;
  return paths_.emplace(source, active_lines::path_of_source(source)).first->second;
}

void Debugger::place(Breakpoint& bp, const std::set<int>* lines) {
  bp.line = bp.requested;
  bp.verified = false;
  bp.pending = lines == nullptr;
  bp.message.clear();
  if (lines == nullptr) {
    bp.message = "the file is not loaded yet";
    return;
  }
  const auto at = lines->lower_bound(bp.requested);
  if (at == lines->end()) {
    bp.message = fmt::format("no code on line {} or after it", bp.requested);
    return;
  }
  bp.line = *at;
  bp.verified = true;
}

json Debugger::describe_breakpoint(const Breakpoint& bp, const std::string& path) const {
  json b = {{"id", bp.id}, {"verified", bp.verified}, {"line", bp.line}, {"source", {{"path", path}}}};
  if (!bp.verified) b["message"] = bp.message;
  return b;
}

void Debugger::on_load(lua_State* T, const std::string& chunk_name) {
  const std::string path = loaded_.record(T, chunk_name);
  if (path.empty()) return;
  const auto file = breakpoints_.find(path);
  if (file == breakpoints_.end()) return;
  // Pending breakpoints find their lines; a reloaded file may move them.
  for (Breakpoint& bp : file->second) {
    // place() starts again from bp.requested, not from the line found last time, so repeated
    // reloads do not push the breakpoint further down. The copy shows whether the client needs to
    // hear of a change.
    const Breakpoint before = bp;
    place(bp, loaded_.find(path));
    if (bp.verified == before.verified && bp.line == before.line) continue;
    if (listener_.attached()) event("breakpoint", {{"reason", "changed"}, {"breakpoint", describe_breakpoint(bp, path)}});
  }
}

std::string Debugger::relative(const std::string& path) const {
  // Purely lexical, without touching the disk. With root /g, /g/src/a.lua becomes src/a.lua; a
  // path outside the root begins with ".." and is returned whole.
  const fs::path rel = fs::path(path).lexically_relative(fs::absolute(host_.root).lexically_normal());
  if (rel.empty() || *rel.begin() == "..") return path;
  return rel.generic_string();
}

void Debugger::on_line(lua_State* T, lua_Debug* ar) {
  // Expressions run by the debugger trigger the hook as well; stopping in them would nest one stop
  // inside another.
  if (in_hook_ || stopped_) return;
  if (pause_requested_) {
    pause_requested_ = false;
    return stop(T, "pause", "");
  }
  if (step_ != Step::None) {
    const int d = depth(T);
    // With a stop at depth 3, Over ends on a line at depth 3 or less, so returning to the caller
    // counts and deeper calls are passed by. Out needs depth 2 or less, and In takes the very next
    // line.
    if (step_ == Step::In || (step_ == Step::Over && d <= step_depth_) || (step_ == Step::Out && d < step_depth_)) {
      step_ = Step::None;
      return stop(T, "step", "");
    }
  }
  if (breakpoints_.empty()) return;
  // Fetches the source only now, after the cheaper tests, because this runs for every line
  // executed. currentline is already filled in for a line event.
  if (!lua_getinfo(T, "S", ar)) return;
  const auto file = breakpoints_.find(path_of(ar->source));
  if (file == breakpoints_.end()) return;
  // A breakpoint whose file was never seen loading (code from elsewhere) stops where it was asked.
  const auto bp = std::find_if(file->second.begin(), file->second.end(), [&](const Breakpoint& b) {
    return b.line == ar->currentline && (b.verified || b.pending);
  });
  if (bp == file->second.end()) return;
  if (!bp->condition.empty()) {
    in_hook_ = true;
    // Level 0 is the function whose line is about to run; one result is asked for, so the value is
    // the condition's truth.
    const Result<bool> hit = run_in_frame(T, 0, bp->condition, 1);
    in_hook_ = false;
    // A condition that fails stops too: the author should see why.
    if (hit && !*hit) return;
  }
  stop(T, "breakpoint", "");
}

// Stops where the error was raised. The traceback is cut from the text, since the client can ask
// for the frames with stackTrace.
void Debugger::on_error(lua_State* T) {
  if (!listener_.attached() || stopped_ || in_hook_) return;
  std::string text = lua::error_text(T, LUA_ERRRUN, 1);
  if (auto tb = text.find("\nstack traceback:"); tb != std::string::npos) text.resize(tb);
  stop(T, "exception", text);
}

void Debugger::stop(lua_State* T, const std::string& reason, const std::string& text) {
  if (!listener_.attached()) return;
  // Set before the event goes out, because the requests that follow it are refused while stopped_
  // is null.
  stopped_ = T;
  resume_ = false;
  json body = {{"reason", reason}, {"threadId", kThread}, {"allThreadsStopped", true}};
  if (!text.empty()) {
    body["text"] = text;
    body["description"] = text;
  }
  event("stopped", body);
  // Ends when a request resumes the game, the client leaves or the host is closing. Waiting at
  // most 16 ms at a time lets keep_alive run about 60 times a second.
  while (!resume_ && listener_.attached()) {
    if (host_.keep_alive) host_.keep_alive();
    if (host_.closing && host_.closing()) break;
    read_client(16);
  }
  // Runs however the loop ended, so references and stopped_ do not outlive the stop.
  resume();
}

void Debugger::resume() {
  // The registry references kept inspected tables from being collected. Once they are released,
  // the variablesReference numbers given out during this stop mean nothing, and the next stop
  // counts from 1 again.
  for (const Ref& r : refs_)
    if (r.value_ref != LUA_NOREF) luaL_unref(L_, LUA_REGISTRYINDEX, r.value_ref);
  refs_.clear();
  stopped_ = nullptr;
  update_hook();
  if (listener_.attached()) event("continued", {{"threadId", kThread}, {"allThreadsContinued", true}});
  if (host_.resumed) host_.resumed();
}

// ---- the stopped thread

json Debugger::stack_trace(const json& args) {
  const int start = args.value("startFrame", 0);
  const int levels = args.value("levels", 0);
  json frames = json::array();
  lua_Debug ar;
  int total = 0;
  // Walks all levels even when only a part is wanted, because totalFrames needs the full count.
  // startFrame 20 with levels 20 gives levels 20 to 39, with ids 21 to 40; levels 0 sets no limit.
  for (int level = 0; lua_getstack(stopped_, level, &ar); ++level) {
    ++total;
    if (level < start || (levels > 0 && static_cast<int>(frames.size()) >= levels)) continue;
    lua_getinfo(stopped_, "nSl", &ar);
    // Ids are level + 1; scopes() and evaluate() subtract the 1 again. currentline is -1 where no
    // line is known, hence the max.
    json f = {{"id", level + 1}, {"line", std::max(ar.currentline, 0)}, {"column", 1}};
    const std::string name = ar.name ? ar.name : (ar.what && std::string_view(ar.what) == "main" ? "main chunk" : "?");
    f["name"] = name;
    // C functions have no source file to open, so the client is asked to show them faintly.
    if (ar.what && ar.what[0] != 'C') {
      const std::string path = path_of(ar.source);
      f["source"] = {{"name", relative(path)}, {"path", path}};
    } else {
      f["presentationHint"] = "subtle";
    }
    frames.push_back(std::move(f));
  }
  return {{"stackFrames", frames}, {"totalFrames", total}};
}

json Debugger::scopes(const json& args) {
  const int level = args.value("frameId", 1) - 1;
  json out = json::array();
  const std::pair<Ref::Kind, const char*> kinds[] = {
      {Ref::Locals, "Locals"}, {Ref::Upvalues, "Upvalues"}, {Ref::Globals, "Globals"}};
  for (const auto& [kind, name] : kinds) {
    // A reference is the entry's position in refs_ counted from 1, since 0 tells the client that
    // there is nothing to expand. Nothing is read from Lua until variables() is asked for that
    // number.
    refs_.push_back(Ref{kind, level, LUA_NOREF});
    out.push_back({{"name", name},
                   {"variablesReference", static_cast<int>(refs_.size())},
                   {"expensive", kind == Ref::Globals}});
  }
  return {{"scopes", out}};
}

json Debugger::describe(lua_State* T, int idx, const std::string& name) {
  json v = {{"name", name}, {"value", show(T, idx)}, {"type", luaL_typename(T, idx)}, {"variablesReference", 0}};
  if (lua_type(T, idx) == LUA_TTABLE) {
    // luaL_ref pops the copy, leaving the stack as it was. The registry entry keeps the table
    // alive and within reach until resume().
    lua_pushvalue(T, idx);
    refs_.push_back(Ref{Ref::Value, 0, luaL_ref(T, LUA_REGISTRYINDEX)});
    v["variablesReference"] = static_cast<int>(refs_.size());
  }
  return v;
}

json Debugger::variables(const json& args) {
  const int n = args.value("variablesReference", 0);
  json out = json::array();
  if (n < 1 || n > static_cast<int>(refs_.size())) return {{"variables", out}};
  // A copy, because describe() may add to refs_ and move its storage.
  const Ref ref = refs_[n - 1];
  lua_State* T = stopped_;
  lua::StackGuard guard(T);
  lua_Debug ar;
  if (ref.kind == Ref::Locals || ref.kind == Ref::Upvalues) {
    if (!lua_getstack(T, ref.level, &ar)) return {{"variables", out}};
    if (ref.kind == Ref::Locals) {
      for (int i = 1; const char* name = lua_getlocal(T, &ar, i); ++i) {
        // Names starting with "(" are Lua's own temporaries, such as loop state, and not variables
        // of the script.
        if (name[0] != '(') out.push_back(describe(T, -1, name));
        lua_pop(T, 1);
      }
    } else {
      lua_getinfo(T, "f", &ar);
      for (int i = 1; const char* name = lua_getupvalue(T, -1, i); ++i) {
        // Upvalues of C functions have an empty name.
        out.push_back(describe(T, -1, name[0] ? name : "?"));
        lua_pop(T, 1);
      }
    }
    return {{"variables", out}};
  }
  if (ref.kind == Ref::Globals) lua_pushglobaltable(T);
  else lua_rawgeti(T, LUA_REGISTRYINDEX, ref.value_ref);
  const int table = lua_gettop(T);
  lua_pushnil(T);
  while (lua_next(T, table) != 0 && static_cast<int>(out.size()) < MAX_VARIABLES) {
    // String keys appear as they are and others in brackets, so key 1 becomes "[1]". The type test
    // keeps lua_tostring away from number keys, which it would convert and so break lua_next.
    std::string name = lua_type(T, -2) == LUA_TSTRING ? lua_tostring(T, -2) : "[" + show(T, -2) + "]";
    out.push_back(describe(T, -1, name));
    // Pops the value and leaves the key, which lua_next needs to find the next pair.
    lua_pop(T, 1);
  }
  // Sorted as text, so "[10]" comes before "[2]". The cap is applied earlier: a large table shows
  // the entries reached first, not the first by name.
  std::sort(out.begin(), out.end(), [](const json& a, const json& b) { return a["name"] < b["name"]; });
  return {{"variables", out}};
}

void Debugger::push_frame_env(lua_State* T, int level) {
  // A table of the frame's upvalues and locals (later ones shadow earlier),
  // falling back on the globals.
  lua_newtable(T);
  const int env = lua_gettop(T);
  lua_Debug ar;
  if (lua_getstack(T, level, &ar)) {
    lua_getinfo(T, "f", &ar);
    // Upvalues go in before locals, so a local of the same name wins; among locals, the one
    // declared last does. These are copies: assigning to a name in an expression changes this
    // table and not the frame's variable. _ENV is left out, as the globals are reached through
    // __index.
    for (int i = 1; const char* name = lua_getupvalue(T, -1, i); ++i) {
      if (name[0] && std::string_view(name) != "_ENV") lua_setfield(T, env, name);
      else lua_pop(T, 1);
    }
    lua_pop(T, 1);
    for (int i = 1; const char* name = lua_getlocal(T, &ar, i); ++i) {
      if (name[0] != '(') lua_setfield(T, env, name);
      else lua_pop(T, 1);
    }
  }
  lua_newtable(T);
  lua_pushglobaltable(T);
  lua_setfield(T, -2, "__index");
  lua_setmetatable(T, env);
}

// Tries the text as an expression first and then as a statement: "hp" compiles as "return hp",
// while "x = 1" only compiles as it stands. With one result wanted, gives its truth and clears the
// stack; otherwise gives true and leaves the results for the caller.
Result<bool> Debugger::run_in_frame(lua_State* T, int level, const std::string& expression, int results) {
  // Stack afterwards: the results (on success), nothing on failure.
  const int top = lua_gettop(T);
  Status loaded = lua::load(T, "return " + expression, "=(debugger)");
  if (!loaded) {
    lua_settop(T, top);
    loaded = lua::load(T, expression, "=(debugger)");
  }
  if (!loaded) {
    lua_settop(T, top);
    return loaded.error();
  }
  // Done before the call, while `level` still counts from the frame being examined; the loaded
  // function is only a value on the stack so far.
  push_frame_env(T, level);
  // The first upvalue of a loaded chunk is its _ENV, so its free names are looked up in the
  // frame's table. lua_setupvalue pops that table only when it succeeds.
  if (!lua_setupvalue(T, -2, 1)) lua_pop(T, 1);
  // Keeps on_line() and on_error() from stopping inside the expression.
  in_hook_ = true;
  const int status = lua_pcall(T, 0, results, 0);
  in_hook_ = false;
  if (status != LUA_OK) {
    std::string text = lua::error_text(T, status, -1);
    lua_settop(T, top);
    return Error::message(text);
  }
  if (results == 1) {
    const bool truthy = lua_toboolean(T, -1) != 0;
    lua_settop(T, top);
    return truthy;
  }
  return true;
}

Result<json> Debugger::evaluate(const json& args) {
  const std::string expression = args.value("expression", "");
  const int level = args.value("frameId", 1) - 1;
  lua_State* T = stopped_;
  const int top = lua_gettop(T);
  const Result<bool> ran = run_in_frame(T, level, expression, LUA_MULTRET);
  if (!ran) return ran.error();
  // Only the first result is shown, so "1, 2" gives 1. A statement leaves no result and is shown
  // as nil.
  json v = lua_gettop(T) > top ? describe(T, top + 1, "") : json{{"value", "nil"}, {"variablesReference", 0}};
  lua_settop(T, top);
  return json{{"result", v["value"]}, {"type", v.value("type", "nil")}, {"variablesReference", v["variablesReference"]}};
}

}  // namespace debugger
