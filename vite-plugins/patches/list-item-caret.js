// The kit's list item view, where it mounts an item's content, spliced into its own code where its
// text is found; the lines around the piece only make this file parse.
function mount(view) {
//> mount
        const { anchor, head } = view.state.selection;
        const docAtMount = view.state.doc, mountedAt = Date.now();
        div.appendChild(contentDOM);
        raf = requestAnimationFrame(() => {
          raf = 0;
          if (view.isDestroyed) return;
          const { state } = view;
          const input = view.input;
          if (state.doc !== docAtMount || Math.max(input.lastClick.time, input.lastKeyCodeTime, input.lastSelectionTime) > mountedAt) return;
//<
        });
}
