// The page side of the web platform layer, linked into the game's JavaScript (--js-library).
// The game calls these; they hand over to the page (web/page.js), which owns what is shown.
mergeInto(LibraryManager.library, {
  // The first frame is on the canvas. SDL's audio for emscripten calls these two helpers
  // without declaring them; depending on them here brings them into the build.
  pt_js_first_frame__deps: ["$autoResumeAudioContext", "$dynCall"],
  pt_js_first_frame: function () {
    if (Module.ptFirstFrame) Module.ptFirstFrame();
  },
  // The game cannot go on: the page shows why.
  pt_js_fatal: function (message) {
    if (Module.ptFatal) Module.ptFatal(UTF8ToString(message));
  },
  // A run that ends by itself (the bot, a script) ended, with its exit status and report.
  pt_js_finished: function (status, report) {
    if (Module.ptFinished) Module.ptFinished(status, UTF8ToString(report));
  },
  // The drawing resolution: the canvas's backing store has this share of the device's pixels
  // along each side. SDL sizes the canvas by the device's pixel ratio (below), at a resize: a
  // resize event makes it take the new share.
  pt_js_pixel_scale: function (share) {
    if (Module.ptPixelScale === share) return;
    Module.ptPixelScale = share;
    window.dispatchEvent(new Event("resize"));
  },
  pt_js_device_pixel_ratio: function () {
    return (typeof devicePixelRatio == "number" && devicePixelRatio) || 1;
  },
  // The ratio SDL sizes the canvas by: the device's, times the drawing resolution's share.
  emscripten_get_device_pixel_ratio__deps: ["pt_js_device_pixel_ratio"],
  emscripten_get_device_pixel_ratio: function () {
    return _pt_js_device_pixel_ratio() * (Module.ptPixelScale || 1);
  },
  // The sound's way out. SDL's audio for emscripten plays the mixer through a
  // ScriptProcessorNode, which browsers have deprecated. Where the browser has AudioWorklet, the
  // audio context SDL takes is made here, and the node SDL asks it for is a feed of ours: SDL's
  // callback still mixes a block on this thread, and the block goes to a worklet on the audio
  // thread, which keeps two to four blocks queued and asks for more as it plays them. While the
  // mixer has nothing to mix (looping clips play in the page, pt_js_loop_play) an ask is owed
  // rather than answered: the worklet plays silence and asks no more, the page sleeps, and the
  // next sound the mixer starts pays what is owed at once, ahead of any queue. Elsewhere (no
  // AudioWorklet, or its module does not load) SDL's own node plays.
  pt_js_audio_output__deps: ["$autoResumeAudioContext"],
  pt_js_audio_output: function () {
    var Context = typeof AudioContext !== "undefined" ? AudioContext : null;
    if (!Context || typeof AudioWorkletNode === "undefined" || !("audioWorklet" in Context.prototype)) return;
    var context;
    try {
      context = new Context();
    } catch (e) {
      return; // SDL tries again and says why
    }
    // The worklet's own code, run on the audio thread. Blocks come two to a message, the
    // channels one after the other in one buffer: a message costs far more than its samples.
    function worklet() {
      class Output extends AudioWorkletProcessor {
        constructor(options) {
          super();
          this.block = options.processorOptions.block; // frames a block
          this.channels = options.processorOptions.channels;
          this.chunks = []; // queued messages: {data, frames}
          this.at = 0; // frames of the first chunk played
          this.queued = 0; // frames queued, not yet played
          this.asked = 0; // frames asked for that have not come
          this.port.onmessage = (e) => {
            const frames = e.data.length / this.channels;
            this.chunks.push({ data: e.data, frames });
            this.queued += frames;
            this.asked = Math.max(0, this.asked - frames);
          };
        }
        process(inputs, outputs) {
          const out = outputs[0], n = out[0].length;
          let i = 0;
          while (i < n && this.chunks.length) {
            const c0 = this.chunks[0], k = Math.min(n - i, c0.frames - this.at);
            for (let c = 0; c < out.length; c++) out[c].set(c0.data.subarray(c * c0.frames + this.at, c * c0.frames + this.at + k), i);
            i += k;
            this.at += k;
            this.queued -= k;
            if (this.at === c0.frames) {
              this.chunks.shift();
              this.at = 0;
            }
          }
          for (let c = 0; c < out.length; c++) out[c].fill(0, i); // the mixer is late: silence
          if (this.queued + this.asked < 2 * this.block) {
            this.asked += 2 * this.block;
            this.port.postMessage(2);
          }
          return true;
        }
      }
      registerProcessor("pairtales-output", Output);
    }
    var url = URL.createObjectURL(new Blob(["(" + worklet.toString() + ")();"], { type: "text/javascript" }));
    var loaded = context.audioWorklet.addModule(url);
    var nativeProcessor = Object.getPrototypeOf(context).createScriptProcessor;
    context.createScriptProcessor = function (frames, inputs, channels) {
      var feed = { onaudioprocess: null, node: null, to: null, blocks: 0, owed: 0 };
      // Mixes count blocks (SDL's callback fills the buffer it is handed) and sends them over in
      // one buffer, each channel's samples after the other's.
      function fill(count) {
        if (!feed.onaudioprocess || !feed.node) return;
        var mixing = Module["_pt_web_mixing"];
        if (mixing && !mixing()) {
          feed.owed += count;
          return;
        }
        var all = count * frames, data = new Float32Array(all * channels), block = [];
        for (var i = 0; i < count; i++) {
          for (var c = 0; c < channels; c++) block[c] = data.subarray(c * all + i * frames, c * all + (i + 1) * frames);
          feed.onaudioprocess({ outputBuffer: { numberOfChannels: channels, getChannelData: function (c) { return block[c]; } } });
        }
        feed.node.port.postMessage(data);
        feed.blocks += count;
      }
      // A sound started: what is owed is mixed once the frame that started it is over.
      feed.wake = function () {
        if (!feed.owed) return;
        var count = feed.owed;
        feed.owed = 0;
        queueMicrotask(function () {
          fill(count);
        });
      };
      Module.ptAudioFeed = feed;
      function use(node) {
        feed.node = node;
        if (feed.to) node.connect(feed.to);
      }
      feed.connect = function (to) {
        feed.to = to;
        if (feed.node) feed.node.connect(to);
      };
      feed.disconnect = function () {
        feed.to = null;
        if (feed.node) feed.node.disconnect();
      };
      loaded.then(
        function () {
          var node = new AudioWorkletNode(context, "pairtales-output", {
            numberOfInputs: 0,
            outputChannelCount: [channels],
            processorOptions: { block: frames, channels: channels },
          });
          node.port.onmessage = function (e) { fill(e.data); };
          use(node);
        },
        function (e) {
          console.warn("pairtales: no audio worklet (" + (e && e.message) + "): sound goes through a ScriptProcessorNode");
          var node = nativeProcessor.call(context, frames, inputs, channels);
          node.onaudioprocess = function (e) {
            if (feed.onaudioprocess) feed.onaudioprocess(e);
          };
          use(node);
        }
      );
      return feed;
    };
    autoResumeAudioContext(context);
    if (!Module.SDL2) Module.SDL2 = {};
    Module.SDL2.audioContext = context;
  },
  pt_js_mixer_wake: function () {
    if (Module.ptAudioFeed) Module.ptAudioFeed.wake();
  },
  // A looping clip played by the browser's audio, so that the mixer on this thread need not
  // wake for it: samples are the clip's 16-bit frames, turned once into an AudioBuffer kept
  // until the game frees the clip (pt_js_loop_forget); it loops through a gain of its own
  // (volume out of 128, as the mixer's) into one output node, Module.ptLoops.out. It sounds in
  // the audio context SDL plays through, so the page's suspending it silences both. 0 when
  // there is no such context or the browser refuses the clip: the mixer plays it instead.
  pt_js_loop_play__deps: ["pt_js_loop_stop"],
  pt_js_loop_play: function (channel, samples, bytes, channels, frequency, volume) {
    var context = Module.SDL2 && Module.SDL2.audioContext;
    if (!context || !context.createBufferSource || channels < 1) return 0;
    var loops = Module.ptLoops || (Module.ptLoops = { buffers: new Map(), playing: new Map(), out: null });
    try {
      var buffer = loops.buffers.get(samples);
      if (!buffer) {
        var frames = Math.floor(bytes / 2 / channels);
        if (frames < 1) return 0;
        buffer = context.createBuffer(channels, frames, frequency);
        var pcm = HEAP16.subarray(samples >> 1, (samples >> 1) + frames * channels);
        for (var c = 0; c < channels; c++) {
          var out = buffer.getChannelData(c);
          for (var i = 0; i < frames; i++) out[i] = pcm[i * channels + c] / 32768;
        }
        loops.buffers.set(samples, buffer);
      }
      if (!loops.out) {
        loops.out = context.createGain();
        loops.out.connect(context.destination);
      }
      var gain = context.createGain();
      gain.gain.value = volume / 128;
      gain.connect(loops.out);
      var source = context.createBufferSource();
      source.buffer = buffer;
      source.loop = true;
      source.connect(gain);
      source.start();
      _pt_js_loop_stop(channel);
      loops.playing.set(channel, { source: source, gain: gain });
      return 1;
    } catch (e) {
      console.warn("pairtales: the browser cannot loop a clip (" + (e && e.message) + "): the mixer plays it");
      return 0;
    }
  },
  // A fade or a setting's change: the gain follows within a few milliseconds, without a click.
  pt_js_loop_volume: function (channel, volume) {
    var loop = Module.ptLoops && Module.ptLoops.playing.get(channel);
    if (loop) loop.gain.gain.setTargetAtTime(volume / 128, loop.gain.context.currentTime, 0.005);
  },
  pt_js_loop_stop: function (channel) {
    var loop = Module.ptLoops && Module.ptLoops.playing.get(channel);
    if (!loop) return;
    Module.ptLoops.playing.delete(channel);
    try {
      loop.source.stop();
    } catch (e) {}
    loop.source.disconnect();
    loop.gain.disconnect();
  },
  pt_js_loop_forget: function (samples) {
    if (Module.ptLoops) Module.ptLoops.buffers.delete(samples);
  },
  // Opens an http or https address in a new tab, without giving it a handle on this page.
  pt_js_open_url: function (url) {
    var u = UTF8ToString(url);
    if (!/^https?:\/\//i.test(u)) return 0;
    window.open(u, "_blank", "noopener");
    return 1;
  },
  // Writes every stored file of folder dir into the virtual file system; the number written,
  // or -1 when the browser's storage cannot be read.
  pt_js_store_restore: function (dir) {
    return Module.ptStore.restore(UTF8ToString(dir));
  },
  // Copies the file at path from the virtual file system into the browser's storage.
  pt_js_store_save: function (path) {
    Module.ptStore.save(UTF8ToString(path));
  },
  // Copies a stored file under another name (a corrupt file moved aside keeps its stored text).
  pt_js_store_copy: function (from, to) {
    Module.ptStore.copy(UTF8ToString(from), UTF8ToString(to));
  },
});
