// Slash-menu icons of the program's own items.
export const PAGE_BREAK_ICON =
  '<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">' +
  '<path fill="currentColor" d="M4 11.25h4.2v1.5H4zM9.9 11.25h4.2v1.5H9.9zM15.8 11.25H20v1.5h-4.2z"/></svg>';

export const DIAGRAM_ICON =
  '<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">' +
  '<path fill="none" stroke="currentColor" stroke-width="1.6" ' +
  'd="M5.5 5h4A1.5 1.5 0 0 1 11 6.5v2A1.5 1.5 0 0 1 9.5 10h-4A1.5 1.5 0 0 1 4 8.5v-2A1.5 1.5 0 0 1 5.5 5z' +
  "M15.5 14h4a1.5 1.5 0 0 1 1.5 1.5v2a1.5 1.5 0 0 1-1.5 1.5h-4a1.5 1.5 0 0 1-1.5-1.5v-2a1.5 1.5 0 0 1 1.5-1.5z" +
  'M11 8h2.2L15 15h-1"/></svg>';
