#include "shell/page_scripts.h"

#include <cstring>

namespace lumora::shell {

bool is_app_uri(const char* uri) {
  if (!uri) return false;
  const std::size_t n = std::strlen(kAppOrigin);
  return std::strncmp(uri, kAppOrigin, n) == 0 && (uri[n] == '\0' || uri[n] == '/');
}

namespace {

// The key sits in the outer closure only: no function the page can reach holds it in
// its source text, and every builtin the bridge needs is taken before the page runs.
constexpr const char* kBridge = R"JS((function () {
  "use strict";
  if (window.top !== window || !String(location.href).startsWith("lumora://localhost/")) return;
  var mh = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.lumora;
  if (!mh) return;
  var KEY = "@KEY@";
  var post = mh.postMessage.bind(mh);
  var stringify = JSON.stringify, parse = JSON.parse;
  var isView = ArrayBuffer.isView, AB = ArrayBuffer;
  var PromiseCtor = Promise, StringCtor = String;

  function invoke(cmd, args) {
    if (args === undefined) args = {};
    var message;
    try {
      message = (args instanceof AB || isView(args))
        ? stringify({ key: KEY, cmd: StringCtor(cmd), bytes: true })
        : stringify({ key: KEY, cmd: StringCtor(cmd), args: args });
    } catch (e) {
      return PromiseCtor.reject(StringCtor(e && e.message || e));
    }
    return post(message).then(function (reply) {
      var answer = parse(reply);
      if (answer.ok) return answer.value === undefined ? null : answer.value;
      throw answer.error;
    }, function (e) { throw StringCtor(e && e.message || e); });
  }

  var listeners = Object.create(null);
  var nextId = 1;
  function listen(event, handler) {
    var id = nextId++;
    var name = StringCtor(event);
    (listeners[name] || (listeners[name] = new Map())).set(id, handler);
    return invoke("plugin:event|listen", { event: name, target: { kind: "Any" }, handler: id }).then(function () {
      return function unlisten() {
        var set = listeners[name];
        if (set && set.delete(id)) invoke("plugin:event|unlisten", { event: name, eventId: id }).catch(function () {});
      };
    });
  }
  function emit(event, payload) {
    var set = listeners[event];
    if (!set) return;
    Array.from(set.values()).forEach(function (handler) {
      try { handler(payload); } catch (e) { setTimeout(function () { throw e; }); }
    });
  }
  Object.defineProperty(window, "__LUMORA_EMIT__", { value: emit });

  var meta = { currentWindow: { label: "main" }, currentWebview: { label: "main" } };
  Object.defineProperty(window, "__LUMORA_BRIDGE__", {
    value: Object.freeze({ invoke: invoke, listen: listen, metadata: meta }),
  });
  Object.defineProperty(window, "__LUMORA_DESKTOP__", { value: true });

  // Dialog plugin: alert returns at once; confirm answers a promise.
  function text(v) { return v === undefined ? "" : StringCtor(v); }
  window.alert = function (message) { invoke("plugin:dialog|message", { message: text(message) }).catch(function () {}); };
  window.confirm = function (message) {
    return invoke("plugin:dialog|message", { message: text(message), buttons: "OkCancel" })
      .then(function (answer) { return answer === "Ok"; });
  };

  // Opener plugin: Ctrl/Shift clicks and "_blank" links to web, mail and phone addresses
  // go to the system's handler instead of the page.
  window.addEventListener("click", function (e) {
    if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
    var path = e.composedPath();
    var a = null;
    for (var i = 0; i < path.length; i++) {
      if (path[i] && typeof path[i].nodeName === "string" && path[i].nodeName.toUpperCase() === "A") { a = path[i]; break; }
    }
    if (!a || !a.href) return;
    var target = a.getAttribute("target");
    if (target === null) {
      var base = a.ownerDocument && a.ownerDocument.querySelector("base[target]");
      target = base ? base.getAttribute("target") : null;
    }
    if (target !== "_blank" && !e.ctrlKey && !e.shiftKey) return;
    var url;
    try { url = new URL(a.href); } catch (err) { return; }
    if (["http:", "https:", "mailto:", "tel:"].indexOf(url.protocol) < 0) return;
    e.preventDefault();
    invoke("plugin:opener|open_url", { url: url.href }).catch(function () {});
  });
})();
)JS";

}  // namespace

std::string page_scripts(const std::string& channel_key) {
  std::string script = kBridge;
  // Z85 has no quote or backslash, so the key sits in a string literal as it is.
  script.replace(script.find("@KEY@"), 5, channel_key);
  return script;
}

}  // namespace lumora::shell
