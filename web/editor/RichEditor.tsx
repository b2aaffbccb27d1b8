// Placeholder until the formatted editor lands.
// eslint-disable-next-line @typescript-eslint/no-explicit-any
export function RichEditor(_props: any) {
  return <div className="editor-frame" />;
}
