// The browser's fetch() for the web build's HTTP stack (http_fetch.cpp). A transfer moves on in
// the browser's event loop and only records what happened; the stack looks at it once per frame,
// so a result reaches the game in the frame step, as libcurl's do on the desktop.

mergeInto(LibraryManager.library, {
  $VelunorFetch: {
    next: 1,
    transfers: {},
    RUNNING: 0,
    DONE: 1,         // the whole body is in
    UNREACHABLE: 2,  // no reply: refused, no route, no such host, blocked
    TOO_LARGE: 3,
    TIMED_OUT: 4,
    REDIRECTED: 5,
    // libcurl's default connect time-out. The browser does not tell connecting from waiting for
    // the reply's head, so here it covers both.
    CONNECT_MS: 300000,

    end: function(t, state) {
      if (t.state !== VelunorFetch.RUNNING) return;
      t.state = state;
      t.elapsed = Math.round(performance.now() - t.started);
      clearTimeout(t.timer);
      if (state !== VelunorFetch.DONE) {
        t.chunks = [];
        if (!t.gone) try { t.controller.abort(); } catch (e) {}
      }
    },
  },

  // Starts a transfer (a POST of the form body when bodyLength >= 0); returns its id.
  velunor_fetch_start__deps: ['$VelunorFetch'],
  velunor_fetch_start: function(urlPtr, bodyPtr, bodyLength, cap) {
    var F = VelunorFetch;
    var id = F.next++;
    var t = {state: F.RUNNING, status: 0, statusText: '', contentType: '', chunks: [], size: 0,
             started: performance.now(), elapsed: 0, controller: new AbortController(),
             gone: false};
    F.transfers[id] = t;
    var url = UTF8ToString(urlPtr);
    var init = {method: 'GET', cache: 'no-store', redirect: 'manual', signal: t.controller.signal};
    if (bodyLength >= 0) {
      init.method = 'POST';
      init.headers = {'Content-Type': 'application/x-www-form-urlencoded'};
      init.body = HEAPU8.slice(bodyPtr, bodyPtr + bodyLength);
    }
    t.timer = setTimeout(function() { F.end(t, F.TIMED_OUT); }, F.CONNECT_MS);
    var answered;
    try {
      answered = fetch(url, init);
    } catch (e) {
      F.end(t, F.UNREACHABLE);
      return id;
    }
    answered.then(function(response) {
      if (t.state !== F.RUNNING) return;
      clearTimeout(t.timer);
      if (response.type === 'opaqueredirect') return F.end(t, F.REDIRECTED);
      t.status = response.status;
      t.statusText = response.statusText || '';
      t.contentType = response.headers.get('Content-Type') || '';
      var announced = Number(response.headers.get('Content-Length'));
      if (announced > cap) return F.end(t, F.TOO_LARGE);
      if (!response.body) {
        return response.arrayBuffer().then(function(buffer) {
          if (t.state !== F.RUNNING) return;
          if (buffer.byteLength > cap) return F.end(t, F.TOO_LARGE);
          t.chunks.push(new Uint8Array(buffer));
          t.size = buffer.byteLength;
          F.end(t, F.DONE);
        });
      }
      // Read piece by piece, so a reply over the cap is dropped before it fills the memory.
      var reader = response.body.getReader();
      function pump() {
        return reader.read().then(function(piece) {
          if (t.state !== F.RUNNING) return;
          if (piece.done) return F.end(t, F.DONE);
          t.size += piece.value.length;
          if (t.size > cap) return F.end(t, F.TOO_LARGE);
          t.chunks.push(piece.value);
          return pump();
        });
      }
      return pump();
    }).catch(function() {
      F.end(t, F.UNREACHABLE);
    });
    return id;
  },

  velunor_fetch_state__deps: ['$VelunorFetch'],
  velunor_fetch_state: function(id) {
    var t = VelunorFetch.transfers[id];
    return t ? t.state : VelunorFetch.UNREACHABLE;
  },

  // 0 status, 1 body size, 2 milliseconds from start to end.
  velunor_fetch_number__deps: ['$VelunorFetch'],
  velunor_fetch_number: function(id, which) {
    var t = VelunorFetch.transfers[id];
    if (!t) return 0;
    return which === 0 ? t.status : which === 1 ? t.size : t.elapsed;
  },

  // 0 reason phrase, 1 content type, 2 the address's host, 3 its port.
  velunor_fetch_text__deps: ['$VelunorFetch'],
  velunor_fetch_text: function(id, which, urlPtr, buffer, size) {
    var t = VelunorFetch.transfers[id];
    var text = '';
    if (which === 0 && t) text = t.statusText;
    if (which === 1 && t) text = t.contentType;
    if (which >= 2) {
      try {
        var url = new URL(UTF8ToString(urlPtr),
                          typeof location != 'undefined' ? location.href : undefined);
        text = which === 2 ? url.hostname.replace(/^\[|\]$/g, '')
                           : url.port || (url.protocol === 'https:' ? '443' : '80');
      } catch (e) {}
    }
    stringToUTF8(text, buffer, size);
  },

  velunor_fetch_body__deps: ['$VelunorFetch'],
  velunor_fetch_body: function(id, buffer) {
    var t = VelunorFetch.transfers[id];
    if (!t) return;
    var at = buffer;
    t.chunks.forEach(function(chunk) {
      HEAPU8.set(chunk, at);
      at += chunk.length;
    });
    t.chunks = [];
  },

  // Forgets a transfer, aborting it when it still runs.
  velunor_fetch_forget__deps: ['$VelunorFetch'],
  velunor_fetch_forget: function(id) {
    var t = VelunorFetch.transfers[id];
    if (!t) return;
    delete VelunorFetch.transfers[id];
    VelunorFetch.end(t, VelunorFetch.UNREACHABLE);
    t.gone = true;
  },
});
