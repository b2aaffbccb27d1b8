export { FilePane } from "./FilePane";
export { FileTreeRows } from "./FileTreeRows";
export { NewFileInput } from "./NewFileInput";
export { WorkspaceProvider, useWorkspace, hasDirtyTabAt, rootFromPath, type WorkspaceApi } from "./WorkspaceProvider";
export { buildFileTree, containsFolder, folderPaths, parentOf, type TreeNode } from "./tree";
export { WORKSPACE_KEY, loadWorkspaceState, saveWorkspaceState, type WorkspaceState } from "./workspaceState";
export * from "./folderAccess";
