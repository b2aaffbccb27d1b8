// Builds the editor's nodes of a piece from its syntax tree, as the kit's reader does, with the
// list of node and mark types taken once per schema: the kit's builder gathers that list afresh
// for every syntax node it meets, most of the building's time on a long document.
import type { MarkType, Node, NodeType, Schema } from "@milkdown/kit/prose/model";
import { parserMatchError } from "@milkdown/kit/exception";
import { ParserState, type MarkdownNode, type NodeSchema } from "@milkdown/kit/transformer";

type Spec = { parseMarkdown: NodeSchema["parseMarkdown"] };

const typesOf = new WeakMap<Schema, (NodeType | MarkType)[]>();

// The kit's order of lookup: node types, then mark types (a mark named like a node takes the
// node's place in it).
function types(schema: Schema): (NodeType | MarkType)[] {
  let list = typesOf.get(schema);
  if (!list) typesOf.set(schema, (list = Object.values({ ...schema.nodes, ...schema.marks })));
  return list;
}

/** The editor's document of the syntax tree `tree`, as the kit's reader builds it. */
export function pieceNodes(schema: Schema, tree: MarkdownNode): Node {
  const state = new ParserState(schema);
  const list = types(schema);
  // The kit's runners call back into `next` for their children; the state's own goes through
  // its slow lookup.
  state.next = (nodes: MarkdownNode | MarkdownNode[] = []) => {
    for (const node of [nodes].flat()) {
      const type = list.find((t) => (t.spec as unknown as Spec).parseMarkdown.match(node));
      if (!type) throw parserMatchError(node);
      (type.spec as unknown as Spec).parseMarkdown.runner(state, node, type as NodeType & MarkType);
    }
    return state;
  };
  return state.next(tree).toDoc();
}
