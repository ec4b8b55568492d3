// The page's accessible layer: what the canvas shows, mirrored for screen readers. A live region
// says the game's lines (the level's problem, its outcome, the coins, what was picked up); one
// visually hidden button for each thing that can be pressed on screen, named in the game's
// language, presses it as the keyboard would. Keys pressed on these buttons stay with them, so
// the game's own keyboard focus never sees a press twice. The game is asked (pt_web_access) a
// few times a second, and answers only after a frame; the buttons change only when what can be
// pressed does.
"use strict";

(function () {
  const LOOK_MS = 250;
  const KEPT_LINES = 6; // the live region keeps the last few lines, the rest go
  const layer = document.getElementById("access");
  const live = document.getElementById("said");
  const list = document.getElementById("pressables");
  const buttons = new Map(); // id -> button
  let heard = 0; // the last line said
  let shown = "";

  function call(name, ret, types, args) {
    return window.Module.ccall(name, ret, types, args);
  }

  function look() {
    let state;
    try {
      const text = call("pt_web_access", "string", [], []);
      if (!text) return; // no frame since the last look: nothing changed
      state = JSON.parse(text);
    } catch (e) {
      return;
    }
    if (!state) return;
    if (document.documentElement.lang !== state.lang) document.documentElement.lang = state.lang;
    layer.dir = state.rtl ? "rtl" : "ltr";
    for (const line of state.said) {
      if (line.n <= heard) continue;
      heard = line.n;
      const p = document.createElement("p");
      p.textContent = line.text;
      live.appendChild(p);
      while (live.childElementCount > KEPT_LINES) live.firstElementChild.remove();
    }
    const now = JSON.stringify(state.pressables);
    if (now === shown) return;
    shown = now;
    const keep = new Set(state.pressables.map((p) => p.id));
    for (const [id, b] of buttons)
      if (!keep.has(id)) {
        b.remove();
        buttons.delete(id);
      }
    let at = list.firstElementChild;
    for (const { id, name } of state.pressables) {
      let b = buttons.get(id);
      if (!b) {
        b = document.createElement("button");
        b.type = "button";
        b.addEventListener("click", () => call("pt_web_press", "number", ["string"], [id]));
        buttons.set(id, b);
      }
      if (b.textContent !== name) b.textContent = name;
      if (b !== at) list.insertBefore(b, at); // only what moved is moved, so the focus stays
      else at = at.nextElementSibling;
    }
  }

  // The game listens for keys on the window: those meant for the layer's buttons stop here.
  layer.addEventListener("keydown", (e) => e.stopPropagation());
  layer.addEventListener("keyup", (e) => e.stopPropagation());
  // Loaded once the game is ready (index.html).
  look();
  setInterval(look, LOOK_MS);
})();
