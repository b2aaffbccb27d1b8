import { useState } from "react";
import { FilePlus, FolderOpen, RefreshCw } from "lucide-react";
import { ConfirmDialog } from "../../app/chrome/ConfirmDialog";
import { IconButton } from "../../app/chrome/IconButton";
import { useEditor } from "../../app/store/EditorProvider";
import { baseName, visibleName } from "../paths";
import { FileTreeRows } from "./FileTreeRows";
import { NewFileInput } from "./NewFileInput";
import { containsFolder } from "./tree";
import { hasDirtyTabAt, useWorkspace } from "./WorkspaceProvider";

const HEADER_ICON = { size: 16, strokeWidth: 1.75 };

/** The open folder's Markdown files as a tree, with the actions on them. */
export function FilePane() {
  const workspace = useWorkspace();
  const { state } = useEditor();
  // The file whose delete button was pressed, while its confirmation is shown.
  const [pendingDelete, setPendingDelete] = useState<string | null>(null);
  const { root, files, creating, selectedDirectory } = workspace;

  const topInput = creating && (selectedDirectory === "" || !containsFolder(files, selectedDirectory));

  let confirmation = null;
  if (pendingDelete !== null) {
    const name = visibleName(baseName(pendingDelete));
    const edited = hasDirtyTabAt(state.tabs, pendingDelete, root?.rootPath ?? null);
    confirmation = (
      <ConfirmDialog
        title="Delete file?"
        message={
          edited
            ? `${name} has unsaved edits in an open tab. Deleting the file will lose those edits.`
            : `Delete ${name}? This removes the file from the folder.`
        }
        confirmLabel="Delete"
        cancelLabel="Cancel"
        testId="confirm-delete"
        onConfirm={() => {
          setPendingDelete(null);
          void workspace.deleteFile(pendingDelete);
        }}
        onCancel={() => setPendingDelete(null)}
      />
    );
  }

  return (
    <aside className="file-pane" data-testid="file-pane">
      <div className="file-pane-header">
        <h2 title={root ? visibleName(root.label) : "Files"}>{root ? visibleName(root.label) : "Files"}</h2>
        {root && (
          <div className="file-pane-actions">
            <IconButton label="New file" testId="new-file" onClick={workspace.startCreate}>
              <FilePlus {...HEADER_ICON} />
            </IconButton>
            <IconButton label="Refresh" testId="refresh-files" onClick={() => void workspace.refresh()}>
              <RefreshCw {...HEADER_ICON} />
            </IconButton>
            <IconButton label="Open folder" testId="change-folder" onClick={() => void workspace.openFolder()}>
              <FolderOpen {...HEADER_ICON} />
            </IconButton>
          </div>
        )}
      </div>
      {root ? (
        <div className="file-tree" role="tree" data-testid="file-tree">
          {topInput && <NewFileInput depth={0} onCreate={(name) => void workspace.createFile(name)} onCancel={workspace.cancelCreate} />}
          <FileTreeRows
            nodes={files}
            depth={0}
            expanded={workspace.expanded}
            selectedDirectory={selectedDirectory}
            activeRelative={workspace.activeRelative}
            creating={creating}
            onActivateFolder={workspace.activateFolder}
            onOpenFile={(path) => void workspace.openFile(path)}
            onDeleteFile={setPendingDelete}
            onCreate={(name) => void workspace.createFile(name)}
            onCancelCreate={workspace.cancelCreate}
          />
          {files.length === 0 && !creating && <p className="file-pane-note">This folder has no markdown files.</p>}
        </div>
      ) : (
        <div className="file-pane-empty" data-testid="open-folder">
          <p>Open a folder to see the markdown files inside it.</p>
          <button
            type="button"
            className="button primary"
            data-testid="open-folder-button"
            onClick={() => void workspace.openFolder()}
          >
            Open folder
          </button>
        </div>
      )}
      {confirmation}
    </aside>
  );
}
