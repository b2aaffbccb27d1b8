// Placeholder until printing in the page lands.
// eslint-disable-next-line @typescript-eslint/no-explicit-any
export function PrintDialog(_props: any) {
  return null;
}
