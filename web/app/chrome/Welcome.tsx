import type { MouseEvent } from "react";
import { APP_NAME, SITE_LABEL, SITE_URL } from "../guide";
import { isDesktop, openUrl } from "../../shell";

export interface WelcomeProps {
  onNew: () => void;
  onOpen: () => void;
  onGuide: () => void;
}

// The web view must never navigate away from the app: the site opens in the system's browser.
export function openSiteLink(event: MouseEvent<HTMLAnchorElement>): void {
  event.preventDefault();
  if (isDesktop()) {
    openUrl(SITE_URL).catch(() => {});
  } else {
    window.open(SITE_URL, "_blank", "noopener,noreferrer");
  }
}

export function Welcome({ onNew, onOpen, onGuide }: WelcomeProps) {
  return (
    <div className="welcome" data-testid="welcome">
      <h1>{APP_NAME}</h1>
      <p>Markdown formats itself as you type.</p>
      <p className="welcome-site">
        <a href={SITE_URL} onClick={openSiteLink}>
          {SITE_LABEL}
        </a>
      </p>
      <div className="welcome-actions">
        <button type="button" className="button primary" onClick={onNew}>
          New document
        </button>
        <button type="button" className="button" onClick={onOpen}>
          Open file
        </button>
        <button type="button" className="text-button" onClick={onGuide}>
          Read the guide
        </button>
      </div>
    </div>
  );
}
