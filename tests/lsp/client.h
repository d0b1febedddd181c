// A test's client of korlin-lsp: the built server in a process of its own, driven over its
// standard streams as an editor drives it; every answer is waited for with a time limit, so a hang
// fails the test.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using json = nlohmann::json;

// The server's program: the one that the environment's KORLIN_LSP names (the Windows server under
// Wine, say), else the one built here.
inline const char *serverprogram() {
  const char *p = std::getenv("KORLIN_LSP");
  return p && *p ? p : KORLIN_LSP;
}

// A running server and the client end of its streams.
struct client {
  pid_t pid = -1;
  int to = -1, from = -1;
  std::string in;            // bytes received and not yet taken
  std::deque<json> notes;    // notifications received while waiting for an answer
  int nextid = 1;

  client() {
    int a[2], b[2];
    if (pipe(a) || pipe(b)) return;
    pid = fork();
    if (pid == 0) {
      dup2(a[0], 0);
      dup2(b[1], 1);
      close(a[1]);
      close(b[0]);
      execl(serverprogram(), serverprogram(), static_cast<char *>(nullptr));
      _exit(127);
    }
    close(a[0]);
    close(b[1]);
    to = a[1];
    from = b[0];
  }
  ~client() {
    if (to >= 0) close(to);
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (from >= 0) close(from);
  }
  void raw(const std::string &bytes) {
    for (size_t k = 0; k < bytes.size();) {
      ssize_t w = write(to, bytes.data() + k, bytes.size() - k);
      ASSERT_GT(w, 0);
      k += size_t(w);
    }
  }
  void send(const json &m) {
    std::string b = m.dump();
    raw("Content-Length: " + std::to_string(b.size()) + "\r\n\r\n" + b);
  }
  // The next message, or null after seconds without one.
  json next(int seconds = 30) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
      size_t h = in.find("\r\n\r\n");
      if (h != std::string::npos) {
        size_t len = std::stoul(in.substr(in.find(':') + 1));
        if (in.size() >= h + 4 + len) {
          json m = json::parse(in.substr(h + 4, len));
          in.erase(0, h + 4 + len);
          return m;
        }
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      pollfd p{from, POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0) return nullptr;
      char buf[65536];
      ssize_t n = read(from, buf, sizeof buf);
      if (n <= 0) return nullptr;
      in.append(buf, size_t(n));
    }
  }
  // Sends a request and waits for its answer.
  json request(const std::string &method, const json &params, int seconds = 30) {
    int id = nextid++;
    send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
    return answer(id, seconds);
  }
  json answer(const json &id, int seconds = 30) {
    for (;;) {
      json m = next(seconds);
      if (m.is_null()) return {{"timeout", true}};
      if (m.contains("id") && m["id"] == id && !m.contains("method")) return m;
      notes.push_back(m);
    }
  }
  void notify(const std::string &method, const json &params) {
    send({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
  }
  // Takes notifications, those received and those to come, up to the first for which stop holds,
  // which it returns (null after 30 seconds without one); keeps the diagnostics of each.
  json until(const std::function<bool(const json &)> &stop) {
    for (;;) {
      while (!notes.empty()) {
        json m = notes.front();
        notes.pop_front();
        if (m["method"] == "textDocument/publishDiagnostics") latest[m["params"]["uri"]] = m["params"]["diagnostics"];
        if (stop(m)) return m;
      }
      json m = next();
      if (m.is_null()) return nullptr;
      notes.push_back(m);
    }
  }
  // The diagnostics next published for uri.
  json diagnostics(const std::string &uri) {
    json m = until([&](const json &n) { return n["method"] == "textDocument/publishDiagnostics" && n["params"]["uri"] == uri; });
    return m.is_null() ? json{{"timeout", true}} : m["params"]["diagnostics"];
  }
  // The diagnostics last published for each URI that until has taken.
  std::map<std::string, json> latest;
  // The diagnostics of uri once their last publication satisfies want; a failure of the test, and
  // null, when they do not within 30 seconds.
  json diagnosticswhere(const std::string &uri, const std::function<bool(const json &)> &want) {
    auto met = [&] { return latest.count(uri) && want(latest[uri]); };
    if (met() || !until([&](const json &) { return met(); }).is_null()) return latest[uri];
    ADD_FAILURE() << "no diagnostics as wanted for " << uri << ", last " << latest[uri];
    return nullptr;
  }
  // The exit status, once the server has ended (-1 if it has not within 10 seconds).
  int status() {
    for (int i = 0; i < 1000; ++i) {
      int st;
      if (waitpid(pid, &st, WNOHANG) == pid) {
        pid = -1;
        return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      }
      usleep(10000);
    }
    return -1;
  }
};

inline json pos(int line, int ch) { return {{"line", line}, {"character", ch}}; }
inline json range(int l1, int c1, int l2, int c2) { return {{"start", pos(l1, c1)}, {"end", pos(l2, c2)}}; }

inline json doc(const std::string &uri) { return {{"uri", uri}}; }
inline json at(const std::string &uri, int line, int ch) { return {{"textDocument", doc(uri)}, {"position", pos(line, ch)}}; }
inline json opened(const std::string &uri, const std::string &text) {
  return {{"textDocument", {{"uri", uri}, {"languageId", "korlin"}, {"version", 1}, {"text", text}}}};
}

// A new folder for a test's files, under /tmp.
inline std::string tempfolder() {
  char tmpl[] = "/tmp/korlin-lsp-test-XXXXXX";
  return mkdtemp(tmpl) ? std::string(tmpl) : std::string();
}

// The korlin program run on the command line args in folder dir: its console, and its exit status
// in status when asked for.
inline std::string korlinrun(const std::string &dir, const std::string &args, int *status = nullptr) {
  std::string cmd = "cd '" + dir + "' && '" KORLIN "' " + args + " 2>&1", out;
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  int st = pclose(p);
  if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}
