// The table plugin's walk over what a transaction changed, spliced into its own code where its
// text is found; the line after the piece only makes this file parse.
//> changed-descendants
function changedDescendants(old, cur, offset, f) {
	const oldSize = old.childCount, curSize = cur.childCount;
	let replaced = curSize > 256 && Fragment.lumoraReplaced ? Fragment.lumoraReplaced(old.content, cur.content) : null;
	if (replaced) {
		for (let i = replaced.first, at = offset + replaced.from; i <= replaced.last; i++) {
			const child = cur.child(i);
			if (child != old.child(i)) {
				f(child, at);
				if (old.child(i).sameMarkup(child)) changedDescendants(old.child(i), child, at + 1, f);
				else child.nodesBetween(0, child.content.size, f, at + 1);
			}
			at += child.nodeSize;
		}
		return;
	}
	outer: for (let i = 0, j = 0; i < curSize; i++) {
//<
	}
}
