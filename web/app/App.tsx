import { EditorProvider } from "./store/EditorProvider";
import { WorkspaceProvider } from "../documents/folder";
import { AppShell } from "./AppShell";

// The folder store sits inside the editor store so it can open and close tabs; the shell uses both.
export function App() {
  return (
    <EditorProvider>
      <WorkspaceProvider>
        <AppShell />
      </WorkspaceProvider>
    </EditorProvider>
  );
}
