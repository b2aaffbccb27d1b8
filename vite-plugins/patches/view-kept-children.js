// Which children of a block with many children (a long document's top level) an update can
// pass over: runs of children whose node is the very same and whose decorations, inside and on
// it, are equal to the ones its view shows. Null when the update must look at every child.
function lumoraKeptChildren(desc, node, innerDeco, view) {
    let old = desc.node, children = desc.children, damaged = desc.lumoraDamaged;
    desc.lumoraDamaged = null;
    // A damaged descendant marks its ancestors (and ends the runs below); other damage is the block's own.
    if (node.inlineContent || node.childCount < 256 || (desc.damage & ~1) || view.composing)
        return null;
    // Only decorations changed (the selection or the displayed blocks moved): every child whose
    // decorations stay is passed over, wherever it is.
    if (node.content == old.content && !desc.damage)
        return lumoraUnchangedRuns(desc, node, innerDeco);
    let count = node.childCount, oldCount = old.childCount, limit = Math.min(count, oldCount);
    let same = (a, b, d) => d && a == b && d.node == a && !d.damage && d.parent == desc;
    // The document model may know which children a key press replaced: the rest are the same.
    let known = lumoraKnownEnds(desc, node, damaged);
    let head = known ? known.head : 0;
    for (let k = 0; k < children.length && !known; k++) {
        if (children[k].widget)
            continue;
        if (head < limit && same(node.child(head), old.child(head), children[k]))
            head++;
        else
            break;
    }
    let tail = known ? known.tail : 0;
    for (let k = children.length - 1; k >= 0 && tail < limit - head && !known; k--) {
        if (children[k].widget)
            continue;
        if (same(node.child(count - 1 - tail), old.child(oldCount - 1 - tail), children[k]))
            tail++;
        else
            break;
    }
    if (head + tail < 64)
        return null;
    let oldDecos = lumoraDecorations(desc.innerDeco), newDecos = lumoraDecorations(innerDeco);
    if (!oldDecos || !newDecos)
        return null;
    let headEnd = known ? known.headEnd : 0, tailSize = known ? known.tailSize : 0;
    for (let i = 0; i < head && !known; i++)
        headEnd += node.child(i).nodeSize;
    for (let i = 0; i < tail && !known; i++)
        tailSize += node.child(count - 1 - i).nodeSize;
    let tailOld = old.content.size - tailSize, tailNew = node.content.size - tailSize;
    // A widget belongs to the child it stands before; one at the first kept child of the tail
    // is drawn in that child's turn.
    let inHead = d => d.to < headEnd || (d.to == headEnd && d.from < d.to);
    let inTail = (d, start) => d.from > start || (d.from == start && d.from < d.to);
    let firstBad = Infinity, lastBad = -1;
    let oldHead = [], oldTail = [], newHead = [], newTail = [];
    let sort = (decos, head, tail, tailStart) => {
        for (let d of decos) {
            if (inHead(d))
                head.push(d);
            else if (inTail(d, tailStart))
                tail.push(d);
            else if (d.from == tailStart)
                lastBad = tailNew;
        }
    };
    sort(oldDecos, oldHead, oldTail, tailOld);
    sort(newDecos, newHead, newTail, tailNew);
    lumoraCompareDecorations(oldHead, newHead, 0, p => { firstBad = Math.min(firstBad, p); });
    lumoraCompareDecorations(oldTail, newTail, tailNew - tailOld, p => { lastBad = Math.max(lastBad, p); });
    if (firstBad < Infinity) {
        let i = 0;
        for (let pos = 0; i < head; i++) {
            pos += node.child(i).nodeSize;
            if (pos > firstBad)
                break;
        }
        head = i;
    }
    if (lastBad >= 0) {
        let i = count;
        for (let end = node.content.size; i > count - tail; i--) {
            end -= node.child(i - 1).nodeSize;
            if (end <= lastBad)
                break;
        }
        tail = count - i;
    }
    if (head + tail < 64)
        return null;
    // The views up to the last kept child of the head, and from the first kept child of the tail to
    // the end; the widgets among them stay as they are.
    let headDescs = known && head > 0 ? known.widgets + head : 0;
    for (let seen = 0; seen < head && !known; headDescs++)
        if (!children[headDescs].widget)
            seen++;
    let tailDescs = known ? tail : 0;
    for (let seen = 0; seen < tail && !known; tailDescs++)
        if (!children[children.length - 1 - tailDescs].widget)
            seen++;
    if (firstBad < Infinity) {
        headEnd = 0;
        for (let i = 0; i < head; i++)
            headEnd += node.child(i).nodeSize;
    }
    let runs = [];
    if (head > 0) {
        // The widgets before the first child are drawn in its turn, as the view finds them.
        let first = 0;
        while (children[first].widget)
            first++;
        runs.push({ start: 0, end: head, endOff: headEnd, toEnd: false, index: first, descs: headDescs - first, first: children[first], last: children[headDescs - 1] });
    }
    if (tail > 0) {
        let index = children.length - tailDescs;
        runs.push({ start: count - tail, end: count, endOff: node.content.size, toEnd: true, index, descs: tailDescs, first: children[index], last: children[children.length - 1] });
    }
    return { runs, tailStart: tail > 0 ? count - tail : 1e9 };
}
// The children at both ends that a change of a long node's content left as they were, as the
// document model knows them: null when it does not, or when a view among them was damaged by a
// change in the page or the widgets' views stand elsewhere than before the first child.
function lumoraKnownEnds(desc, node, damaged) {
    let old = desc.node, children = desc.children, count = node.childCount;
    let replaced = count == old.childCount && Fragment.lumoraReplaced ? Fragment.lumoraReplaced(old.content, node.content) : null;
    if (!replaced || replaced.last < replaced.first || ((desc.damage & 1) && !damaged))
        return null;
    let widgets = children.length - count;
    if (widgets < 0 || widgets > 4)
        return null;
    for (let k = 0; k < widgets; k++)
        if (!children[k].widget)
            return null;
    let { first, last } = replaced;
    if (damaged)
        for (let d of damaged) {
            let i = d.parent == desc ? children.indexOf(d) - widgets : -1;
            if (i >= 0 && (i < first || i > last))
                return null;
        }
    if ((first > 0 && children[widgets + first - 1].node != node.child(first - 1)) || (last < count - 1 && children[widgets + last + 1].node != node.child(last + 1)))
        return null;
    return { head: first, tail: count - 1 - last, headEnd: replaced.from, tailSize: node.content.size - replaced.to, widgets };
}
// The runs of at least 16 children that keep their decorations in an update that changes
// decorations only; null when the views do not stand as expected.
function lumoraUnchangedRuns(desc, node, innerDeco) {
    let oldDecos = lumoraDecorations(desc.innerDeco), newDecos = lumoraDecorations(innerDeco);
    if (!oldDecos || !newDecos)
        return null;
    let content = node.content, count = node.childCount, size = content.size, children = desc.children;
    let indexAt = pos => (pos >= size ? count : content.findIndex(pos).index);
    // The children each changed decoration touches (a widget: the child it stands before).
    let dirty = [];
    lumoraCompareDecorations(oldDecos, newDecos, 0, (from, to) => {
        dirty.push([indexAt(from), to > from ? indexAt(to - 1) : indexAt(from)]);
    });
    // Where the views of the widgets between children are: each stands before its child's view.
    let widgets = [];
    for (let d of oldDecos)
        if (d.from == d.to && (d.from == size || content.findIndex(d.from).offset == d.from))
            widgets.push(d.from);
    if (children.length != count + widgets.length)
        return null;
    widgets.sort((a, b) => a - b);
    let widgetsUpTo = pos => {
        let low = 0, high = widgets.length;
        while (low < high) {
            let mid = (low + high) >> 1;
            if (widgets[mid] <= pos)
                low = mid + 1;
            else
                high = mid;
        }
        return low;
    };
    dirty.sort((a, b) => a[0] - b[0]);
    let runs = [], next = 0, nextOff = 0;
    // A run to the end holds the views of the widgets after the last child, unless those changed.
    let addRun = (end, endOff, toEnd) => {
        if (end - next >= 16) {
            let index = next + widgetsUpTo(nextOff);
            let lastChild = node.child(end - 1);
            let lastIndex = toEnd ? children.length - 1 : end - 1 + widgetsUpTo(endOff - lastChild.nodeSize);
            let first = children[index], last = children[lastIndex];
            if (!first || first.node != node.child(next) || first.widget || !last || (!toEnd && last.node != lastChild))
                return false;
            runs.push({ start: next, end, endOff, toEnd, index, descs: lastIndex - index + 1, first, last });
        }
        return true;
    };
    for (let [from, to] of dirty) {
        if (to < next)
            continue;
        if (from > next && !addRun(from, lumoraStartOf(content, from), false))
            return null;
        next = Math.min(count, to + 1);
        nextOff = lumoraStartOf(content, next);
    }
    if (next < count && !addRun(count, size, true))
        return null;
    if (!runs.length)
        return null;
    // As the view would match them from the end: every child's own view; those of the children
    // passed over are not asked about.
    let matched = new Map, own = [];
    for (let [from, to] of dirty)
        for (let i = from; i <= to && i < count; i++) {
            let d = children[i + widgetsUpTo(lumoraStartOf(content, i))];
            if (d && d.node == node.child(i)) {
                matched.set(d, i);
                own[i] = d;
            }
        }
    for (let run of runs)
        for (let k = run.index, seen = 0; k < run.index + run.descs && seen < 8; k++)
            if (!children[k].widget)
                matched.set(children[k], run.start + seen++);
    let nothing = { parent: null };
    return { runs, preMatch: { index: 0, matched, matches: new Proxy(own, { get: (t, i) => t[i] || nothing }) } };
}
// How many views of widgets stand before the first child of a view with many children (the
// editor's cursor, say), when those are all the widgets among them and no update is under way,
// so that its children's views follow its node's children one to one after them; -1 otherwise.
function lumoraLeadingWidgets(desc) {
    let node = desc.node, children = desc.children;
    if (children.length < 256 || desc.lumoraUpdating || !node || node.inlineContent)
        return -1;
    let extra = children.length - node.childCount;
    if (extra < 0 || extra > 4)
        return -1;
    for (let k = 0; k < extra; k++)
        if (!children[k].widget || children[k].size)
            return -1;
    return extra;
}
// The index of the view of the child that holds a position of the content (or starts there); -1
// when not known at once.
function lumoraChildAt(desc, pos) {
    let extra = lumoraLeadingWidgets(desc), node = desc.node;
    if (extra < 0 || pos < 0 || pos >= node.content.size)
        return -1;
    let index = node.content.findIndex(pos).index, child = desc.children[index + extra];
    return child.node == node.child(index) && !child.widget ? index + extra : -1;
}
// Where child i of a fragment starts.
function lumoraStartOf(content, i) {
    if (i >= content.childCount)
        return content.size;
    // Halving over the positions: the child found at a position is the one that starts there or holds it.
    let low = 0, high = content.size;
    while (low < high) {
        let mid = (low + high) >> 1, found = content.findIndex(mid);
        if (found.index < i)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}
// Every decoration of a decoration source, with positions relative to its node; null for too many.
function lumoraDecorations(source) {
    let members = source.members || [source], all = [];
    for (let member of members) {
        let found = member.find();
        if (all.length + found.length > 20000)
            return null;
        for (let d of found)
            all.push(d);
    }
    return all;
}
// Calls bad with the range of each decoration that one of the lists holds and the other does
// not (a's positions moved by shift).
function lumoraCompareDecorations(a, b, shift, bad) {
    let order = (x, y) => x.from - y.from || x.to - y.to;
    let as = a.map(d => ({ from: d.from + shift, to: d.to + shift, d })).sort(order);
    let bs = b.map(d => ({ from: d.from, to: d.to, d })).sort(order);
    let i = 0, j = 0;
    while (i < as.length || j < bs.length) {
        let x = as[i], y = bs[j];
        if (x && y && x.from == y.from && x.to == y.to) {
            if (!x.d.type.eq(y.d.type))
                bad(x.from, x.to);
            i++;
            j++;
        }
        else if (!y || (x && order(x, y) < 0)) {
            bad(x.from, x.to);
            i++;
        }
        else {
            bad(y.from, y.to);
            j++;
        }
    }
}
// Passes over a run of kept children: the views before it that the update did not reuse go.
// False when its views are not where they were (the children are then drawn as usual).
function lumoraSkipRun(updater, run) {
    let children = updater.top.children;
    for (let j = updater.index; j < children.length; j++) {
        if (children[j] != run.first)
            continue;
        if (children[j + run.descs - 1] != run.last)
            return false;
        updater.destroyBetween(updater.index, j);
        updater.index += run.descs;
        return true;
    }
    return false;
}
// The views of the children a change left as they were, as matched from the end: those at the
// start of each kept run, so that no other child takes them.
function lumoraRunMatch(top, kept) {
    if (kept.preMatch)
        return kept.preMatch;
    let matched = new Map;
    for (let run of kept.runs)
        for (let k = run.index, seen = 0; k < run.index + run.descs && seen < 16; k++)
            if (!top.children[k].widget)
                matched.set(top.children[k], run.start + seen++);
    return { index: kept.tailStart, matches: [], matched };
}
