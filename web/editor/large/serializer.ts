// Replaces the kit's serialiser by one that writes the same text in linear time and reuses the
// text of unchanged top-level blocks between calls.
import { SerializerReady, editorViewCtx, remarkCtx, schemaCtx, serializerCtx } from "@milkdown/kit/core";
import type { MilkdownPlugin } from "@milkdown/kit/ctx";
import type { Node } from "@milkdown/kit/prose/model";
import { BlockCache } from "./blockCache";
import { LinearSerializerState } from "./serializerState";

/** The block cache of each editor, for benchmarks and tests. */
export const blockCaches = new WeakMap<object, BlockCache>();

export const blockSerializer: MilkdownPlugin = (ctx) => async () => {
  await ctx.wait(SerializerReady);
  const kitSerializer = ctx.get(serializerCtx);
  const schema = ctx.get(schemaCtx);
  const full = LinearSerializerState.create(schema, ctx.get(remarkCtx));
  const lastBlock = (): Node | null => {
    // The kit's empty-paragraph writer compares with this very block.
    const view = ctx.get(editorViewCtx) as { state?: { doc: Node } };
    return view.state?.doc.lastChild ?? null;
  };
  const cache = new BlockCache(schema, full, lastBlock);
  blockCaches.set(ctx, cache);
  ctx.set(serializerCtx, (doc: Node) => cache.serialize(doc));
  return () => {
    ctx.set(serializerCtx, kitSerializer);
  };
};
