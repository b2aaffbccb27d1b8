// A long fragment made from another by replacing one child: that fragment (weakly held), the
// child's index and the change of its size.
const lumoraLineage = new WeakMap;
// Where each child of a long fragment starts: an array found once, and the size changes of the
// children replaced since (index, change), which move the children after them.
const lumoraStarts = new WeakMap;
function lumoraStartsOf(fragment, depth = 0) {
    let starts = lumoraStarts.get(fragment);
    if (starts)
        return starts;
    let step = lumoraLineage.get(fragment), from = step && depth < 8 ? step.from.deref() : undefined;
    let base = from && (lumoraStarts.get(from) || (lumoraLineage.has(from) ? lumoraStartsOf(from, depth + 1) : undefined));
    if (base && base.edits.length < 64) {
        starts = { at: base.at, edits: base.edits.concat(step.index, step.delta) };
    }
    else {
        let at = new Int32Array(fragment.content.length);
        for (let i = 0, pos = 0; i < at.length; i++) {
            at[i] = pos;
            pos += fragment.content[i].nodeSize;
        }
        starts = { at, edits: [] };
    }
    lumoraStarts.set(fragment, starts);
    return starts;
}
function lumoraStart(starts, i) {
    let pos = starts.at[i], edits = starts.edits;
    for (let k = 0; k < edits.length; k += 2)
        if (edits[k] < i)
            pos += edits[k + 1];
    return pos;
}
function lumoraFindIndex(fragment, pos) {
    let starts = lumoraStartsOf(fragment), count = fragment.content.length;
    // The last child that starts before pos.
    let low = 0, high = count - 1;
    while (low < high) {
        let mid = (low + high + 1) >> 1;
        if (lumoraStart(starts, mid) < pos)
            low = mid;
        else
            high = mid - 1;
    }
    let end = low + 1 < count ? lumoraStart(starts, low + 1) : fragment.size;
    return end == pos ? retIndex(low + 1, end) : retIndex(low, lumoraStart(starts, low));
}
// The children of before that after replaced, when after came from it by replacing children one
// at a time: the first and last index (the same in both), and where that stretch starts and
// ends in both; null when that is not known. An empty stretch for the same fragment.
function lumoraReplacedIndices(before, after) {
    let first = Infinity, last = -1;
    for (let f = after, hops = 0; f != before; hops++) {
        let step = hops < 64 ? lumoraLineage.get(f) : undefined, from = step && step.from.deref();
        if (!from)
            return null;
        first = Math.min(first, step.index);
        last = Math.max(last, step.index);
        f = from;
    }
    return { first, last };
}
Fragment.lumoraReplaced = function (before, after) {
    let indices = lumoraReplacedIndices(before, after);
    if (!indices)
        return null;
    let { first, last } = indices;
    if (last < 0)
        return { first: 0, last: -1, from: 0, to: 0, toBefore: 0 };
    let a = lumoraStartsOf(after), b = lumoraStartsOf(before);
    let end = (starts, fragment) => (last + 1 < fragment.childCount ? lumoraStart(starts, last + 1) : fragment.size);
    return { first, last, from: lumoraStart(a, first), to: end(a, after), toBefore: end(b, before) };
};
