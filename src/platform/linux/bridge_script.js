// The page's window onto the native half, injected at document start into the
// top frame of our own page. JSON calls go through a script message with a
// reply; raw byte bodies go as a fetch() POST of an ArrayBuffer to our own
// scheme, because a typed array posted as a message arrives as a huge plain
// object and a Blob body crashes WebKit's request reader. A large answer is
// pushed into the page as a script before its reply, which then names it ("p"
// and a key); one that cannot be pushed comes back as a token instead, and its
// JSON text is fetched from our own scheme, once.
(() => {
  'use strict';
  if (window.top !== window || window.__ZELVO__) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  if (!handlers || !handlers.__zelvo_invoke) return;
  const invokeChannel = handlers.__zelvo_invoke;
  const windowChannel = handlers.__zelvo_window;
  const RAW_URL = 'zelvo://localhost/__zelvo__/invoke/';
  const ANSWER_URL = 'zelvo://localhost/__zelvo__/answer/';
  const fetchAnswer = window.fetch.bind(window);  // the page's own wrappers stay out of the bridge
  const parseJSON = JSON.parse;
  const HEADER_PREFIX = 'x-zelvo-arg-';
  const TOKEN = /^[!#$%&'*+.^_`|~0-9A-Za-z-]+$/;
  const VISIBLE = /^[\t\x20-\x7e]*$/;

  // Answers come back as text: "o" and the JSON value, or "e" and the error text.
  function settle(text) {
    if (typeof text !== 'string' || !text) throw 'malformed answer from the native side';
    if (text[0] === 'o') return JSON.parse(text.slice(1));
    throw text.slice(1);
  }
  function reason(e) {
    return typeof e === 'string' ? e : (e && e.message) || String(e);
  }

  // A large answer's value, fetched for its token as JSON text.
  async function fetchValue(token) {
    let response;
    try {
      response = await fetchAnswer(ANSWER_URL + token, { cache: 'no-store' });
    } catch (e) {
      throw reason(e);
    }
    if (!response.ok) throw 'the answer could not be read (' + response.status + ')';
    return response.json();
  }

  // Values pushed by the native side, each waiting for the reply that names it:
  // [key, value], or a large array in runs [key, elements, index, count] (count
  // 0 while the native side is still writing it: more runs follow), the
  // elements as an array or as the JSON text of one; [key] drops the runs held
  // for a key whose answer failed or goes another way.
  const pushed = new Map();
  const partial = new Map();  // key -> { items, next } while runs arrive
  function receive(message) {
    if (!Array.isArray(message)) return;
    const key = String(message[0]);
    if (message.length === 1) {
      partial.delete(key);
      return;
    }
    if (message.length === 2) {
      pushed.set(key, message[1]);
      return;
    }
    let [, elements, index, count] = message;
    const run = index === 0 ? { items: [], next: 0 } : partial.get(key);
    partial.delete(key);
    if (typeof elements === 'string') {
      try {
        elements = parseJSON(elements);
      } catch (e) {
        return;  // the answer is then lost, as with a run missing
      }
    }
    // A run out of turn means one went missing: the answer is then lost.
    if (!run || run.next !== index || !Array.isArray(elements)) return;
    for (const element of elements) run.items.push(element);
    run.next += 1;
    if (run.next === count) pushed.set(key, run.items);
    else partial.set(key, run);
  }
  function pushedValue(key) {
    if (!pushed.has(key)) return Promise.reject('the answer was lost on its way');
    const value = pushed.get(key);
    pushed.delete(key);
    return Promise.resolve(value);
  }

  // Answers settle in the order their replies arrived, even when an earlier
  // one is still being fetched. A reply is "t" and a token, "p" and a key, or
  // an answer.
  let lastTurn = Promise.resolve();
  function inTurn(reply) {
    const tag = typeof reply === 'string' ? reply[0] : '';
    const value = tag === 't' ? fetchValue(reply.slice(1)) : tag === 'p' ? pushedValue(reply.slice(1)) : null;
    if (value) value.catch(() => {});  // handled by its turn; not an unhandled rejection meanwhile
    const turn = lastTurn.then(() => (value ? value : settle(reply)));
    lastTurn = turn.catch(() => {});
    return turn;
  }

  function invoke(cmd, args) {
    let message;
    try {
      message = JSON.stringify({ cmd: String(cmd), args: args === undefined ? {} : args });
    } catch (e) {
      return Promise.reject(reason(e));
    }
    if (message === undefined) return Promise.reject('the arguments cannot be sent');
    return invokeChannel.postMessage(message).then(inTurn, (e) => { throw reason(e); });
  }

  async function bodyOf(bytes) {
    if (bytes == null) return new ArrayBuffer(0);
    if (bytes instanceof ArrayBuffer) return bytes;
    if (ArrayBuffer.isView(bytes)) {
      const whole = bytes.byteOffset === 0 && bytes.byteLength === bytes.buffer.byteLength;
      return whole && bytes.buffer instanceof ArrayBuffer
        ? bytes.buffer
        : bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
    }
    if (typeof Blob !== 'undefined' && bytes instanceof Blob) return bytes.arrayBuffer();
    if (Array.isArray(bytes)) return new Uint8Array(bytes).buffer;
    throw 'the body must be bytes (an ArrayBuffer, a typed array, a Blob or an array of byte values)';
  }

  async function invokeRaw(cmd, bytes, headers) {
    const body = await bodyOf(bytes);
    // Headers that a request cannot carry count as absent, as native does for
    // values outside visible ASCII.
    const sent = {};
    for (const [name, value] of Object.entries(headers || {})) {
      if (value == null || !TOKEN.test(name)) continue;
      const text = String(value);
      if (VISIBLE.test(text)) sent[HEADER_PREFIX + name.toLowerCase()] = text;
    }
    let response;
    try {
      response = await fetch(RAW_URL + encodeURIComponent(String(cmd)), { method: 'POST', body, headers: sent });
    } catch (e) {
      throw reason(e);
    }
    return settle(await response.text());
  }

  const listeners = new Map();  // event name -> Map(id -> handler)
  let nextListener = 1;
  function listen(event, handler) {
    const name = String(event);
    const id = nextListener++;
    if (!listeners.has(name)) listeners.set(name, new Map());
    listeners.get(name).set(id, handler);
    return Promise.resolve(() => {
      const set = listeners.get(name);
      if (set) set.delete(id);
    });
  }
  function emit(event, payloadText) {
    const set = listeners.get(event);
    if (!set || !set.size) return;
    let payload;
    try {
      payload = JSON.parse(payloadText);
    } catch (e) {
      return;
    }
    for (const handler of [...set.values()]) {
      try {
        handler({ event, payload });
      } catch (e) {
        console.error(e);
      }
    }
  }

  // Window drag regions: a press on an element marked data-drag-region (and not
  // on a control inside it) moves the window; a double click toggles maximise.
  const CONTROLS = 'button, a[href], input, select, textarea, label, summary, [contenteditable], [role="button"], [data-no-drag]';
  window.addEventListener('mousedown', (e) => {
    if (e.button !== 0 || !windowChannel || !(e.target instanceof Element)) return;
    const region = e.target.closest('[data-drag-region]');
    if (!region) return;
    const control = e.target.closest(CONTROLS);
    if (control && region.contains(control) && control !== region) return;
    e.preventDefault();
    windowChannel.postMessage(e.detail === 2 ? 'toggle-maximize' : 'start-drag');
  }, true);

  // A file dropped outside a drop zone must never navigate the page away.
  window.addEventListener('dragover', (e) => { if (!e.defaultPrevented) e.preventDefault(); });
  window.addEventListener('drop', (e) => { if (!e.defaultPrevented) e.preventDefault(); });

  Object.defineProperty(window, '__zelvoEmit', { value: emit });
  Object.defineProperty(window, '__zelvoAnswer', { value: receive });
  Object.defineProperty(window, '__ZELVO__', {
    value: Object.freeze({ invoke, invokeRaw, listen, version: '@ZELVO_VERSION@' }),
    enumerable: true,
  });
})();
