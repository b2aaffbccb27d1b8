import { useEffect, useLayoutEffect, useRef, type KeyboardEvent, type MouseEvent } from "react";
import { FilePlus, X } from "lucide-react";

export interface TabItem {
  id: string;
  title: string;
  dirty: boolean;
  active: boolean;
}

export interface TabStripProps {
  tabs: TabItem[];
  onActivate: (id: string) => void;
  onClose: (id: string) => void;
  onNew: () => void;
}

/** Scrolls the strip the least that shows the whole active tab (and the new-document button after the last). */
function revealActiveTab(strip: HTMLElement): void {
  const active = strip.querySelector<HTMLElement>("[role=tab][aria-selected=true]");
  if (!active) return;
  const last = active.nextElementSibling?.getAttribute("role") !== "tab";
  const end = last ? (strip.lastElementChild as HTMLElement | null) ?? active : active;
  const box = strip.getBoundingClientRect();
  const from = active.getBoundingClientRect().left - box.left + strip.scrollLeft;
  const to = end.getBoundingClientRect().right - box.left + strip.scrollLeft;
  const view = strip.clientWidth;
  // The strip's padding stays beside a tab scrolled to an edge.
  const pad = parseFloat(getComputedStyle(strip).paddingLeft) || 0;
  if (from - pad < strip.scrollLeft) strip.scrollLeft = Math.max(0, from - pad);
  else if (to + pad > strip.scrollLeft + view) strip.scrollLeft = Math.min(from - pad, to + pad - view);
}

export function TabStrip({ tabs, onActivate, onClose, onNew }: TabStripProps) {
  const strip = useRef<HTMLDivElement>(null);
  const activeId = tabs.find((tab) => tab.active)?.id ?? null;

  // The active tab is always in sight, however it became active, and after the window narrows.
  useLayoutEffect(() => {
    if (strip.current) revealActiveTab(strip.current);
  }, [activeId, tabs.length]);
  useEffect(() => {
    const element = strip.current;
    if (!element || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => revealActiveTab(element));
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  // A wheel over the strip scrolls it sideways: its bar is thin and tabs have no vertical room to scroll.
  useEffect(() => {
    const element = strip.current;
    if (!element) return;
    const onWheel = (event: WheelEvent) => {
      if (event.deltaY === 0 || Math.abs(event.deltaX) > Math.abs(event.deltaY)) return;
      if (element.scrollWidth <= element.clientWidth) return;
      const unit = event.deltaMode === 1 ? 16 : event.deltaMode === 2 ? element.clientWidth : 1;
      event.preventDefault();
      element.scrollLeft += event.deltaY * unit;
    };
    element.addEventListener("wheel", onWheel, { passive: false });
    return () => element.removeEventListener("wheel", onWheel);
  }, []);

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key !== "ArrowRight" && event.key !== "ArrowLeft") return;
    const index = tabs.findIndex((tab) => tab.active);
    if (index < 0) return;
    event.preventDefault();
    const step = event.key === "ArrowRight" ? 1 : -1;
    onActivate(tabs[(index + step + tabs.length) % tabs.length].id);
  };

  return (
    <div ref={strip} className="tabstrip" role="tablist" aria-label="Open documents" data-testid="tabstrip" onKeyDown={onKeyDown}>
      {tabs.map((tab) => (
        <div
          key={tab.id}
          className="tab"
          role="tab"
          aria-selected={tab.active}
          tabIndex={tab.active ? 0 : -1}
          title={tab.title}
          onClick={() => onActivate(tab.id)}
          onAuxClick={(event: MouseEvent) => {
            if (event.button !== 1) return;
            event.preventDefault();
            onClose(tab.id);
          }}
        >
          <span className="tab-title">{tab.title}</span>
          {tab.dirty && <span className="tab-dirty" aria-label="Unsaved" />}
          <button
            type="button"
            className="tab-close"
            aria-label={`Close ${tab.title}`}
            onClick={(event) => {
              event.stopPropagation();
              onClose(tab.id);
            }}
          >
            <X size={14} strokeWidth={1.75} aria-hidden />
          </button>
        </div>
      ))}
      <button type="button" className="tab-new" aria-label="New document" onClick={onNew}>
        <FilePlus size={16} strokeWidth={1.75} aria-hidden />
      </button>
    </div>
  );
}
