// The editor's reading of Markdown up to its syntax tree, without the editor: the same syntax
// extensions, in the same order, as the kit's reader has (the tree's later passes and its
// conversion into the editor's nodes need the editor and stay with it).
import { unified } from "unified";
import remarkParse from "remark-parse";
import remarkGfm from "remark-gfm";
import remarkMath from "remark-math";
import { addressesBySyntaxOnly } from "../addressText";

export const pieceSyntax = unified().use(remarkParse).use(remarkGfm).use(remarkMath).use(addressesBySyntaxOnly);
