// The children of a long node in which a span starts, in order, as something to iterate as the
// node's own children (with their offsets).
function lumoraChildrenWithSpans(spans, node, offset) {
    let found = [], size = node.content.size;
    for (let span of spans) {
        let pos = span.from - offset;
        if (pos <= 0 || pos >= size)
            continue;
        let { index, offset: start } = node.content.findIndex(pos);
        found.push([index, start]);
    }
    found.sort((a, b) => a[0] - b[0]);
    return { forEach(f) {
        for (let k = 0; k < found.length; k++)
            if (k == 0 || found[k][0] != found[k - 1][0])
                f(node.child(found[k][0]), found[k][1], found[k][0]);
    } };
}
