// An in-memory directory handle with the browser's semantics that folder access relies on
// (NotFoundError, TypeMismatchError, create without overwrite), for unit tests only.

type Entry = MemoryFolder | MemoryFile;

export class MemoryFile {
  readonly kind = "file";
  constructor(
    readonly name: string,
    public content = "",
  ) {}
  async isSameEntry(other: unknown): Promise<boolean> {
    return other === this;
  }
  async getFile(): Promise<{ text(): Promise<string> }> {
    const content = this.content;
    return { text: async () => content };
  }
  async createWritable() {
    let next = "";
    return {
      write: async (data: string) => {
        next += data;
      },
      close: async () => {
        this.content = next;
      },
    };
  }
}

export class MemoryFolder {
  readonly kind = "directory";
  readonly children = new Map<string, Entry>();
  constructor(readonly name: string) {}

  async *entries(): AsyncGenerator<[string, Entry]> {
    for (const entry of [...this.children]) yield entry;
  }
  async getDirectoryHandle(name: string): Promise<MemoryFolder> {
    const entry = this.children.get(name);
    if (!entry) throw new DOMException(`${name} not found`, "NotFoundError");
    if (!(entry instanceof MemoryFolder)) throw new DOMException(`${name} is a file`, "TypeMismatchError");
    return entry;
  }
  async getFileHandle(name: string, options?: { create?: boolean }): Promise<MemoryFile> {
    const entry = this.children.get(name);
    if (entry instanceof MemoryFile) return entry;
    if (entry) throw new DOMException(`${name} is a folder`, "TypeMismatchError");
    if (!options?.create) throw new DOMException(`${name} not found`, "NotFoundError");
    const file = new MemoryFile(name);
    this.children.set(name, file);
    return file;
  }
  async removeEntry(name: string): Promise<void> {
    const entry = this.children.get(name);
    if (!entry) throw new DOMException(`${name} not found`, "NotFoundError");
    if (entry instanceof MemoryFolder && entry.children.size > 0) {
      throw new DOMException(`${name} is not empty`, "InvalidModificationError");
    }
    this.children.delete(name);
  }

  /** Adds files (and the folders on their way) by relative path; an entry ending in "/" is an empty folder. */
  add(...paths: string[]): this {
    for (const path of paths) {
      const segments = path.split("/");
      let folder: MemoryFolder = this;
      segments.forEach((segment, index) => {
        if (segment === "") return;
        const last = index === segments.length - 1;
        if (last) {
          folder.children.set(segment, new MemoryFile(segment, `# ${path}`));
          return;
        }
        let next = folder.children.get(segment);
        if (!(next instanceof MemoryFolder)) {
          next = new MemoryFolder(segment);
          folder.children.set(segment, next);
        }
        folder = next;
      });
    }
    return this;
  }

  file(path: string): MemoryFile | undefined {
    const segments = path.split("/");
    let entry: Entry | undefined = this;
    for (const segment of segments) {
      entry = entry instanceof MemoryFolder ? entry.children.get(segment) : undefined;
    }
    return entry instanceof MemoryFile ? entry : undefined;
  }
}
