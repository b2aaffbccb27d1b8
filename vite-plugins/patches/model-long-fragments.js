// Pieces of the document model's fragments that use the known starts of a long fragment's
// children, spliced into the model's own code where its text is found; the lines around each
// piece only make this file parse.
class Fragment {
    replaceChild(index, node) {
//> replace-child
        copy[index] = node;
        let result = new Fragment(copy, size);
        if (copy.length > 256)
            lumoraLineage.set(result, { from: new WeakRef(this), index, delta: node.nodeSize - current.nodeSize });
        return result;
//<
    }
//> nodes-between
    nodesBetween(from, to, f, nodeStart = 0, parent) {
        let i = 0, pos = 0;
        if (from > 0 && from < this.size && this.content.length > 256) {
            lumoraFindIndex(this, from);
            i = found.index;
            pos = found.offset;
        }
        for (; pos < to; i++) {
//<
        }
    }
//> eq
    eq(other) {
        if (this.content.length != other.content.length)
            return false;
        let lumoraFrom = 0, lumoraTo = this.content.length;
        if (lumoraTo > 256 && this != other) {
            let known = lumoraReplacedIndices(this, other) || lumoraReplacedIndices(other, this);
            if (known) {
                lumoraFrom = known.first;
                lumoraTo = known.last + 1;
            }
        }
        for (let i = lumoraFrom; i < lumoraTo; i++)
//<
            if (!this.content[i].eq(other.content[i]))
                return false;
        return true;
    }
}
