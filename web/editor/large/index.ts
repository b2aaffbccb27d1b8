// The pieces that keep large documents as quick to open and edit as small ones.
import type { MilkdownPlugin } from "@milkdown/kit/ctx";
import "./large.css";
import { blockSerializer } from "./serializer";

export { blockCaches } from "./serializer";

export const largeDocuments: MilkdownPlugin[] = [blockSerializer];
