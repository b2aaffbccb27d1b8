// The kit's start is a chain of timers (reading the document waits for the parser, the view for
// the reading, and so on), each of which gives up three seconds after it was first waited for. On
// a busy or slow machine reading or building a document, or fetching the code blocks' editor,
// takes longer, and a timer that gave up ended the editor for good. Here they wait as long as
// their step takes: a document opens later, never not at all.
import type { Ctx, MilkdownPlugin, SliceType, Timer, TimerType } from "@milkdown/kit/ctx";
import {
  CommandsReady,
  ConfigReady,
  EditorStateReady,
  EditorViewReady,
  InitReady,
  KeymapReady,
  ParserReady,
  PasteRulesReady,
  SchemaReady,
  SerializerReady,
  commandsTimerCtx,
  editorStateTimerCtx,
  editorViewTimerCtx,
  initTimerCtx,
  keymapTimerCtx,
  parserTimerCtx,
  pasteRulesTimerCtx,
  schemaTimerCtx,
  serializerTimerCtx,
} from "@milkdown/kit/core";

const KIT_TIMERS: TimerType[] = [
  ConfigReady,
  InitReady,
  SchemaReady,
  ParserReady,
  SerializerReady,
  CommandsReady,
  KeymapReady,
  PasteRulesReady,
  EditorStateReady,
  EditorViewReady,
];

// Every plugin's own timer is put into one of these lists as the plugin is set up.
const TIMER_LISTS: SliceType<TimerType[], string>[] = [
  initTimerCtx,
  schemaTimerCtx,
  parserTimerCtx,
  serializerTimerCtx,
  commandsTimerCtx,
  keymapTimerCtx,
  pasteRulesTimerCtx,
  editorStateTimerCtx,
  editorViewTimerCtx,
];

/** The timer resolves when its step is done, however long that takes, and never rejects. */
function withoutDeadline(timer: Timer): void {
  let resolve!: () => void;
  const done = new Promise<void>((r) => {
    resolve = r;
  });
  // A step marked done before anyone waits for it counts too (the kit's own event would be lost).
  Object.assign(timer, { start: () => done, done: () => resolve() });
}

function timersOf(ctx: Ctx): Set<TimerType> {
  const types = new Set(KIT_TIMERS);
  for (const list of TIMER_LISTS) {
    if (ctx.isInjected(list)) for (const type of ctx.get(list)) types.add(type);
  }
  return types;
}

/**
 * Takes the deadlines off every start timer of the editor. The last plugin put in before the
 * editor is created: plugins are set up in the order they were put in, and every timer must be
 * recorded when this one is set up and not yet waited for (no step waits before every plugin is set up).
 */
export function startWithoutDeadlines(): MilkdownPlugin {
  return (ctx) => {
    for (const type of timersOf(ctx)) if (ctx.isRecorded(type)) withoutDeadline(ctx.timer(type));
    return () => undefined;
  };
}
