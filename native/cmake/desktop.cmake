# Linux desktop integration: the desktop entry and icons (filled in below).
