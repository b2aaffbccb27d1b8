// Pieces of the kit's block handle service, spliced into its own code where its text is found;
// the lines around each piece only make this file parse.
class BlockService {
	#ctx;
	#notify;
	#mousemoveCallback;
	#hide;
	#dragging;
	constructor() {
		this.bind = (ctx, notify) => {
			this.#ctx = ctx;
//> bind
			this.#notify = notify;
			const early = this.lumoraEarlyMove;
			this.lumoraEarlyMove = null;
			if (early) this.#mousemoveCallback(early.view, early.event);
		};
//<
//> keydown
		this.keydownCallback = (view) => {
			this.#hide();
			this.lumoraEarlyMove = null;
			this.#dragging = false;
//<
			view.dom.dataset.dragging = "false";
			return false;
		};
		this.mousemoveCallback = (view, event) => {
//> mousemove
			if (view.composing || !view.editable) return false;
			if (!this.#notify) {
				this.lumoraEarlyMove = { view, event };
				return false;
			}
			this.#mousemoveCallback(view, event);
//<
			return false;
		};
	}
}
