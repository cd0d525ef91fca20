// The page's side of the game's sound (audio_web.cpp decides what plays; this plays it): one
// AudioBuffer per clip, a buffer source and a gain per voice, the audio context made or resumed
// on the player's first touch or key and suspended while the page is hidden. What the page does
// is counted in `velunorAudio.stats` (readable from the developer tools) and, with the trace on,
// told line by line to the game's developer log.

mergeInto(LibraryManager.library, {
  $VelunorAudio: {
    on: false,
    ctx: null,
    hidden: false,
    paused: false,
    trace: false,
    line: 0,
    lineSize: 0,
    // Made in velunor_audio_open: the library's objects are written out as data, which a Map
    // does not survive.
    clips: null,  // key -> {name, buffer | samples + rate}
    voices: null,  // id -> {clip, volume, loop, oneShot, node, gain, startedAt}
    listeners: null,
    stats: null,

    say: function(text) {
      if (!VelunorAudio.trace || !VelunorAudio.line) return;
      stringToUTF8(text, VelunorAudio.line, VelunorAudio.lineSize);
      Module['_velunor_audio_log']();
    },
    running: function() {
      const A = VelunorAudio;
      return !!A.ctx && A.ctx.state === 'running' && !A.hidden && !A.paused;
    },
    buffer: function(clip) {
      if (!clip.buffer) {
        clip.buffer = VelunorAudio.ctx.createBuffer(1, clip.samples.length, clip.rate);
        clip.buffer.copyToChannel(clip.samples, 0);
        clip.samples = null;
      }
      return clip.buffer;
    },
    // Starts the voice's node where the voice is by now: from the start the first time, and
    // where a looped clip would have got to when it comes back from silence.
    begin: function(v) {
      const A = VelunorAudio;
      const buffer = A.buffer(v.clip);
      let offset = 0;
      if (v.startedAt === null) {
        v.startedAt = A.ctx.currentTime;
      } else {
        const gone = A.ctx.currentTime - v.startedAt;
        if (v.loop) offset = gone % buffer.duration;
        else if (gone >= buffer.duration) return;
        else offset = gone;
      }
      const node = A.ctx.createBufferSource();
      node.buffer = buffer;
      node.loop = v.loop;
      const gain = A.ctx.createGain();
      gain.gain.value = v.volume;
      node.connect(gain);
      gain.connect(A.ctx.destination);
      node.onended = function() {
        if (v.node !== node) return;
        A.halt(v);
        if (!v.loop) A.voices.delete(v.id);
      };
      node.start(0, offset);
      v.node = node;
      v.gain = gain;
      A.stats.playing++;
    },
    halt: function(v) {
      if (!v.node) return;
      const node = v.node;
      v.node = null;
      node.onended = null;
      try { node.stop(); } catch (e) {}
      node.disconnect();
      v.gain.disconnect();
      v.gain = null;
      VelunorAudio.stats.playing--;
    },
    // The context runs again (first touch, page shown): looped clips that waited start now.
    wake: function() {
      const A = VelunorAudio;
      if (!A.running()) return;
      A.voices.forEach(function(v) {
        if (!v.node && v.volume > 0) {
          A.say('start ' + v.clip.name + ' at ' + v.volume.toFixed(2) + ' (waited)');
          A.begin(v);
        }
      });
    },
    // Browsers let a page's audio start only from a touch, a click or a key.
    unlock: function() {
      const A = VelunorAudio;
      if (A.ctx && A.ctx.state === 'running') return;
      if (!A.ctx) {
        const Context = window.AudioContext || window.webkitAudioContext;
        A.ctx = new Context();
        const ctx = A.ctx;
        ctx.onstatechange = function() {
          if (A.ctx === ctx && ctx.state === 'running') A.unlocked();
        };
      }
      if (A.ctx.state === 'running') A.unlocked();
      else if (!A.hidden && !A.paused) A.ctx.resume().catch(function() {});
    },
    unlocked: function() {
      const A = VelunorAudio;
      if (A.listeners.length) {
        A.stats.resumed++;
        A.say('resumed by the player');
        A.listeners.forEach(function(l) { window.removeEventListener(l[0], l[1], true); });
        A.listeners = [];
      }
      A.wake();
    },
    // Hidden page or the host's pause: everything stops where it is.
    settle: function() {
      const A = VelunorAudio;
      if (!A.ctx) return;
      if (A.hidden || A.paused) {
        if (A.ctx.state === 'running') {
          A.stats.suspended++;
          A.say(A.hidden ? 'paused: the page is hidden' : 'paused');
          A.ctx.suspend();
        }
      } else if (A.ctx.state !== 'running' && !A.listeners.length) {
        A.say('goes on where it was');
        A.ctx.resume().then(A.wake, function() {});
      }
    },
  },

  velunor_audio_open__deps: ['$VelunorAudio'],
  velunor_audio_open: function(line, lineSize) {
    const A = VelunorAudio;
    if (typeof window !== 'object' || !(window.AudioContext || window.webkitAudioContext))
      return 0;
    A.on = true;
    A.clips = [];
    A.voices = new Map();
    A.listeners = [];
    A.stats = {clips: 0, started: 0, dropped: 0, stopped: 0, volumes: 0, calls: 0, resumed: 0,
               suspended: 0, playing: 0};
    A.line = line;
    A.lineSize = lineSize;
    window.velunorAudio = A;
    ['pointerdown', 'pointerup', 'mousedown', 'touchend', 'keydown'].forEach(function(type) {
      const l = [type, A.unlock];
      A.listeners.push(l);
      window.addEventListener(type, A.unlock, true);
    });
    A.onVisibility = function() {
      A.hidden = document.visibilityState === 'hidden';
      A.settle();
    };
    document.addEventListener('visibilitychange', A.onVisibility);
    A.hidden = document.visibilityState === 'hidden';
    return 1;
  },

  velunor_audio_close__deps: ['$VelunorAudio'],
  velunor_audio_close: function() {
    const A = VelunorAudio;
    if (!A.on) return;
    A.voices.forEach(A.halt);
    A.voices.clear();
    A.listeners.forEach(function(l) { window.removeEventListener(l[0], l[1], true); });
    A.listeners = [];
    document.removeEventListener('visibilitychange', A.onVisibility);
    if (A.ctx) A.ctx.close();
    A.ctx = null;
    A.line = 0;
    A.on = false;
  },

  velunor_audio_trace__deps: ['$VelunorAudio'],
  velunor_audio_trace: function(on) {
    VelunorAudio.trace = !!on;
  },

  velunor_audio_pause__deps: ['$VelunorAudio'],
  velunor_audio_pause: function(paused) {
    VelunorAudio.paused = !!paused;
    VelunorAudio.settle();
  },

  velunor_audio_clip__deps: ['$VelunorAudio'],
  velunor_audio_clip: function(key, name, samples, count, rate) {
    const A = VelunorAudio;
    A.stats.calls++;
    const data = HEAPF32.subarray(samples >> 2, (samples >> 2) + count);
    const clip = {name: UTF8ToString(name), buffer: null, samples: null, rate: rate};
    // Made without a context where the browser can (the context waits for the first touch).
    try {
      clip.buffer = new AudioBuffer({length: count, numberOfChannels: 1, sampleRate: rate});
      clip.buffer.copyToChannel(data, 0);
    } catch (e) {
      clip.samples = data.slice();
    }
    A.clips[key] = clip;
    A.stats.clips++;
  },

  velunor_audio_start__deps: ['$VelunorAudio'],
  velunor_audio_start: function(id, key, volume, loop, oneShot) {
    const A = VelunorAudio;
    A.stats.calls++;
    const v = {id: id, clip: A.clips[key], volume: volume, loop: !!loop, oneShot: !!oneShot,
               node: null, gain: null, startedAt: null};
    // Only a looped clip waits for the context: what plays once would sound late or in a heap.
    if (!A.running()) {
      if (!v.loop) {
        A.stats.dropped++;
        A.say('dropped ' + v.clip.name + ': ' +
              (!A.ctx || A.listeners.length ? 'waiting for the first touch' : 'paused'));
        return;
      }
      A.voices.set(id, v);
      A.say('music ' + v.clip.name + ' waits at ' + volume.toFixed(2));
      return;
    }
    A.voices.set(id, v);
    A.stats.started++;
    A.say('play ' + v.clip.name + ' at ' + volume.toFixed(2) + (v.oneShot ? ' (one-shot)' : '') +
          (v.loop ? ' (looped)' : ''));
    v.startedAt = A.ctx.currentTime;
    if (volume > 0) A.begin(v);
  },

  velunor_audio_stop__deps: ['$VelunorAudio'],
  velunor_audio_stop: function(id) {
    const A = VelunorAudio;
    A.stats.calls++;
    const v = A.voices.get(id);
    if (!v) return;
    A.stats.stopped++;
    A.say('stop ' + v.clip.name);
    A.halt(v);
    A.voices.delete(id);
  },

  // Silence is no node at all; the voice keeps its time, so the music comes back where it would
  // be by now.
  velunor_audio_volume__deps: ['$VelunorAudio'],
  velunor_audio_volume: function(id, volume) {
    const A = VelunorAudio;
    A.stats.calls++;
    const v = A.voices.get(id);
    if (!v) return;
    A.stats.volumes++;
    A.say('volume ' + v.clip.name + ' ' + volume.toFixed(2));
    v.volume = volume;
    if (volume <= 0) A.halt(v);
    else if (v.node) v.gain.gain.value = volume;
    else if (A.running()) A.begin(v);
  },
});
