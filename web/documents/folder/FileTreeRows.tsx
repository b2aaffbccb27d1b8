import { ChevronDown, ChevronRight, FileText, Folder, FolderOpen, Trash } from "lucide-react";
import { NewFileInput } from "./NewFileInput";
import { visibleName } from "../paths";
import type { TreeNode } from "./tree";

export interface FileTreeRowsProps {
  nodes: readonly TreeNode[];
  depth: number;
  expanded: ReadonlySet<string>;
  selectedDirectory: string;
  activeRelative: string | null;
  creating: boolean;
  onActivateFolder: (relativePath: string) => void;
  onOpenFile: (relativePath: string) => void;
  onDeleteFile: (relativePath: string) => void;
  onCreate: (typedName: string) => void;
  onCancelCreate: () => void;
}

/** One list of sibling rows; expanded folders render their children below them. */
export function FileTreeRows(props: FileTreeRowsProps) {
  const { nodes, depth, expanded, selectedDirectory, activeRelative, creating } = props;
  const indent = { paddingLeft: 8 + 14 * depth };
  return (
    <>
      {nodes.map((node) => {
        if (node.kind === "file") {
          return (
            <div
              key={node.relativePath}
              className={node.relativePath === activeRelative ? "file-row is-active" : "file-row"}
              role="treeitem"
              data-testid="file-row"
              data-path={node.relativePath}
              data-kind="file"
              style={indent}
            >
              <button type="button" className="file-row-main" onClick={() => props.onOpenFile(node.relativePath)}>
                <FileText size={15} />
                <span className="file-row-name">{visibleName(node.name)}</span>
              </button>
              <button
                type="button"
                className="file-delete"
                data-testid="delete-file"
                aria-label={`Delete ${visibleName(node.name)}`}
                onClick={() => props.onDeleteFile(node.relativePath)}
              >
                <Trash size={14} />
              </button>
            </div>
          );
        }
        const open = expanded.has(node.relativePath);
        return (
          <div key={node.relativePath} role="none">
            <button
              type="button"
              className={node.relativePath === selectedDirectory ? "file-row is-selected" : "file-row"}
              role="treeitem"
              aria-expanded={open}
              data-testid="file-row"
              data-path={node.relativePath}
              data-kind="folder"
              style={indent}
              onClick={() => props.onActivateFolder(node.relativePath)}
            >
              {open ? <ChevronDown size={14} /> : <ChevronRight size={14} />}
              {open ? <FolderOpen size={15} /> : <Folder size={15} />}
              <span className="file-row-name">{visibleName(node.name)}</span>
            </button>
            {open && (
              <div role="group">
                {creating && selectedDirectory === node.relativePath && (
                  <NewFileInput depth={depth + 1} onCreate={props.onCreate} onCancel={props.onCancelCreate} />
                )}
                <FileTreeRows {...props} nodes={node.children} depth={depth + 1} />
              </div>
            )}
          </div>
        );
      })}
    </>
  );
}
