import "./styles/index.css";

// The application is a separate chunk: its evaluation would otherwise sit between the
// reveal's calls and hold the window hidden. Start it once the window has been revealed
// (the page's inline reveal chain has had the window shown), but never wait long on that. Its
// files were requested from the page's head meanwhile.
function start(): void {
  void import("./app/mount").then(({ mountApp }) => mountApp());
}

const reveal = (window as { __lumoraReveal?: Promise<unknown> }).__lumoraReveal;
if (reveal) {
  let started = false;
  const once = () => {
    if (started) return;
    started = true;
    start();
  };
  reveal.then(once, once);
  setTimeout(once, 500);
} else {
  start();
}
