// The page's side of the drawing seam: executes a frame's command buffer (canvas_commands.h
// describes it) on the <canvas id="canvas"> with Canvas 2D, exactly as the window's SDL canvas
// draws each call, and gathers the page's input for the host to read once per animation frame.
// Text is shaped by the browser in the page's web fonts (index.html loads them), broken into
// lines at spaces and, in Khmer, at the word boundaries of Intl.Segmenter.

mergeInto(LibraryManager.library, {
  $VelunorCanvas: {
    canvas: null,
    ctx: null,
    input: [],
    depth: 0,  // clips pushed since the frame's Clear
    // Made when the canvas opens (the library's objects are written out as plain literals).
    texts: null,     // id -> string
    laidOut: null,   // id -> the text's last layout, with the role, size and width it was for
    fonts: null,     // role and size -> CSS font
    pictures: null,  // id -> {image, tinted: Map}
    layouts: null,   // laid-out text blocks
    metrics: null,   // role and size -> {ascent, height}
    colours: null,   // RGBA word -> CSS colour
    outside: -1,
    drawn: 0,  // frames drawn
    families: ['VelunorUi', 'VelunorKhmer', 'VelunorKhmer', 'VelunorIcon'],
    segmenter: null,

    colour: function(word) {
      let c = VelunorCanvas.colours.get(word);
      if (c === undefined) {
        c = 'rgba(' + (word & 255) + ',' + ((word >>> 8) & 255) + ',' + ((word >>> 16) & 255) +
            ',' + (((word >>> 24) & 255) / 255) + ')';
        if (VelunorCanvas.colours.size > 4096) VelunorCanvas.colours.clear();
        VelunorCanvas.colours.set(word, c);
      }
      return c;
    },

    // The box's frame: origin at its centre, turned counter-clockwise by `rotation` degrees on
    // screen, scaled by `scale`; its lengths are then the box's pixels before the scale.
    place: function(ctx, cx, cy, scale, rotation) {
      const a = -rotation * Math.PI / 180, c = Math.cos(a) * scale, s = Math.sin(a) * scale;
      ctx.setTransform(c, s, -s, c, cx, cy);
    },

    // A clockwise sector from the top over the w × h box, its rim on the box's edge: the part
    // of a radial fill that shows (the window's fan of triangles, the same steps).
    clipSweep: function(ctx, w, h, sweep) {
      const end = Math.min(sweep, 1) * 2 * Math.PI;
      const steps = Math.max(1, Math.ceil(end / (Math.PI / 16)));
      ctx.beginPath();
      ctx.moveTo(0, 0);
      for (let i = 0; i <= steps; ++i) {
        const angle = end * i / steps, dx = Math.sin(angle), dy = -Math.cos(angle);
        const k = 0.5 / Math.max(Math.abs(dx), Math.abs(dy));
        ctx.lineTo(dx * k * w, dy * k * h);
      }
      ctx.closePath();
      ctx.clip();
    },

    font: function(role, px) {
      const key = role * 65536 + px;
      let name = VelunorCanvas.fonts.get(key);
      if (name === undefined) {
        name = px + 'px ' + (VelunorCanvas.families[role] || 'VelunorUi');
        VelunorCanvas.fonts.set(key, name);
      }
      return name;
    },

    // The font's line box (ascent + descent, the same for every text of one size).
    lineMetrics: function(ctx, role, px) {
      const key = role + ':' + px;
      let m = VelunorCanvas.metrics.get(key);
      if (!m) {
        ctx.font = VelunorCanvas.font(role, px);
        const t = ctx.measureText('x');
        const ascent = Math.ceil(t.fontBoundingBoxAscent), descent = Math.ceil(t.fontBoundingBoxDescent);
        m = {ascent: ascent, height: ascent + descent};
        VelunorCanvas.metrics.set(key, m);
      }
      return m;
    },

    isKhmer: function(code) {
      return (code >= 0x1780 && code <= 0x17ff) || (code >= 0x19e0 && code <= 0x19ff);
    },

    // Where a new line may start: after a run of spaces, and between two Khmer words.
    breaks: function(text) {
      const at = new Set();
      for (let i = 1; i < text.length; ++i)
        if (text[i - 1] === ' ' && text[i] !== ' ') at.add(i);
      if (/[\u1780-\u17ff]/.test(text)) {
        if (!VelunorCanvas.segmenter)
          VelunorCanvas.segmenter = new Intl.Segmenter('km', {granularity: 'word'});
        for (const piece of VelunorCanvas.segmenter.segment(text)) {
          const i = piece.index;
          if (i > 0 && VelunorCanvas.isKhmer(text.charCodeAt(i - 1)) &&
              VelunorCanvas.isKhmer(text.charCodeAt(i)))
            at.add(i);
        }
      }
      return Array.from(at).sort(function(a, b) { return a - b; });
    },

    // The text in lines no wider than maxWidth where it can be broken (0: unbroken), as the
    // window's text cache lays it out: a paragraph that fits stays whole; otherwise as many
    // pieces on a line as fit, a piece wider than the line standing alone.
    layout: function(ctx, text, role, px, maxWidth) {
      const key = role + ':' + px + ':' + maxWidth + ':' + text;
      let block = VelunorCanvas.layouts.get(key);
      if (block) return block;
      ctx.font = VelunorCanvas.font(role, px);
      const m = VelunorCanvas.lineMetrics(ctx, role, px);
      block = {lines: [], width: 0, lineHeight: m.height, ascent: m.ascent};
      const width = function(s) { return s ? ctx.measureText(s).width : 0; };
      const add = function(s) {
        const w = width(s);
        block.lines.push({text: s, width: w});
        block.width = Math.max(block.width, w);
      };
      for (const paragraph of text.split('\n')) {
        if (maxWidth <= 0 || width(paragraph) <= maxWidth) {
          add(paragraph);
          continue;
        }
        const cuts = VelunorCanvas.breaks(paragraph);
        cuts.push(paragraph.length);
        let start = 0, lastFit = 0;
        for (const cut of cuts) {
          if (width(paragraph.slice(start, cut).trimEnd()) > maxWidth && lastFit > start) {
            add(paragraph.slice(start, lastFit).trimEnd());
            start = lastFit;
          }
          lastFit = cut;
        }
        if (start < paragraph.length) add(paragraph.slice(start).trimEnd());
      }
      if (VelunorCanvas.layouts.size > 2048) VelunorCanvas.layouts.clear();
      VelunorCanvas.layouts.set(key, block);
      return block;
    },

    // The picture multiplied by a tint's colour (its alpha is applied when drawing).
    tinted: function(picture, word) {
      const rgb = word & 0xffffff;
      if (rgb === 0xffffff) return picture.image;
      let image = picture.tinted.get(rgb);
      if (!image) {
        image = document.createElement('canvas');
        image.width = picture.image.width;
        image.height = picture.image.height;
        const c = image.getContext('2d');
        c.drawImage(picture.image, 0, 0);
        c.globalCompositeOperation = 'multiply';
        c.fillStyle = VelunorCanvas.colour(rgb | 0xff000000);
        c.fillRect(0, 0, image.width, image.height);
        c.globalCompositeOperation = 'destination-in';
        c.drawImage(picture.image, 0, 0);
        picture.tinted.set(rgb, image);
      }
      return image;
    },

    queue: function(kind, a, b) {
      if (VelunorCanvas.input.length > 4096) return;
      VelunorCanvas.input.push(kind, a || 0, b || 0, 0);
    },

    // Typed text waits here by id while its event waits in the queue (which holds numbers).
    typing: false,
    field: null,
    typed: null,  // id -> text (made when the canvas opens)
    typedId: 0,
    queueText: function(kind, text) {
      const V = VelunorCanvas;
      if (!V.typing || V.input.length > 4096) return;
      V.typedId = (V.typedId + 1) % 16777216;
      V.typed.set(V.typedId, text);
      V.queue(kind, V.typedId);
    },
    queueErase: function() {
      if (VelunorCanvas.typing) VelunorCanvas.queue(12);
    },

    // The field a phone's keyboard and input method (Khmer's too) type into while the game
    // wants text: off the screen but focusable, at 16px so a phone does not zoom in on it.
    // What it gets is handed on at once and the field emptied, so it never grows; the game
    // draws the name itself.
    listenForText: function() {
      const V = VelunorCanvas;
      let field = document.getElementById('velunor-text');
      if (!field) {
        field = document.createElement('input');
        field.id = 'velunor-text';
        field.type = 'text';
        document.body.appendChild(field);
      }
      field.setAttribute('autocomplete', 'off');
      field.setAttribute('autocorrect', 'off');
      field.setAttribute('autocapitalize', 'words');
      field.setAttribute('spellcheck', 'false');
      field.setAttribute('enterkeyhint', 'done');
      field.setAttribute('aria-hidden', 'true');
      field.style.cssText = 'position:fixed;left:-1000px;top:0;width:200px;height:32px;' +
                            'font-size:16px;opacity:0;border:0;padding:0;margin:0;';
      V.field = field;
      field.addEventListener('compositionupdate', function(e) { V.queueText(11, e.data || ''); });
      field.addEventListener('compositionend', function(e) {
        if (e.data) V.queueText(10, e.data); else V.queueText(11, '');
        field.value = '';
      });
      field.addEventListener('beforeinput', function(e) {
        if (e.inputType === 'deleteContentBackward' && !e.isComposing) {
          e.preventDefault();
          V.queueErase();
        }
      });
      field.addEventListener('input', function(e) {
        // A composition's steps come as compositionupdate; its end as compositionend.
        if (e.isComposing || e.inputType === 'insertCompositionText') return;
        if (field.value) V.queueText(10, field.value);
        field.value = '';
      });
    },

    listen: function(canvas) {
      const Q = VelunorCanvas.queue;
      let primary = null;
      const touches = new Set();
      const at = function(e) {
        const r = canvas.getBoundingClientRect();
        return [e.clientX - r.left, e.clientY - r.top];
      };
      // The first pointer down is the pointer; other fingers only count as touches.
      canvas.addEventListener('pointerdown', function(e) {
        e.preventDefault();
        if (e.pointerType === 'touch') {
          touches.add(e.pointerId);
          Q(6, touches.size);
        }
        if (primary !== null || (e.pointerType === 'mouse' && e.button !== 0)) return;
        primary = e.pointerId;
        try { canvas.setPointerCapture(e.pointerId); } catch (ignored) {}
        const p = at(e);
        Q(1, p[0], p[1]);
      });
      canvas.addEventListener('pointermove', function(e) {
        if (e.pointerId !== primary) return;
        const p = at(e);
        Q(2, p[0], p[1]);
      });
      const up = function(e) {
        if (touches.delete(e.pointerId)) Q(6, touches.size);
        if (e.pointerId !== primary) return;
        primary = null;
        const p = at(e);
        Q(3, p[0], p[1]);
        // A tap is a gesture: focused within it, the field opens a phone's keyboard where a
        // focus from a frame may not (and a tap on the canvas took the focus away).
        if (VelunorCanvas.typing && VelunorCanvas.field) VelunorCanvas.field.focus();
      };
      canvas.addEventListener('pointerup', up);
      canvas.addEventListener('pointercancel', up);
      canvas.addEventListener('contextmenu', function(e) { e.preventDefault(); });
      canvas.addEventListener('dblclick', function(e) { e.preventDefault(); });
      // The keys as in the window (platform::Key's order); a held key's repeats are dropped.
      const keys = {Escape: 0, Enter: 1, ' ': 2, ArrowLeft: 3, ArrowRight: 4, ArrowUp: 5,
                    ArrowDown: 6};
      const key = function(down) {
        return function(e) {
          if (VelunorCanvas.typing) {
            // Keys the input method takes (Enter choosing a syllable) are its own.
            if (e.isComposing || e.keyCode === 229) return;
            // Typing, as in the window: a space is text, not "Submit"; backspace erases (held,
            // it repeats); Enter still presses the entry's OK.
            if (e.key === ' ') return;
            if (e.key === 'Backspace') {
              e.preventDefault();
              if (down) VelunorCanvas.queueErase();
              return;
            }
          }
          const code = keys[e.key];
          if (code === undefined) return;
          e.preventDefault();
          if (!e.repeat) Q(down ? 4 : 5, code);
        };
      };
      window.addEventListener('keydown', key(true));
      window.addEventListener('keyup', key(false));
      // The phone's back key walks the browser's history: one entry of our own stays on top,
      // so going back presses the game's back key and stays on the page.
      history.pushState({velunor: true}, '');
      window.addEventListener('popstate', function() {
        Q(7);
        history.pushState({velunor: true}, '');
      });
    },
  },

  velunor_canvas_open__deps: ['$VelunorCanvas'],
  velunor_canvas_open: function(acceptInput) {
    const canvas = document.getElementById('canvas');
    if (!canvas) return 0;
    VelunorCanvas.canvas = canvas;
    VelunorCanvas.texts = new Map();
    VelunorCanvas.laidOut = new Map();
    VelunorCanvas.fonts = new Map();
    VelunorCanvas.pictures = new Map();
    VelunorCanvas.layouts = new Map();
    VelunorCanvas.metrics = new Map();
    VelunorCanvas.colours = new Map();
    VelunorCanvas.typed = new Map();
    VelunorCanvas.ctx = canvas.getContext('2d', {alpha: false});
    if (!VelunorCanvas.ctx) return 0;
    if (acceptInput) {
      VelunorCanvas.listen(canvas);
      VelunorCanvas.listenForText();
    }
    document.addEventListener('visibilitychange', function() {
      VelunorCanvas.queue(8, document.hidden ? 1 : 0);
    });
    canvas.addEventListener('contextrestored', function() { VelunorCanvas.queue(9); });
    return 1;
  },

  // The canvas's backing store at the device's pixel ratio (a 412 × 915 view at 2.625 is
  // 1082 × 2402 pixels): its width and height, then its size in CSS pixels.
  velunor_canvas_fit__deps: ['$VelunorCanvas'],
  velunor_canvas_fit: function(out) {
    const canvas = VelunorCanvas.canvas, r = canvas.getBoundingClientRect();
    const ratio = window.devicePixelRatio || 1;
    const w = Math.max(1, Math.round(r.width * ratio)), h = Math.max(1, Math.round(r.height * ratio));
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
      VelunorCanvas.depth = 0;
    }
    HEAPF32[(out >> 2)] = w;
    HEAPF32[(out >> 2) + 1] = h;
    HEAPF32[(out >> 2) + 2] = r.width;
    HEAPF32[(out >> 2) + 3] = r.height;
  },

  velunor_canvas_take_input__deps: ['$VelunorCanvas'],
  velunor_canvas_take_input: function(out, max) {
    const q = VelunorCanvas.input, n = Math.min(max, q.length / 4);
    for (let i = 0; i < n * 4; ++i) HEAPF32[(out >> 2) + i] = q[i];
    q.splice(0, n * 4);
    return n;
  },

  // The page's keyboard on (the field focused) or off while the game wants text or not.
  velunor_canvas_want_text__deps: ['$VelunorCanvas'],
  velunor_canvas_want_text: function(wanted) {
    const V = VelunorCanvas;
    V.typing = !!wanted;
    if (V.typed) V.typed.clear();
    if (!V.field) return;
    V.field.value = '';
    if (V.typing) {
      V.field.focus({preventScroll: true});
    } else {
      V.field.blur();
    }
  },

  // A text event's text (by the id its queued event carries) as UTF-8 into out, at most
  // capacity bytes with the terminating zero; the bytes written.
  velunor_canvas_take_text__deps: ['$VelunorCanvas'],
  velunor_canvas_take_text: function(id, out, capacity) {
    if (!VelunorCanvas.typed) return 0;
    const text = VelunorCanvas.typed.get(id);
    VelunorCanvas.typed.delete(id);
    if (text === undefined || capacity <= 0) return 0;
    return stringToUTF8(text, out, capacity);
  },

  velunor_canvas_draw__deps: ['$VelunorCanvas'],
  velunor_canvas_draw: function(wordsPtr, count, textPtr, textBytes) {
    const V = VelunorCanvas, ctx = V.ctx;
    if (!ctx) return;
    const u = HEAPU32, f = HEAPF32, base = wordsPtr >> 2, end = base + count;
    const decoder = V.decoder || (V.decoder = new TextDecoder('utf-8'));
    const PI2 = 2 * Math.PI;
    let i = base;
    while (i < end) {
      const op = u[i++];
      if (op === 1) {  // Clear
        while (V.depth > 0) { ctx.restore(); --V.depth; }
        ctx.setTransform(1, 0, 0, 1, 0, 0);
        ctx.globalAlpha = 1;
        const outside = u[i];
        if (outside !== V.outside) {
          V.outside = outside;
          document.documentElement.style.background = V.colour(outside);
        }
        ctx.fillStyle = V.colour(outside);
        ctx.fillRect(0, 0, V.canvas.width, V.canvas.height);
        ctx.save();
        ++V.depth;
        ctx.beginPath();
        ctx.rect(f[i + 2], f[i + 3], f[i + 4], f[i + 5]);
        ctx.clip();
        ctx.fillStyle = V.colour(u[i + 1]);
        ctx.fillRect(f[i + 2], f[i + 3], f[i + 4], f[i + 5]);
        i += 6;
        continue;
      }
      if (op >= 2 && op <= 8) {
        const cx = f[i], cy = f[i + 1], w = f[i + 2], h = f[i + 3], scale = f[i + 4];
        const rotation = f[i + 5], colour = u[i + 6];
        i += 7;
        const alpha = ((colour >>> 24) & 255) / 255;
        V.place(ctx, cx, cy, scale, rotation);
        ctx.globalAlpha = 1;
        ctx.fillStyle = V.colour(colour);
        if (op === 2) {  // Rect
          ctx.fillRect(-w / 2, -h / 2, w, h);
        } else if (op === 3) {  // RoundedRect
          const r = Math.min(f[i++], w / 2, h / 2);
          ctx.beginPath();
          ctx.roundRect(-w / 2, -h / 2, w, h, r);
          ctx.fill();
        } else if (op === 4 || op === 5) {  // Circle, Ring
          const thickness = op === 5 ? f[i++] : 0, sweep = f[i++];
          if (sweep < 1) {
            ctx.save();
            V.clipSweep(ctx, w, h, sweep);
          }
          ctx.beginPath();
          if (op === 4) {
            ctx.ellipse(0, 0, w / 2, h / 2, 0, 0, PI2);
          } else {
            const r = Math.min(w, h) / 2, band = r * thickness;
            ctx.arc(0, 0, r, 0, PI2);
            ctx.arc(0, 0, Math.max(0, r - band), 0, PI2, true);
          }
          ctx.fill('evenodd');
          if (sweep < 1) ctx.restore();
        } else if (op === 6) {  // Star
          const r = Math.min(w, h) / 2, inner = r * f[i++];
          ctx.beginPath();
          for (let k = 0; k < 10; ++k) {
            const a = Math.PI / 2 + k * Math.PI / 5, rr = k % 2 ? inner : r;
            ctx.lineTo(rr * Math.cos(a), -rr * Math.sin(a));
          }
          ctx.closePath();
          ctx.fill();
        } else if (op === 7) {  // Picture
          const picture = V.pictures.get(u[i]), fillX = f[i + 1];
          i += 2;
          if (picture) {
            const image = V.tinted(picture, colour);
            ctx.globalAlpha = alpha;
            const sw = Math.max(1, Math.round(image.width * fillX));
            ctx.drawImage(image, 0, 0, sw, image.height, -w / 2, -h / 2, w * fillX, h);
          }
        } else {  // Text
          const role = u[i], px = u[i + 1], maxWidth = u[i + 2], flags = u[i + 3], id = u[i + 4];
          i += 5;
          // A text id's last layout is kept with it, so a frame that draws what the last drew
          // makes no key strings (the layout cache by text is for texts that come back anew).
          const wrap = flags & 4 ? maxWidth : 0;
          let block, laid = V.laidOut.get(id);
          if (laid && laid.role === role && laid.px === px && laid.wrap === wrap) {
            block = laid.block;
          } else {
            const text = V.texts.get(id);
            if (text === undefined) continue;
            block = V.layout(ctx, text, role, px, wrap);
            V.laidOut.set(id, {role: role, px: px, wrap: wrap, block: block});
          }
          const fit = flags & 8 && block.width > maxWidth && maxWidth > 0 ? maxWidth / block.width : 1;
          const align = flags & 3, total = block.lineHeight * block.lines.length;
          ctx.font = V.font(role, px);
          ctx.textBaseline = 'alphabetic';
          ctx.textAlign = 'left';
          for (let k = 0; k < block.lines.length; ++k) {
            const line = block.lines[k];
            if (!line.text) continue;
            const lx = align === 0 ? -w / 2 + line.width * fit / 2
                     : align === 2 ? w / 2 - line.width * fit / 2 : 0;
            const ly = (-total / 2 + block.lineHeight * (k + 0.5)) * fit;
            V.place(ctx, cx, cy, scale, rotation);
            ctx.translate(lx, ly);
            ctx.scale(fit, fit);
            ctx.fillText(line.text, -line.width / 2, -block.lineHeight / 2 + block.ascent);
          }
        }
        continue;
      }
      if (op === 9) {  // PushClip
        ctx.setTransform(1, 0, 0, 1, 0, 0);
        ctx.save();
        ++V.depth;
        ctx.beginPath();
        ctx.rect(f[i], f[i + 1], f[i + 2], f[i + 3]);
        ctx.clip();
        i += 4;
      } else if (op === 10) {  // PopClip
        if (V.depth > 1) { ctx.restore(); --V.depth; }
      } else if (op === 11) {  // DefineText
        const at = textPtr + u[i + 1];
        V.texts.set(u[i], decoder.decode(HEAPU8.subarray(at, at + u[i + 2])));
        V.laidOut.delete(u[i]);
        i += 3;
      } else if (op === 12) {  // DefinePicture
        const pw = u[i + 1], ph = u[i + 2], at = u[i + 3];
        const image = document.createElement('canvas');
        image.width = pw;
        image.height = ph;
        const pixels = new ImageData(new Uint8ClampedArray(HEAPU8.buffer.slice(at, at + pw * ph * 4)), pw, ph);
        image.getContext('2d').putImageData(pixels, 0, 0);
        V.pictures.set(u[i], {image: image, tinted: new Map()});
        i += 4;
      } else if (op === 13) {  // ForgetAll
        V.texts.clear();
        V.laidOut.clear();
        V.pictures.clear();
      } else {
        break;  // not a command: the rest cannot be read
      }
    }
    // For the page's budgets (scripts/web-budgets.py): when the first frame reached the canvas,
    // as a mark on the page's timeline, and how many have since.
    if (!V.drawn) performance.mark('velunor-first-frame');
    Module['velunorFramesDrawn'] = ++V.drawn;
  },
});
