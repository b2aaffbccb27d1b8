// Pieces of the view's update of a block with many children, spliced into the view's own code
// where its text is found; the lines around each piece only make this file parse.
//> iter-deco
function iterDeco(parent, deco, onWidget, onNode, kept) {
    let locals = deco.locals(parent), offset = 0;
    let runs = kept ? kept.runs : [], run = 0;
    // Simple, cheap variant for when there are no local decorations
    if (locals.length == 0) {
        for (let i = 0; i < parent.childCount; i++) {
            let child = parent.child(i);
            if (run < runs.length && i == runs[run].start && onNode(child, null, null, i, runs[run++])) {
                if (runs[run - 1].toEnd)
                    return;
                offset = runs[run - 1].endOff;
                i = runs[run - 1].end - 1;
                continue;
            }
            onNode(child, locals, deco.forChild(offset, child), i);
//<
        }
    }
    for (;;) {
//> iter-deco-rest
        let child, index;
        if (!restNode && run < runs.length && parentIndex == runs[run].start && onNode(parent.child(parentIndex), null, null, parentIndex, runs[run++])) {
            if (runs[run - 1].toEnd)
                return;
            parentIndex = runs[run - 1].end;
            offset = runs[run - 1].endOff;
            for (; decoIndex < locals.length && locals[decoIndex].from < offset; decoIndex++)
                if (locals[decoIndex].to > offset)
                    active.push(locals[decoIndex]);
            continue;
        }
        if (restNode) {
            index = -1;
            child = restNode;
            restNode = null;
        }
        else if (parentIndex < parent.childCount) {
//<
        }
    }
}
iterDeco(node, deco, () => {
//> update-child
        }, (child, outerDeco, innerDeco, i, run) => {
            if (run) {
                if (!lumoraSkipRun(updater, run))
                    return false;
                off = pos + run.endOff;
                return true;
            }
            // Make sure the wrapping mark descs match the node's marks.
//<
});
class NodeViewDesc {
//> pos-before-child
    posBeforeChild(child) {
        let lumoraExtra = lumoraLeadingWidgets(this), lumoraIndex = lumoraExtra < 0 ? -1 : this.children.indexOf(child) - lumoraExtra;
        if (lumoraIndex >= 0 && child.node == this.node.child(lumoraIndex))
            return this.posAtStart + lumoraStartOf(this.node.content, lumoraIndex);
        for (let i = 0, pos = this.posAtStart;; i++) {
//<
        }
    }
}
function domFromPos(pos) {
//> dom-from-pos
        // First find the position in the child array
        let i = 0, offset = 0, curPos = 0;
        let lumoraAt = lumoraChildAt(this, pos);
        if (lumoraAt >= 0) {
            i = lumoraAt;
            curPos = lumoraStartOf(this.node.content, this.node.content.findIndex(pos).index);
        }
        for (; i < this.children.length; i++) {
//<
    }
}
function parseRange(from, to, base = 0) {
//> parse-range
        let fromOffset = -1, toOffset = -1, first = 0, firstOffset = base;
        let lumoraAt = lumoraChildAt(this, from - base);
        if (lumoraAt >= 0) {
            first = lumoraAt;
            firstOffset = base + lumoraStartOf(this.node.content, this.node.content.findIndex(from - base).index);
            // Back over the views that end at from too.
            while (first > 0 && firstOffset >= from) {
                first--;
                firstOffset -= this.children[first].size;
            }
        }
        for (let offset = firstOffset, i = first;; i++) {
//<
    }
}
