// The web view's file drag-and-drop events, loaded on first use.
import { requireBridge, type Unlisten } from "./bridge";

export interface DragDropEvent {
  type: "enter" | "over" | "drop" | "leave";
  paths: string[];
  position: { x: number; y: number };
}

const TYPES = new Set(["enter", "over", "drop", "leave"]);

function toDragDropEvent(payload: unknown): DragDropEvent | null {
  if (!payload || typeof payload !== "object") return null;
  const p = payload as Record<string, unknown>;
  if (typeof p.type !== "string" || !TYPES.has(p.type)) return null;
  const paths = Array.isArray(p.paths) ? p.paths.filter((x): x is string => typeof x === "string") : [];
  const pos = (p.position ?? {}) as Record<string, unknown>;
  return {
    type: p.type as DragDropEvent["type"],
    paths,
    position: { x: Number(pos.x) || 0, y: Number(pos.y) || 0 },
  };
}

export async function onDragDropEvent(handler: (event: DragDropEvent) => void): Promise<Unlisten> {
  return requireBridge().listen("drag-drop", (payload) => {
    const event = toDragDropEvent(payload);
    if (event) handler(event);
  });
}
