// A serializer state with the kit's behaviour and linear cost.
//
// The kit's own state merges the children of every markdown node by copying the whole child
// list once per child, which is quadratic in the number of top-level blocks (about 2 s for a
// document of 30,000 blocks), and it builds a fresh list of every node and mark type for each
// node it matches. This one keeps the same results, node for node: the types are listed once,
// and merging appends in place.
import type { Fragment, Mark, MarkType, Node, NodeType, Schema } from "@milkdown/kit/prose/model";
import type { MarkdownNode, Root, SerializerState } from "@milkdown/kit/transformer";
import { serializerMatchError } from "@milkdown/kit/exception";
import { tidyWrittenTree } from "../fidelity";
import type { MdNode } from "../pageBreak";

type Props = Record<string, unknown>;

interface Element {
  type: string;
  children?: MarkdownNode[];
  value?: string;
  props: Props;
}

interface OpenMark {
  mark: Mark;
  // Marks that carry their content as a value (inline code) close after their one node.
  spanning: boolean;
}

interface Stringifier {
  stringify(tree: Root): string;
}

interface MatchSpec {
  toMarkdown: {
    match: (node: never) => boolean;
    runner: (state: never, ...args: never[]) => unknown;
  };
}

const isFragment = (x: Node | Fragment): x is Fragment => Object.prototype.hasOwnProperty.call(x, "size");

function sameProps(a: MarkdownNode, b: MarkdownNode): boolean {
  const { children: _a, ...restA } = a;
  const { children: _b, ...restB } = b;
  return JSON.stringify(restA) === JSON.stringify(restB);
}

export class LinearSerializerState {
  readonly schema: Schema;
  private readonly types: (NodeType | MarkType)[];
  private readonly stack: Element[] = [];
  private openMarks: OpenMark[] = [];
  // Merged nodes made here, whose child lists may be appended to without copying.
  private readonly owned = new WeakSet<MarkdownNode>();

  constructor(schema: Schema) {
    this.schema = schema;
    // Same order as the kit's lookup: node types, then mark types (a mark named like a node
    // replaces it in that lookup's object, keeping the node's place).
    const byName: Record<string, NodeType | MarkType> = { ...schema.nodes, ...schema.marks };
    this.types = Object.values(byName);
  }

  static create(schema: Schema, remark: Stringifier): (content: Node) => string {
    const state = new LinearSerializerState(schema);
    return (content: Node) => state.serialize(content, remark);
  }

  serialize(content: Node, remark: Stringifier): string {
    this.openMarks = [];
    this.stack.length = 0;
    this.next(content);
    return remark.stringify(tidyWrittenTree(this.build() as unknown as MdNode) as unknown as Root);
  }

  private matchTarget(node: Node | Mark): NodeType | MarkType {
    for (const type of this.types) {
      const spec = type.spec as unknown as MatchSpec;
      if (spec.toMarkdown.match(node as never)) return type;
    }
    throw serializerMatchError(node.type);
  }

  private runProseNode(node: Node): void {
    const spec = this.matchTarget(node).spec as unknown as MatchSpec;
    (spec.toMarkdown.runner as (s: unknown, n: Node) => void)(this, node);
  }

  private runProseMark(mark: Mark, node: Node): unknown {
    const spec = this.matchTarget(mark).spec as unknown as MatchSpec;
    return (spec.toMarkdown.runner as (s: unknown, m: Mark, n: Node) => unknown)(this, mark, node);
  }

  // Marks already open stay outermost; of the others, the one that runs on over more of the
  // following nodes opens first, so that it is written once around them ("***a* b**" keeps its
  // strong span whole) instead of being closed and opened again; then a link inside the emphasis
  // that the file had around it, else around the others ("[**a**](u)"); then by priority. Inline
  // code holds its text as a value and cannot run on: opened first, it took the place of the
  // marks around it, which were lost ("**`a`**`b`" became one code span).
  private orderMarks(marks: readonly Mark[], siblings?: Fragment, index = 0): Mark[] {
    if (marks.length === 0) return [];
    const priority = (x: Mark) => (x.type.spec as { priority?: number }).priority ?? 50;
    const inner = (x: Mark) => (x.type.spec as { code?: boolean }).code === true;
    const outer = (x: Mark) => (x.attrs.aroundLink === true ? 0 : x.type.name === "link" ? 1 : 2);
    const reach = new Map<Mark, number>();
    const opening = siblings ? marks.filter((m) => !inner(m) && !this.openMarks.some((x) => x.mark.eq(m))) : [];
    if (opening.length > 1) {
      for (const mark of opening) {
        let end = index + 1;
        while (end < siblings!.childCount && mark.isInSet(siblings!.child(end).marks)) end++;
        reach.set(mark, end);
      }
    }
    const nest = (x: Mark) => (typeof x.attrs.nest === "number" ? x.attrs.nest : 0);
    const rest = [...marks].sort(
      (a, b) => (reach.get(b) ?? 0) - (reach.get(a) ?? 0) || outer(a) - outer(b) || priority(a) - priority(b) || nest(a) - nest(b),
    );
    const continuing: Mark[] = [];
    for (const { mark } of this.openMarks) {
      const index = rest.findIndex((x) => x.eq(mark));
      if (index >= 0) continuing.push(...rest.splice(index, 1));
    }
    return continuing.concat(rest);
  }

  private closeEndedMarks(next?: Node): void {
    const nextMarks = next?.marks;
    let keep = 0;
    while (keep < this.openMarks.length) {
      const { mark, spanning } = this.openMarks[keep]!;
      if (spanning && nextMarks?.some((x) => x.eq(mark))) keep++;
      else break;
    }
    for (let i = this.openMarks.length - 1; i >= keep; i--) this.closeMarkInternal(this.openMarks[i]!.mark);
  }

  private runNode(node: Node, next?: Node, siblings?: Fragment, index?: number): void {
    const marks = this.orderMarks(node.marks, siblings, index);
    let runNodeToo = true;
    for (const mark of marks) {
      if (this.runProseMark(mark, node)) {
        runNodeToo = false;
        break;
      }
    }
    if (runNodeToo) this.runProseNode(node);
    this.closeEndedMarks(next);
  }

  // Appends `child`, merging it into the last child when both are the same mark with the same
  // properties; the merged children merge the same way.
  private append(list: MarkdownNode[], child: MarkdownNode): void {
    const last = list[list.length - 1];
    if (
      last &&
      last.isMark &&
      child.isMark &&
      child.type === last.type &&
      child.children &&
      last.children &&
      sameProps(child, last)
    ) {
      let merged = last;
      if (!this.owned.has(last)) {
        const { children, ...rest } = last;
        merged = { ...rest, children: [...children] } as MarkdownNode;
        this.owned.add(merged);
        list[list.length - 1] = merged;
      }
      for (const inner of child.children) this.append(merged.children!, inner);
      return;
    }
    list.push(child);
  }

  private mergeChildren(node: MarkdownNode): MarkdownNode {
    const { children } = node;
    if (!children || children.length < 2) return node;
    const merged: MarkdownNode[] = [];
    for (const child of children) this.append(merged, child);
    node.children = merged;
    return node;
  }

  private top(): Element | undefined {
    return this.stack[this.stack.length - 1];
  }

  private close(): Element {
    const element = this.stack.pop();
    if (!element) throw new Error("The serializer closed more nodes than it opened.");
    return element;
  }

  private addNodeAndPush(type: string, children?: MarkdownNode[], value?: string, props: Props = {}): MarkdownNode {
    const node = { ...props, type } as MarkdownNode;
    if (children) node.children = children;
    if (value) node.value = value;
    this.mergeChildren(node);
    const parent = this.top();
    if (parent) (parent.children ??= []).push(node);
    return node;
  }

  // Leading and trailing spaces of a mark's text move outside the mark.
  private moveSpaces(element: Element, push: () => MarkdownNode): MarkdownNode {
    let startSpaces = "";
    let endSpaces = "";
    const children = element.children;
    if (children) {
      const first = children[0] as (MarkdownNode & { value: string }) | undefined;
      const last = children[children.length - 1] as (MarkdownNode & { value: string }) | undefined;
      if (last && last.type === "text" && last.value.endsWith(" ")) {
        const trimmed = last.value.trimEnd();
        endSpaces = last.value.slice(trimmed.length);
        last.value = trimmed;
      }
      if (first && first.type === "text" && first.value.startsWith(" ")) {
        const trimmed = first.value.trimStart();
        startSpaces = first.value.slice(0, first.value.length - trimmed.length);
        first.value = trimmed;
      }
    }
    if (startSpaces.length) this.addNodeAndPush("text", undefined, startSpaces);
    const result = push();
    if (endSpaces.length) this.addNodeAndPush("text", undefined, endSpaces);
    return result;
  }

  private closeNodeAndPush(trim = false): MarkdownNode {
    const element = this.close();
    const push = () => this.addNodeAndPush(element.type, element.children, element.value, element.props);
    return trim ? this.moveSpaces(element, push) : push();
  }

  openNode = (type: string, value?: string, props?: Props) => {
    this.stack.push({ type, value, props: props ?? {} });
    return this;
  };

  closeNode = () => {
    this.closeNodeAndPush();
    return this;
  };

  addNode = (type: string, children?: MarkdownNode[], value?: string, props?: Props) => {
    this.addNodeAndPush(type, children, value, props);
    return this;
  };

  withMark = (mark: Mark, type: string, value?: string, props?: Props) => {
    if (this.openMarks.some((x) => x.mark.eq(mark))) return this;
    this.openMarks.push({ mark, spanning: value == null });
    return this.openNode(type, value, { ...props, isMark: true });
  };

  private closeMarkInternal(mark: Mark): void {
    let index = -1;
    for (let i = this.openMarks.length - 1; i >= 0; i--) {
      if (this.openMarks[i]!.mark.eq(mark)) {
        index = i;
        break;
      }
    }
    if (index < 0) return;
    this.openMarks.splice(index, 1);
    this.closeNodeAndPush(true);
  }

  closeMark = (mark: Mark) => {
    this.closeMarkInternal(mark);
    return this;
  };

  next = (nodes: Node | Fragment) => {
    if (isFragment(nodes)) {
      nodes.forEach((node, _offset, index) => this.runNode(node, nodes.maybeChild(index + 1) ?? undefined, nodes, index));
      return this;
    }
    this.runNode(nodes);
    return this;
  };

  build = (): MarkdownNode => {
    let doc: MarkdownNode;
    do doc = this.closeNodeAndPush();
    while (this.stack.length);
    return doc;
  };
}

/** The kit's runners are typed against its own state class; this one offers the same calls. */
export type AsKitState = LinearSerializerState & SerializerState;
