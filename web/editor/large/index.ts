// The pieces that keep large documents as quick to open and edit as small ones.
import type { MilkdownPlugin } from "@milkdown/kit/ctx";
import "./large.css";
import { loadingEnd } from "./loader";
import { blockSerializer } from "./serializer";

export { blockCaches } from "./serializer";
export { DocumentLoader, isLoadingStep, readPendingInput } from "./loader";
export { planLoading, withRest, type LoadPlan } from "./loadPlan";

export const largeDocuments: MilkdownPlugin[] = [blockSerializer, loadingEnd];
