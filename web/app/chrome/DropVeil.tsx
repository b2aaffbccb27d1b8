export function DropVeil() {
  return <div className="dropveil">Drop a markdown file to open it</div>;
}
