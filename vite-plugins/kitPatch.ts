// One build-time patch of a file in a package of the editor kit: the shape every patch table uses.

export interface KitPatch {
  /** The patched package. */
  package: string;
  /** Path of the patched file inside the package, with forward slashes. */
  file: string;
  find: string;
  replace: string;
  /** Why the patch exists, in one line. */
  reason: string;
}
