#include "shell/page_scripts.h"

namespace lumora::shell {

namespace {

// The channel's end in the page lives in a world of its own: the message handler exists
// only there, so no page script, no frame and no other origin can post to it, and the
// key never enters the page's world. The page's bridge reaches it through DOM events
// carrying text (the one thing that crosses worlds as it is).
constexpr const char* kChannel = R"JS((function () {
  "use strict";
  if (window.top !== window || !String(location.href).startsWith("lumora://localhost/")) return;
  var mh = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.lumora;
  if (!mh) return;
  var KEY = "@KEY@";
  var FRAMES_REFUSED = "Host commands are not answered while the page holds a frame.";
  var post = mh.postMessage.bind(mh);
  document.addEventListener("lumora:call", function (e) {
    var detail = e.detail;
    if (typeof detail !== "string") return;
    var cut = detail.indexOf("\n");
    if (cut < 1) return;
    var id = detail.slice(0, cut), body = detail.slice(cut + 1);
    function answer(text) {
      document.dispatchEvent(new CustomEvent("lumora:reply", { detail: id + "\n" + text }));
    }
    // A frame of the app's origin can reach the top page's bridge and document; the page has no
    // use for frames, so while any exists no call is answered. Read here, where no page script
    // can redefine it.
    if (window.length !== 0) {
      answer(JSON.stringify({ ok: false, error: FRAMES_REFUSED }));
      return;
    }
    var message = body.charAt(0) === "{" ? '{"key":"' + KEY + '",' + body.slice(1) : body;
    post(message).then(answer, function (err) {
      answer(JSON.stringify({ ok: false, error: String(err && err.message || err) }));
    });
  });
})();
)JS";

constexpr const char* kBridge = R"JS((function () {
  "use strict";
  if (window.top !== window || !String(location.href).startsWith("lumora://localhost/")) return;
  var stringify = JSON.stringify, parse = JSON.parse;
  var isView = ArrayBuffer.isView, AB = ArrayBuffer, StringCtor = String, PromiseCtor = Promise;
  var dispatch = EventTarget.prototype.dispatchEvent.bind(document);
  var pending = new Map();
  var nextCall = 1;
  document.addEventListener("lumora:reply", function (e) {
    var detail = e.detail;
    if (typeof detail !== "string") return;
    var cut = detail.indexOf("\n");
    var id = Number(detail.slice(0, cut));
    var settle = pending.get(id);
    if (!settle) return;
    pending.delete(id);
    settle(detail.slice(cut + 1));
  });

  function invoke(cmd, args) {
    if (args === undefined) args = {};
    var body;
    try {
      body = (args instanceof AB || isView(args))
        ? stringify({ cmd: StringCtor(cmd), bytes: true })
        : stringify({ cmd: StringCtor(cmd), args: args });
    } catch (e) {
      return PromiseCtor.reject(StringCtor(e && e.message || e));
    }
    var id = nextCall++;
    return new PromiseCtor(function (resolve, reject) {
      pending.set(id, function (text) {
        var answer;
        try { answer = parse(text); } catch (e) { return reject("Invalid reply from the host"); }
        if (answer.ok) resolve(answer.value === undefined ? null : answer.value);
        else reject(answer.error);
      });
      dispatch(new CustomEvent("lumora:call", { detail: id + "\n" + body }));
    });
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
    if (!a || !a.getAttribute("href")) return;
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

std::string channel_script(const std::string& channel_key) {
  std::string script = kChannel;
  // Z85 has no quote or backslash, so the key sits in a string literal as it is.
  script.replace(script.find("@KEY@"), 5, channel_key);
  return script;
}

std::string page_scripts() { return kBridge; }

}  // namespace lumora::shell
