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
