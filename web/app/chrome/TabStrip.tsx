import type { KeyboardEvent, MouseEvent } from "react";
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

export function TabStrip({ tabs, onActivate, onClose, onNew }: TabStripProps) {
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key !== "ArrowRight" && event.key !== "ArrowLeft") return;
    const index = tabs.findIndex((tab) => tab.active);
    if (index < 0) return;
    event.preventDefault();
    const step = event.key === "ArrowRight" ? 1 : -1;
    onActivate(tabs[(index + step + tabs.length) % tabs.length].id);
  };

  return (
    <div className="tabstrip" role="tablist" aria-label="Open documents" data-testid="tabstrip" onKeyDown={onKeyDown}>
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
